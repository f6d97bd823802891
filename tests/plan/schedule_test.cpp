// The scheduler driven by a fake clock through a day in steps of a second:
// every item at its time, repetitions stopping at their end, missed times
// by the plan's policy, and nothing twice.
#include <gtest/gtest.h>

#include <QDateTime>

#include "plan/schedule.h"

namespace {

// Thursday.
const QDate kDay(2026, 12, 17);

// Turns a time of day on a given day, kDay unless stated, into local-time milliseconds since the
// epoch, the scale shared by the clock steps and the expected due times.
qint64 at(const char* hhmmss, const QDate& day = kDay)
{
    return QDateTime(day, QTime::fromString(QString::fromLatin1(hhmmss), QStringLiteral("HH:mm:ss")))
        .toMSecsSinceEpoch();
}

// Parses one fixed plan and sets its missed policy; the tests name its items by array index, from
// 0 films to 5 sunday.
Plan dayPlan(MissedPolicy policy)
{
    // "every" counts minutes, so notice fires at 10:00, 10:30 and 11:00 with the end included;
    // "after" counts seconds behind the item before it, so follow fires a minute after each
    // notice; cued fires only on a cue.
    const QByteArray json = R"({"version": 1, "lines": [{"name": "A", "port": "/dev/null"}], "items": [
        {"name": "films", "op": "video", "params": {"source": 1}, "target": "all", "trigger": {"at": "09:00", "weekdays": [1,2,3,4,5]}},
        {"name": "notice", "op": "video", "params": {"source": 2}, "target": "all", "trigger": {"every": 30, "from": "10:00", "to": "11:00"}},
        {"name": "follow", "op": "video", "params": {"source": 3}, "target": "all", "trigger": {"after": 60}},
        {"name": "midnight", "op": "video", "params": {"source": 4}, "target": "all", "trigger": {"at": "00:00", "dates": ["2026-12-18"]}},
        {"name": "cued", "op": "video", "params": {"source": 5}, "target": "all", "trigger": "cue"},
        {"name": "sunday", "op": "video", "params": {"source": 6}, "target": "all", "trigger": {"at": "12:00", "weekdays": [7]}}
    ]})";
    PlanLoad load = ParsePlan(json);
    // EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
    // void; the joined parse errors become the failure message.
    EXPECT_TRUE(load.plan) << load.errors.join('\n').toStdString();
    // The policy is set after parsing, so one JSON text serves every policy.
    load.plan->missed = policy;
    return *load.plan;
}

// The event fields a test compares, with a defaulted equality so EXPECT_EQ can compare whole
// lists, order included.
struct Fired {
    int item;
    qint64 due;
    PlanEvent::Action action;
    int missed;
    bool operator==(const Fired&) const = default;
};

// Lets gtest print a mismatched event with its due time in ISO form instead of bare milliseconds.
std::ostream& operator<<(std::ostream& os, const Fired& f)
{
    return os << "item " << f.item << " due "
              << QDateTime::fromMSecsSinceEpoch(f.due).toString(Qt::ISODate).toStdString() << " action "
              << int(f.action) << " missed " << f.missed;
}

// Moves the clock through the given times (each a step), collecting events.
QList<Fired> drive(PlanScheduler& s, const QList<qint64>& clock)
{
    // Each clock value is one advance call, and its events are appended in the order returned, so
    // the lists compare sequence as well as content.
    QList<Fired> out;
    for (qint64 now : clock)
        for (const PlanEvent& e : s.advance(now))
            out << Fired{e.item, e.due, e.action, e.missed};
    return out;
}

// Both ends are included: midnight to the next midnight gives 86401 steps.
QList<qint64> seconds(qint64 from, qint64 to)
{
    QList<qint64> out;
    for (qint64 t = from; t <= to; t += 1000)
        out << t;
    return out;
}

constexpr auto kSend = PlanEvent::Action::Send;
constexpr auto kLate = PlanEvent::Action::SendLate;
constexpr auto kSkip = PlanEvent::Action::SkipMissed;

TEST(PlanSchedule, ADayFiresEachItemAtItsTimeOnceAndRepetitionsStop)
{
    // Started a millisecond before midnight, so the first step at 00:00:00 already lies after the
    // start.
    PlanScheduler s(dayPlan(MissedPolicy::SendLatest), at("00:00:00") - 1);
    // The run ends on the next midnight, so item 3, dated the next day, falls inside it.
    const QList<Fired> got = drive(s, seconds(at("00:00:00"), at("00:00:00", kDay.addDays(1))));
    // films fires because kDay is a weekday; cued never fires without a cue, sunday not on this
    // day, and no item appears twice across all 86401 advances.
    const QList<Fired> want = {
        {0, at("09:00:00"), kSend, 0}, {1, at("10:00:00"), kSend, 0},
        {2, at("10:01:00"), kSend, 0}, {1, at("10:30:00"), kSend, 0},
        {2, at("10:31:00"), kSend, 0}, {1, at("11:00:00"), kSend, 0},
        {2, at("11:01:00"), kSend, 0}, {3, at("00:00:00", kDay.addDays(1)), kSend, 0},
    };
    EXPECT_EQ(got, want);
    // The next is tomorrow's films: Friday 09:00.
    EXPECT_EQ(s.nextDue(), at("09:00:00", kDay.addDays(1)));
}

