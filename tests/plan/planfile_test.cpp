// The plan file: what is read, what is refused and why (each problem with
// its place, all at once), and how a target spreads over the lines.
#include <gtest/gtest.h>

#include <QJsonDocument>

#include "plan/plan.h"

namespace {

// Two lines, one with the default rate and one at 9600, and group 大厅 spread across both. Any extra
// text goes before "lines", so it must end with a comma. Having two lines means an address target
// must name its line.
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

// All messages joined on one line each, for printing when an assertion fails.
QString messages(const PlanLoad& load)
{
    return load.errors.join('\n');
}

TEST(PlanFile, ReadsEveryTriggerAndTargetAndWritesThemBack)
{
    // One item of each trigger kind, covering a group, a line address and "all" as targets.
    const PlanLoad load = ParsePlan(planWith(
        R"({"name": "影片", "op": "scroll", "params": {"text": "今日影片"}, "target": {"group": "大厅"},
            "trigger": {"at": "9:00", "weekdays": [1, 2, 3, 4, 5]}, "verify": true},
           {"op": "static", "params": {"text": "x", "position": 200}, "target": {"line": "分店", "address": 7},
            "trigger": {"every": 30, "from": "8:00", "to": "22:00", "dates": ["2026-12-24"]}},
           {"op": "switch", "params": {"state": "close"}, "target": "all", "trigger": {"after": 5}},
           {"op": "video", "params": {"source": 2}, "target": "all", "trigger": "cue"})",
        R"("missed": "skip", "cue_wrap": true, "verify": true,)"));
    ASSERT_TRUE(load.plan) << messages(load).toStdString();
    const Plan& p = *load.plan;
    EXPECT_EQ(p.missed, MissedPolicy::Skip);
    EXPECT_TRUE(p.cueWrap);
    EXPECT_TRUE(p.verify);
    ASSERT_EQ(p.items.size(), 4);
    EXPECT_EQ(p.items[0].trigger.kind, Trigger::Kind::At);
    // One digit for the hour is the same time of day.
    EXPECT_EQ(p.items[0].trigger.at, QTime(9, 0));
    // Weekdays 1 to 5 become bits 0 to 4: 1 + 2 + 4 + 8 + 16 = 31, or 0x1F.
    EXPECT_EQ(p.items[0].trigger.weekdays, 0x1F);
    EXPECT_TRUE(p.items[0].verify);
    // The item has no "verify" of its own, so it reads false even though the plan-wide "verify" is
    // true.
    EXPECT_FALSE(p.items[1].verify);
    EXPECT_EQ(p.items[1].trigger.kind, Trigger::Kind::Every);
    EXPECT_EQ(p.items[1].trigger.from, QTime(8, 0));
    EXPECT_EQ(p.items[1].trigger.dates, QList<QDate>{QDate(2026, 12, 24)});
    EXPECT_EQ(p.items[1].target.kind, PlanTarget::Kind::Address);
    EXPECT_EQ(p.items[2].trigger.afterSeconds, 5);
    // An item without a name is named after its position, counting from 1.
    EXPECT_EQ(p.items[2].name, "#3");
    EXPECT_EQ(p.items[3].trigger.kind, Trigger::Kind::Cue);

    // The plan is written back and read again. The second write must equal the first, so a round
    // trip loses nothing that PlanToJson writes.
    const PlanLoad again = ParsePlan(PlanToJson(p));
    ASSERT_TRUE(again.plan) << messages(again).toStdString();
    EXPECT_TRUE(again.plan->cueWrap);
    EXPECT_TRUE(again.plan->verify);
    EXPECT_TRUE(again.plan->items[0].verify);
    EXPECT_EQ(PlanToJson(*again.plan), PlanToJson(p));
}

// These are plan-wide "cue_wrap" and "verify" and item "verify" when the file leaves them out.
TEST(PlanFile, TheDefaultsOfTheNewKeysAreOff)
{
    const PlanLoad load =
        ParsePlan(planWith(R"({"op": "video", "params": {"source": 1}, "target": "all", "trigger": "cue"})"));
    ASSERT_TRUE(load.plan) << messages(load).toStdString();
    EXPECT_FALSE(load.plan->cueWrap);
    EXPECT_FALSE(load.plan->verify);
    EXPECT_FALSE(load.plan->items[0].verify);
}

