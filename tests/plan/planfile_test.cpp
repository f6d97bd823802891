// The plan file: what is read, what is refused and why, and how a target
// spreads over the lines.
#include <gtest/gtest.h>

#include <QJsonDocument>

#include "plan/plan.h"

namespace {

QByteArray planWith(const QString& items, const QString& extra = {})
{
    return QStringLiteral(R"({"version": 1, %1 "lines": [{"name": "一号厅总线", "port": "/dev/null"},
        {"name": "分店", "port": "tcp://127.0.0.1:4001", "baud": 9600}],
        "groups": [{"name": "大厅", "members": [{"line": "一号厅总线", "address": 3},
                                               {"line": "一号厅总线", "address": 4},
                                               {"line": "分店", "address": 7}]}],
        "items": [%2]})")
        .arg(extra, items)
        .toUtf8();
}

TEST(PlanFile, ReadsEveryTriggerAndTargetAndWritesThemBack)
{
    const PlanLoad load = ParsePlan(planWith(
        R"({"name": "影片", "op": "scroll", "params": {"text": "今日影片"}, "target": {"group": "大厅"},
            "trigger": {"at": "09:00", "weekdays": [1, 2, 3, 4, 5]}},
           {"op": "static", "params": {"text": "x", "position": 200}, "target": {"line": "分店", "address": 7},
            "trigger": {"every": 30, "from": "08:00", "to": "22:00", "dates": ["2026-12-24"]}},
           {"op": "switch", "params": {"state": "close"}, "trigger": {"after": 5}},
           {"op": "video", "params": {"source": 2}, "target": "all", "trigger": "cue"})",
        R"("missed": "skip",)"));
    ASSERT_TRUE(load.plan) << load.errors.join('\n').toStdString();
    const Plan& p = *load.plan;
    EXPECT_EQ(p.missed, MissedPolicy::Skip);
    ASSERT_EQ(p.items.size(), 4);
    EXPECT_EQ(p.items[0].trigger.kind, Trigger::Kind::At);
    EXPECT_EQ(p.items[0].trigger.weekdays, 0x1F);
    EXPECT_EQ(p.items[1].trigger.kind, Trigger::Kind::Every);
    EXPECT_EQ(p.items[1].trigger.dates, QList<QDate>{QDate(2026, 12, 24)});
    EXPECT_EQ(p.items[1].target.kind, PlanTarget::Kind::Address);
    EXPECT_EQ(p.items[2].trigger.afterSeconds, 5);
    EXPECT_EQ(p.items[2].name, "#3");
    EXPECT_EQ(p.items[3].trigger.kind, Trigger::Kind::Cue);

    const PlanLoad again = ParsePlan(PlanToJson(p));
    ASSERT_TRUE(again.plan) << again.errors.join('\n').toStdString();
    EXPECT_EQ(PlanToJson(*again.plan), PlanToJson(p));
}

struct BadPlan {
    const char* json;
    const char* error;
};

TEST(PlanFile, RefusesWhatItCannotRunAndSaysWhy)
{
    const BadPlan cases[] = {
        {"[1]", "not a plan"},
        {R"({"version": 2, "lines": []})", "version 2"},
        {R"({"version": 1, "lines": []})", "no lines"},
    };
    for (const BadPlan& c : cases) {
        const PlanLoad load = ParsePlan(QByteArray(c.json));
        EXPECT_FALSE(load.plan) << c.json;
        EXPECT_TRUE(load.errors.join('\n').contains(QString::fromUtf8(c.error)))
            << load.errors.join('\n').toStdString();
    }
    const BadPlan items[] = {
        {R"({"op": "scroll", "params": {"text": "a"}, "trigger": {"at": "25:00"}})", "at takes"},
        {R"({"op": "scroll", "params": {"text": "a"}, "trigger": {"at": "09:00", "weekdays": [0]}})", "weekdays"},
        {R"({"op": "scroll", "params": {"text": "a"}, "trigger": {"every": 0}})", "every takes"},
        {R"({"op": "scroll", "params": {"text": "a"}, "trigger": {"every": 5, "from": "10:00", "to": "09:00"}})",
         "from <= to"},
        {R"({"op": "scroll", "params": {"text": "a"}, "trigger": {"after": -1}})", "after takes"},
        {R"({"op": "scroll", "params": {"text": "a"}, "trigger": {}})", "trigger needs"},
        {R"({"op": "scroll", "params": {}, "trigger": "cue"})", "text is missing"},
        {R"({"op": "video", "params": {"source": 8}, "trigger": "cue"})", "source takes"},
        {R"({"op": "display", "params": {"function": "x"}, "trigger": "cue"})", "function is one of"},
        {R"({"op": "format", "trigger": "cue"})", "unknown operation"},
        {R"({"op": "static", "params": {"text": "a", "positon": 200}, "trigger": "cue"})",
         "static takes no parameter \"positon\""},
        {R"({"op": "video", "params": {"source": 1}, "target": {"group": "无"}, "trigger": "cue"})", "no group"},
        {R"({"op": "video", "params": {"source": 1}, "target": {"line": "无", "address": 3}, "trigger": "cue"})",
         "no line"},
        {R"({"op": "video", "params": {"source": 1}, "target": {"address": 3.5}, "trigger": "cue"})", "target is"},
    };
    {
        const PlanLoad first =
            ParsePlan(planWith(R"({"op": "video", "params": {"source": 1}, "trigger": {"after": 5}})"));
        EXPECT_TRUE(first.errors.join('\n').contains("after needs an item before it"))
            << first.errors.join('\n').toStdString();
    }
    for (const BadPlan& c : items) {
        const PlanLoad load = ParsePlan(planWith(QString::fromUtf8(c.json)));
        EXPECT_FALSE(load.plan) << c.json;
        EXPECT_TRUE(load.errors.join('\n').contains(QString::fromUtf8(c.error)))
            << c.json << ": " << load.errors.join('\n').toStdString();
    }
}

TEST(PlanFile, TargetsSpreadOverTheLines)
{
    const PlanLoad load = ParsePlan(planWith(R"({"op": "video", "params": {"source": 1}, "trigger": "cue"})"));
    ASSERT_TRUE(load.plan);
    struct Case {
        PlanTarget target;
        QList<LineTarget> lines;
    };
    using M = LineTarget::Mode;
    const Case cases[] = {
        {PlanTarget{}, {{"一号厅总线", M::Broadcast, {}}, {"分店", M::Broadcast, {}}}},
        {PlanTarget{PlanTarget::Kind::Address, "分店", 7, {}}, {{"分店", M::Specified, {7}}}},
        {PlanTarget{PlanTarget::Kind::Address, "分店", 255, {}}, {{"分店", M::Broadcast, {}}}},
        // Two machines on one line travel as a queue; one alone is asked by its address.
        {PlanTarget{PlanTarget::Kind::Group, {}, 0, "大厅"},
         {{"一号厅总线", M::Queue, {3, 4}}, {"分店", M::Specified, {7}}}},
    };
    for (const Case& c : cases) {
        const QList<LineTarget> got = SpreadTarget(*load.plan, c.target);
        ASSERT_EQ(got.size(), c.lines.size()) << DescribeTarget(c.target).toStdString();
        for (qsizetype i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].line, c.lines[i].line);
            EXPECT_EQ(got[i].mode, c.lines[i].mode) << got[i].line.toStdString();
            EXPECT_EQ(got[i].addresses, c.lines[i].addresses) << got[i].line.toStdString();
        }
    }
}

} // namespace