struct MissedCase {
    const char* name;
    MissedPolicy policy;
    QList<qint64> clock; // the first is where the scheduler starts
    QList<Fired> want;
};

TEST(PlanSchedule, MissedTimesFollowThePolicyAndNeverBurst)
{
    // In the first case the wake at 10:45 sends only notice's latest time, 10:30, with missed 1
    // for 10:00, and follow then waits 60 s from the wake, giving 10:46 rather than 10:31; under
    // Skip follow does not fire at 10:46 because notice was not sent.
    const MissedCase cases[] = {
        {"asleep 08:00 to 10:45, latest sent",
         MissedPolicy::SendLatest,
         {at("08:00:00"), at("10:45:00"), at("10:46:00"), at("11:00:00"), at("11:01:00")},
         {{0, at("09:00:00"), kLate, 0},
          {1, at("10:30:00"), kLate, 1},
          {2, at("10:46:00"), kSend, 0},
          {1, at("11:00:00"), kSend, 0},
          {2, at("11:01:00"), kSend, 0}}},
        {"asleep 08:00 to 10:45, skipped",
         MissedPolicy::Skip,
         {at("08:00:00"), at("10:45:00"), at("10:46:00"), at("11:00:00"), at("11:01:00")},
         {{0, at("09:00:00"), kSkip, 1},
          {1, at("10:30:00"), kSkip, 2},
          {1, at("11:00:00"), kSend, 0},
          {2, at("11:01:00"), kSend, 0}}},
        {"woken within the grace: on time",
         MissedPolicy::Skip,
         {at("08:59:30"), at("09:00:40")},
         {{0, at("09:00:00"), kSend, 0}}},
        {"a week asleep: one late send per item",
         MissedPolicy::SendLatest,
         {at("08:00:00"), at("10:45:00", kDay.addDays(7))},
         {{3, at("00:00:00", kDay.addDays(1)), kLate, 0},
          {5, at("12:00:00", QDate(2026, 12, 20)), kLate, 0},
          {0, at("09:00:00", kDay.addDays(7)), kLate, 5},
          {1, at("10:30:00", kDay.addDays(7)), kLate, 22}}},
        {"clock set back after 09:00: nothing again",
         MissedPolicy::SendLatest,
         {at("08:59:00"), at("09:00:00"), at("08:58:00"), at("09:00:00"), at("09:30:00")},
         {{0, at("09:00:00"), kSend, 0}}},
    };
    // Events come in order of due time, not of item, as the week case shows; there films passed
    // five 09:00s before the one it sends late, and notice passed three a day for seven days plus
    // 10:00, 22 besides the 10:30 it sends.
    for (const MissedCase& c : cases) {
        PlanScheduler s(dayPlan(c.policy), c.clock.first());
        // The first clock value only builds the scheduler; mid(1) drives the rest, and the case
        // name labels a failure.
        EXPECT_EQ(drive(s, c.clock.mid(1)), c.want) << c.name;
    }
}

// A scheduler made at a restart goes on from each item's mark.
TEST(PlanSchedule, ARestartGoesOnFromTheMarks)
{
    // marks are keyed by item name, as the scheduler receives them at a restart; items lists the
    // indexes compared, since other items also fire during the clock.
    struct Case {
        const char* name;
        PlanMarks marks;
        qint64 start;
        QList<qint64> clock;
        QList<int> items; // the items the case is about
        QList<Fired> want;
    };
    // In the first case cued is marked at 09:00, so at 09:00:59 the After item still waits and
    // fires at 09:01:00; in the last, with no marks, notice's 10:30 is 50 s old at the start and
    // goes out on time, while films' 09:00 gives no event at all.
    const Case cases[] = {
        {"an After item still waits for the delay after the item before it",
         {{"cued", {at("09:00:00"), at("09:00:00"), {}}}},
         at("09:00:30"),
         {at("09:00:59"), at("09:01:00")},
         {5},
         {{5, at("09:01:00"), kSend, 0}}},
        {"an After item that fired since waits for the next",
         {{"cued", {at("09:00:00"), at("09:00:00"), {}}}, {"after cued", {at("09:01:00"), at("09:01:00"), {}}}},
         at("09:01:30"),
         {at("09:02:00"), at("12:00:00")},
         {5},
         {}},
        {"a mark a year ahead was made by a wrong clock: the item starts afresh",
         {{"films", {at("09:00:00", kDay.addYears(1)), at("09:00:00", kDay.addYears(1)), {}}}},
         at("08:00:00"),
         {at("09:00:00")},
         {0},
         {{0, at("09:00:00"), kSend, 0}}},
        {"a mark an hour ahead (a clock set back): not again today",
         {{"films", {at("09:00:00"), at("09:00:00"), {}}}},
         at("08:00:00"),
         {at("09:00:00"), at("09:30:00")},
         {0},
         {}},
        {"a time a minute old at the first start is on time; older is not",
         {},
         at("10:30:50"),
         {at("10:31:00")},
         {0, 1, 2},
         {{1, at("10:30:00"), kSend, 0}, {2, at("10:31:00"), kSend, 0}}},
    };
    for (const Case& c : cases) {
        Plan plan = dayPlan(MissedPolicy::SendLatest);
        PlanItem after;
        after.name = "after cued";
        after.op = "video";
        after.trigger.kind = Trigger::Kind::After;
        after.trigger.afterSeconds = 60;
        // Inserting at 5 puts the After item right behind cued at 4, which it follows, and moves
        // sunday to 6; the cases' item indexes count with this order.
        plan.items.insert(5, after);
        PlanScheduler s(plan, c.start, c.marks);
        QList<Fired> got = drive(s, c.clock);
        // Drops the events of items the case is not about.
        got.removeIf([&](const Fired& f) { return !c.items.contains(f.item); });
        EXPECT_EQ(got, c.want) << c.name;
    }
}

