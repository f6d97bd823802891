// GO in the scheduler: which item each press sends, with the plan's
// wrap-round, GO on a chosen item, and items added or changed while it runs.
#include <gtest/gtest.h>

#include <QDateTime>

#include "plan/schedule.h"

namespace {

const qint64 kNine = QDateTime(QDate(2026, 12, 17), QTime(9, 0)).toMSecsSinceEpoch();

Trigger cueTrigger()
{
    return {};
}

Trigger atTrigger(int hour)
{
    Trigger t;
    t.kind = Trigger::Kind::At;
    t.at = QTime(hour, 0);
    return t;
}

Trigger afterTrigger(int seconds)
{
    Trigger t;
    t.kind = Trigger::Kind::After;
    t.afterSeconds = seconds;
    return t;
}

Plan planOf(const QList<Trigger>& triggers, bool wrap)
{
    Plan plan;
    plan.cueWrap = wrap;
    for (const Trigger& t : triggers) {
        PlanItem item;
        item.op = QStringLiteral("video");
        item.trigger = t;
        plan.items << item;
    }
    return plan;
}

// A press: GO (-1) or GO on the item given.
constexpr int kGo = -1;

struct CueCase {
    const char* name;
    QList<Trigger> triggers;
    bool wrap;
    QList<int> presses;
    QList<int> sent; // per press: the item, or -1 for nothing sent
};

class PlanCue : public ::testing::TestWithParam<CueCase> {};

TEST_P(PlanCue, EachPressSendsTheItemTheWindowMarks)
{
    const CueCase& c = GetParam();
    const Plan plan = planOf(c.triggers, c.wrap);
    PlanScheduler s(plan, kNine);
    // The window marks the next item from the same triggers and the last item cued.
    int lastCue = -1;
    QList<int> sent;
    for (int press : c.presses) {
        const int marked = NextCueItem(PlanTriggers(plan), lastCue, plan.cueWrap);
        const auto e = press == kGo ? s.cue(kNine) : s.cue(press, kNine);
        sent << (e ? e->item : -1);
        if (press == kGo) {
            EXPECT_EQ(sent.last(), marked) << "press " << sent.size();
        }
        if (e)
            lastCue = e->item;
    }
    EXPECT_EQ(sent, c.sent);
}

const CueCase kCueCases[] = {
    {"GoStopsAfterTheLastCue",
     {cueTrigger(), atTrigger(23), cueTrigger()},
     false,
     {kGo, kGo, kGo, kGo},
     {0, 2, -1, -1}},
    {"GoWrapsRoundWhenThePlanAsks", {cueTrigger(), atTrigger(23), cueTrigger()}, true, {kGo, kGo, kGo}, {0, 2, 0}},
    {"APlanWithoutCuesSendsNothing", {atTrigger(10), afterTrigger(5)}, true, {kGo}, {-1}},
    {"GoOnAChosenItemThenGoGoesOnAfterIt",
     {cueTrigger(), cueTrigger(), cueTrigger()},
     false,
     {1, kGo, kGo},
     {1, 2, -1}},
    {"GoOnATimedItemSendsItAndGoFollowsItsPlace", {cueTrigger(), atTrigger(23), cueTrigger()}, false, {1, kGo}, {1, 2}},
    {"GoOnTheFirstItemAfterTheLastStartsOver",
     {cueTrigger(), cueTrigger()},
     false,
     {kGo, kGo, kGo, 0, kGo},
     {0, 1, -1, 0, 1}},
    {"GoOnNoSuchItemSendsNothing", {cueTrigger()}, false, {5, kGo}, {-1, 0}},
};

INSTANTIATE_TEST_SUITE_P(Presses, PlanCue, ::testing::ValuesIn(kCueCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An item added while the plan runs is GO's next once the earlier cues have gone;
// one whose trigger changes to a time of day leaves the cues.
TEST(PlanCueWhileRunning, AddedAndChangedItemsTakePartAtOnce)
{
    const Plan plan = planOf({cueTrigger()}, false);
    PlanScheduler s(plan, kNine);
    EXPECT_EQ(s.cue(kNine)->item, 0);
    EXPECT_FALSE(s.cue(kNine));
    s.addItem(cueTrigger(), kNine);
    s.addItem(afterTrigger(10), kNine);
    EXPECT_FALSE(s.nextDue()); // the item after the new one waits for it
    EXPECT_EQ(s.cue(kNine)->item, 1);
    EXPECT_EQ(s.nextDue(), kNine + 10 * 1000);
    const QList<PlanEvent> after = s.advance(kNine + 10 * 1000);
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(after.first().item, 2);

    s.addItem(cueTrigger(), kNine);
    s.changeItem(3, atTrigger(10), kNine);
    EXPECT_FALSE(s.cue(kNine));
    EXPECT_EQ(s.nextDue(), kNine + 3600 * 1000);
}

} // namespace