// One wrong thing in an otherwise good plan: exactly one message, with its place.
struct WrongPlan {
    // The name becomes the test's name.
    const char* name;
    const char* json; // the items of planWith, or the whole file when whole
    // When true, json is the whole file. When false, it goes into planWith's items.
    bool whole;
    // The place part of the message alone. It is empty for problems of the file as a whole.
    const char* place;
    // The message without its place.
    const char* text;
};

class WrongPlans : public testing::TestWithParam<WrongPlan> {};

TEST_P(WrongPlans, AreRefusedWithOneMessageInItsPlace)
{
    const WrongPlan& c = GetParam();
    const QByteArray json = c.whole ? QByteArray(c.json) : planWith(QString::fromUtf8(c.json));
    const PlanLoad load = ParsePlan(json);
    // A single problem is enough to withhold the plan.
    EXPECT_FALSE(load.plan);
    ASSERT_EQ(load.problems.size(), 1) << messages(load).toStdString();
    EXPECT_EQ(load.problems[0].place, QString::fromUtf8(c.place));
    EXPECT_EQ(load.problems[0].text, QString::fromUtf8(c.text));
    // errors holds the same problems as full messages, one for each, in the same order.
    EXPECT_EQ(load.errors, QStringList{load.problems[0].message()});
}