TEST(PlanSchedule, CueGoesThroughTheCueItemsAndWhatFollowsThem)
{
    const QByteArray json = R"({"version": 1, "lines": [{"name": "A", "port": "/dev/null"}], "items": [
        {"op": "video", "params": {"source": 1}, "target": "all", "trigger": "cue"},
        {"op": "video", "params": {"source": 2}, "target": "all", "trigger": {"after": 10}},
        {"op": "video", "params": {"source": 3}, "target": "all", "trigger": "cue"}]})";
    const PlanLoad load = ParsePlan(json);
    ASSERT_TRUE(load.plan);
    PlanScheduler s(*load.plan, at("09:00:00"));
    // The plan has only cue items and a follower, so nothing is due before the first cue.
    EXPECT_FALSE(s.nextDue());
    EXPECT_EQ(s.cue(at("09:00:00"))->item, 0);
    // The cue makes the After item due 10 s after it.
    EXPECT_EQ(s.nextDue(), at("09:00:10"));
    EXPECT_TRUE(s.advance(at("09:00:09")).isEmpty());
    // Fires once at 09:00:10 and not again a second later.
    EXPECT_EQ(drive(s, {at("09:00:10"), at("09:00:11")}), (QList<Fired>{{1, at("09:00:10"), kSend, 0}}));
    // The second cue passes over the After item to the next cue item, 2.
    EXPECT_EQ(s.cue(at("09:01:00"))->item, 2);
    // After the last cue GO sends nothing, unless the plan asks to wrap round.
    EXPECT_FALSE(s.cue(at("09:02:00")));
}

TEST(PlanSchedule, UpcomingListsTheNextDayAsTheRunnerWouldSendIt)
{
    const Plan plan = dayPlan(MissedPolicy::SendLatest);
    // The window is 24 hours from 09:30: today's films is already past and the next day's 09:00
    // falls inside, so it comes last.
    const QList<PlanEvent> next = UpcomingSends(plan, at("09:30:00"), at("09:30:00") + 24 * 3600 * 1000);
    QList<int> items;
    for (const PlanEvent& e : next) {
        items << e.item;
        EXPECT_EQ(e.action, kSend);
    }
    // notice and follow alternate three times, then midnight; cued and sunday never appear.
    EXPECT_EQ(items, (QList<int>{1, 2, 1, 2, 1, 2, 3, 0}));
    EXPECT_EQ(next.last().due, at("09:00:00", kDay.addDays(1)));
}

TEST(PlanSchedule, NextFireKeepsToDaysAndDates)
{
    Trigger t;
    t.kind = Trigger::Kind::At;
    t.at = QTime(9, 0);
    // From Thursday 10:00 the next Sunday 09:00 is expected; 0x7F below sets all seven days.
    t.weekdays = 1u << 6; // Sunday
    EXPECT_EQ(NextFire(t, at("10:00:00")), at("09:00:00", QDate(2026, 12, 20)));
    // A dates list narrows the days further; with only a date already past, no fire time is left.
    t.dates = {QDate(2026, 1, 1)};
    EXPECT_FALSE(NextFire(t, at("10:00:00")));
    t.kind = Trigger::Kind::Every;
    t.dates.clear();
    t.weekdays = 0x7F;
    t.everyMinutes = 7;
    t.from = QTime(10, 0);
    t.to = QTime(10, 20);
    // Every 7 minutes from 10:00 to 10:20 gives 10:00, 10:07 and 10:14; the result lies strictly
    // after the given time, so from 10:00 it is 10:07.
    EXPECT_EQ(NextFire(t, at("10:00:00")), at("10:07:00"));
    // From 10:14 the next step, 10:21, is past 10:20, so it rolls to the next day's 10:00.
    EXPECT_EQ(NextFire(t, at("10:14:00")), at("10:00:00", kDay.addDays(1)));
    EXPECT_EQ(NextFire(t, at("09:59:59")), at("10:00:00"));
}

} // namespace