// A key close to a known one gets a "是否应为" guess, while a far one, like "colour", gets the list of
// keys. Items with a name are placed as 第N项「name」, and problems of a line are placed as 第N条线路. For
// broken JSON, the place is the line and column instead.
const WrongPlan kWrongPlans[] = {
    // Typos that used to widen a send or empty the plan.
    {"TargetMisspelt",
     R"({"name": "早间通知", "op": "video", "params": {"source": 1}, "tagret": "all", "trigger": "cue"})", false,
     "第1项「早间通知」", R"(未知的键 "tagret"，是否应为 "target"？)"},
    {"WeekdaysMisspelt",
     R"({"name": "工作日", "op": "video", "params": {"source": 1}, "target": "all", "trigger": {"at": "07:30", "weekday": [1]}})",
     false, "第1项「工作日」", R"("trigger" 中未知的键 "weekday"，是否应为 "weekdays"？)"},
    {"ItemsMisspelt", R"({"version": 1, "lines": [{"name": "A", "port": "/dev/null"}], "itmes": []})", true, "",
     R"(未知的键 "itmes"，是否应为 "items"？)"},
    {"ParameterMisspelt",
     R"({"op": "static", "params": {"text": "a", "positon": 200}, "target": "all", "trigger": "cue"})", false, "第1项",
     R"("params" 中未知的键 "positon"，是否应为 "position"？)"},
    {"AtMisspelt", R"({"op": "video", "params": {"source": 1}, "target": "all", "trigger": {"tA": "07:30"}})", false,
     "第1项", R"("trigger" 中未知的键 "tA"，是否应为 "at"？)"},
    {"KeyFarFromAnyKnown",
     R"({"op": "video", "params": {"source": 1}, "target": "all", "trigger": "cue", "colour": 1})", false, "第1项",
     R"(未知的键 "colour"（可用的键："name"、"op"、"params"、"target"、"trigger"、"verify"）)"},
    {"TargetMissing", R"({"op": "video", "params": {"source": 1}, "trigger": "cue"})", false, "第1项",
     R"(缺少 "target"（发给所有线路上的所有机器请写 "target": "all"）)"},
    {"TriggerMissing", R"({"op": "video", "params": {"source": 1}, "target": "all"})", false, "第1项",
     R"(缺少 "trigger"（由操作员 GO 发送请写 "trigger": "cue"）)"},
    // Times and days.
    {"HourPastTheDay", R"({"op": "video", "params": {"source": 1}, "target": "all", "trigger": {"at": "25:00"}})",
     false, "第1项", R"("at" 的值 "25:00" 不是一天中的时刻：应为 时:分 或 时:分:秒，如 "07:30")"},
    {"NoSuchDay",
     R"({"op": "video", "params": {"source": 1}, "target": "all", "trigger": {"at": "07:30", "dates": ["2026-02-30"]}})",
     false, "第1项", R"("dates" 中的 "2026-02-30" 没有这一天)"},
    {"DateInAnotherShape",
     R"({"op": "video", "params": {"source": 1}, "target": "all", "trigger": {"at": "07:30", "dates": ["2026/02/03"]}})",
     false, "第1项", R"("dates" 中的 "2026/02/03" 不是日期：应为 年-月-日，如 "2026-12-24")"},
    {"NoDates", R"({"op": "video", "params": {"source": 1}, "target": "all", "trigger": {"at": "07:30", "dates": []}})",
     false, "第1项", R"("dates" 是空的：这一项哪天也不会发送（每天发送请不写 "dates"）)"},
    {"NoWeekdays",
     R"({"op": "video", "params": {"source": 1}, "target": "all", "trigger": {"every": 5, "weekdays": []}})", false,
     "第1项", R"("weekdays" 是空的：这一项哪天也不会发送)"},
    {"DayZero",
     R"({"op": "video", "params": {"source": 1}, "target": "all", "trigger": {"at": "09:00", "weekdays": [0]}})", false,
     "第1项", R"("weekdays" 中的 0 不是星期几：取 1（星期一）到 7（星期日）)"},
    {"EveryZero", R"({"op": "video", "params": {"source": 1}, "target": "all", "trigger": {"every": 0}})", false,
     "第1项", R"("every" 为 0：取 1 到 1440 的整数（分钟）)"},
    {"FromAfterTo",
     R"({"op": "video", "params": {"source": 1}, "target": "all", "trigger": {"every": 5, "from": "10:00", "to": "9:00"}})",
     false, "第1项", R"("from" "10:00" 晚于 "to" "9:00")"},
    {"FromWithAt",
     R"({"op": "video", "params": {"source": 1}, "target": "all", "trigger": {"at": "09:00", "from": "08:00"}})", false,
     "第1项", R"("trigger" 中的 "from" 只与 "every" 一起用，不与 "at" 一起用)"},
    {"TwoKinds", R"({"op": "video", "params": {"source": 1}, "target": "all", "trigger": {"at": "09:00", "every": 5}})",
     false, "第1项", R"("trigger" 只能取 "cue"、"at"、"every"、"after" 中的一个，这里有 "at"、"every")"},
    {"NoKind", R"({"op": "video", "params": {"source": 1}, "target": "all", "trigger": {}})", false, "第1项",
     R"("trigger" 需要 "cue"、"at"、"every" 或 "after" 之一)"},
    {"AfterBelowZero",
     R"({"op": "video", "params": {"source": 1}, "target": "all", "trigger": "cue"},
        {"op": "video", "params": {"source": 1}, "target": "all", "trigger": {"after": -1}})",
     false, "第2项", R"("after" 为 -1：取 0 到 86400 的整数（秒）)"},
    {"AfterNothing", R"({"op": "video", "params": {"source": 1}, "target": "all", "trigger": {"after": 5}})", false,
     "第1项", R"("after" 跟在前一项之后，第一项没有前一项)"},
    // Names, operations and their parameters.
    {"SameName",
     R"({"name": "通知", "op": "video", "params": {"source": 1}, "target": "all", "trigger": "cue"},
        {"name": "通知", "op": "video", "params": {"source": 2}, "target": "all", "trigger": "cue"})",
     false, "第2项「通知」", "与第1项同名：发送历史分不清它们"},
    {"OperationMisspelt", R"({"op": "scrol", "params": {"text": "a"}, "target": "all", "trigger": "cue"})", false,
     "第1项", R"(未知的操作 "scrol"，是否应为 "scroll"？)"},
    {"UnknownOperation", R"({"op": "format", "target": "all", "trigger": "cue"})", false, "第1项",
     R"(未知的操作 "format"（可用的操作：scroll、static、picture、picture-text、message、message-picture、switch、video、display）)"},
    {"TextMissing", R"({"op": "scroll", "params": {}, "target": "all", "trigger": "cue"})", false, "第1项",
     R"(缺少参数 "text")"},
    {"SourceOutOfRange", R"({"op": "video", "params": {"source": 8}, "target": "all", "trigger": "cue"})", false,
     "第1项", R"(参数 "source" 为 8：取 0 到 7 的整数)"},
    {"FlagAsText", R"({"op": "scroll", "params": {"text": "a", "small": "yes"}, "target": "all", "trigger": "cue"})",
     false, "第1项", R"(参数 "small" 应为 true 或 false，而不是 "yes")"},
    {"AutoCloseTheEditorRefuses",
     R"({"op": "scroll", "params": {"text": "a", "autoClose": 70000}, "target": "all", "trigger": "cue"})", false,
     "第1项", R"(参数 "autoClose" 为 70000：定时时间不能大于60000秒(16.6小时))"},
    {"UnknownDisplayFunction", R"({"op": "display", "params": {"function": "x"}, "target": "all", "trigger": "cue"})",
     false, "第1项",
     R"(参数 "function" 为 "x"：应为 captions-off、captions-on、intermission-off、scroll-off、intermission-on、static-off、static-on、logo-off、logo-on、scroll-on、nonstop 之一)"},
    {"VerifyAsText", R"({"op": "video", "params": {"source": 1}, "target": "all", "trigger": "cue", "verify": "yes"})",
     false, "第1项", R"("verify" 应为 true 或 false，而不是 "yes")"},
    // Targets.
    {"NoSuchGroup", R"({"op": "video", "params": {"source": 1}, "target": {"group": "无"}, "trigger": "cue"})", false,
     "第1项", R"(没有名为 "无" 的组)"},
    {"NoSuchLine",
     R"({"op": "video", "params": {"source": 1}, "target": {"line": "无", "address": 3}, "trigger": "cue"})", false,
     "第1项", R"(没有名为 "无" 的线路)"},
    {"AddressWithAFraction",
     R"({"op": "video", "params": {"source": 1}, "target": {"line": "分店", "address": 3.5}, "trigger": "cue"})", false,
     "第1项", R"("address" 为 3.5：取 0 到 255 的整数（255 是广播）)"},
    {"LineLeftOutWithSeveralLines",
     R"({"op": "video", "params": {"source": 1}, "target": {"address": 3}, "trigger": "cue"})", false, "第1项",
     R"("target" 缺少 "line"：计划有多条线路，要写明是哪一条)"},
    // The plan as a whole and its lines.
    {"RateNoPortTakes", R"({"version": 1, "lines": [{"name": "A", "port": "/dev/null", "baud": 96000}], "items": []})",
     true, "第1条线路「A」",
     R"("baud" 为 96000，不是本程序能设置的速率（1200、2400、4800、9600、19200、38400、57600、115200）)"},
    {"LineWithoutPort", R"({"version": 1, "lines": [{"name": "A"}], "items": []})", true, "第1条线路「A」",
     R"(缺少 "port")"},
    {"CueWrapAsNumber", R"({"version": 1, "cue_wrap": 1, "lines": [{"name": "A", "port": "/dev/null"}], "items": []})",
     true, "", R"("cue_wrap" 应为 true 或 false，而不是 1)"},
    {"NotAnObject", "[1]", true, "", R"(不是计划：计划文件应为一个 JSON 对象 {"version": 1, …})"},
    {"LaterVersion", R"({"version": 2, "lines": []})", true, "",
     R"("version" 为 2：本程序读不了这一版的计划（最高为 1）)"},
    {"NoLines", R"({"version": 1, "lines": [], "items": []})", true, "",
     R"(计划没有线路："lines" 至少要有一条，如 [{"name": "一号厅", "port": "COM1"}])"},
    // Broken JSON: the line and column an editor shows.
    {"CommaMissing", "{\"version\": 1,\n  \"lines\": []\n  \"items\": []}", true, "第3行第4列",
     R"(JSON 格式错误：对象没有结束，缺少 "}" 或逗号)"},
    {"CommaAfterTheLast", "{\"version\": 1,\n \"名字\": 1,}", true, "第2行第11列",
     "JSON 格式错误：逗号后面缺少键（最后一个键值后面不加逗号）"},
    {"TextNotClosed", "{\"version\": 1,\n  \"lines\": [{\"name\": \"A}]}", true, "第2行第27列",
     "JSON 格式错误：文字没有结束，缺少双引号"},
};

// Case names become test names.
INSTANTIATE_TEST_SUITE_P(PlanFile, WrongPlans, testing::ValuesIn(kWrongPlans),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PlanFile, EveryProblemIsToldAtOnceInTheOrderOfTheFile)
{
    // There are three wrong things: a rate on the line, a misspelt key in item 1, and two problems
    // in item 3. Item 2 is good.
    const PlanLoad load = ParsePlan(R"({"version": 1, "lines": [{"name": "A", "port": "/dev/null", "baud": 96000}],
        "items": [{"name": "早间通知", "op": "video", "params": {"source": 1}, "tagret": "all", "trigger": "cue"},
                  {"name": "好的", "op": "video", "params": {"source": 1}, "target": "all", "trigger": "cue"},
                  {"op": "scroll", "params": {"text": "a", "small": 1}, "target": "all", "trigger": {"at": "7:3"}}]})");
    EXPECT_FALSE(load.plan);
    QStringList got;
    for (const PlanProblem& p : load.problems)
        got << p.message();
    // Problems come in the order of the file, with the line first and then the items. Within item
    // 3, the parameter comes before the trigger.
    EXPECT_EQ(
        got,
        (QStringList{
            R"(第1条线路「A」："baud" 为 96000，不是本程序能设置的速率（1200、2400、4800、9600、19200、38400、57600、115200）)",
            R"(第1项「早间通知」：未知的键 "tagret"，是否应为 "target"？)",
            R"(第3项：参数 "small" 应为 true 或 false，而不是 1)",
            R"(第3项："at" 的值 "7:3" 不是一天中的时刻：应为 时:分 或 时:分:秒，如 "07:30")",
        }));
    ASSERT_EQ(load.problems.size(), 4);
    // item is the item's number counting from 1, and name is that item's own name. It is empty in
    // item 3, which has none.
    EXPECT_EQ(load.problems[1].item, 1);
    EXPECT_EQ(load.problems[1].name, QStringLiteral("早间通知"));
    EXPECT_EQ(load.problems[3].item, 3);
    EXPECT_TRUE(load.problems[3].name.isEmpty());
    // The good item is still there for the checks that look further.
    ASSERT_EQ(load.readable.items.size(), 1);
    EXPECT_EQ(load.readNumbers, QList<int>{2});
}

TEST(PlanFile, BrokenJsonIsPlacedByLineAndColumn)
{
    const PlanLoad load = ParsePlan("{\"version\": 1,\n  \"lines\": []\n  \"items\": []}");
    ASSERT_EQ(load.problems.size(), 1);
    EXPECT_EQ(load.problems[0].line, 3);
    EXPECT_EQ(load.problems[0].column, 4);
    // Item 0 means the problem belongs to no item.
    EXPECT_EQ(load.problems[0].item, 0);
}

// The window names an item it adds so that the plan it saves can be read again.
TEST(PlanFile, AnAddedItemGetsANameNoOtherItemHas)
{
    Plan plan;
    for (const char* name : {"今日影片", "今日影片 (2)", "票价"})
        plan.items << PlanItem{QString::fromUtf8(name), "video", {}, {}, {}, false};
    // Both "今日影片" and "今日影片 (2)" are taken, so the next free number is 3. A name no item has is
    // kept as it is.
    EXPECT_EQ(UniqueItemName(plan, "今日影片"), QStringLiteral("今日影片 (3)"));
    EXPECT_EQ(UniqueItemName(plan, "票价"), QStringLiteral("票价 (2)"));
    EXPECT_EQ(UniqueItemName(plan, "通知"), QStringLiteral("通知"));
}

TEST(PlanFile, TargetsSpreadOverTheLines)
{
    const PlanLoad load =
        ParsePlan(planWith(R"({"op": "video", "params": {"source": 1}, "target": "all", "trigger": "cue"})"));
    ASSERT_TRUE(load.plan);
    struct Case {
        PlanTarget target;
        QList<LineTarget> lines;
    };
    using M = LineTarget::Mode;
    // A default PlanTarget becomes a broadcast on each line, in the order of the lines. Address
    // 255 on a line becomes a broadcast on that line only. Group 大厅 holds 3 and 4 on the first
    // line and 7 on 分店.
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
        // DescribeTarget names the case that failed.
        ASSERT_EQ(got.size(), c.lines.size()) << DescribeTarget(c.target).toStdString();
        for (qsizetype i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].line, c.lines[i].line);
            // The line's name is printed with a mismatch, to show which line it was.
            EXPECT_EQ(got[i].mode, c.lines[i].mode) << got[i].line.toStdString();
            EXPECT_EQ(got[i].addresses, c.lines[i].addresses) << got[i].line.toStdString();
        }
    }
}

} // namespace
