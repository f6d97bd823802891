// A plan stopped (killed, rebooted, its clock moved) and started again on a
// fixed clock against a simulated machine: what passed meanwhile follows the
// plan's missed rule, is recorded with its due time, and nothing goes twice.
#include <gtest/gtest.h>

#include <ctime>
#include <thread>

#include <QDateTime>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include "plan/planstate.h"
#include "plan/planverify.h"
#include "plan/runner.h"
#include "settings/settingsfolder.h"
#include "support/simprocess.h"

namespace {

// Thursday.
const QDate kDay(2026, 12, 17);

// Builds an instant from a local wall-clock time on the given day, kDay by default, as
// milliseconds since the epoch. The process time zone decides it, so at("09:00:00") is 09:00 local
// on kDay under whatever TZ is in force.
qint64 at(const char* hhmmss, const QDate& day = kDay)
{
    return QDateTime(day, QTime::fromString(QString::fromLatin1(hhmmss), QStringLiteral("HH:mm:ss")))
        .toMSecsSinceEpoch();
}

// Same as at() but reads the time as UTC. The daylight-saving test uses it because a local time
// such as 02:30 occurs twice or not at all on a change day, while a UTC instant is always exactly
// one moment.
qint64 utc(const QDate& day, const char* hhmmss)
{
    return QDateTime(day, QTime::fromString(QString::fromLatin1(hhmmss), QStringLiteral("HH:mm:ss")), Qt::UTC)
        .toMSecsSinceEpoch();
}

// Polls done every 10 ms until it holds, or until ms (60 s by default) have elapsed. Returns false
// only on timeout. It checks done before sleeping, so a condition that already holds returns at
// once.
bool waitFor(const std::function<bool()>& done, int ms = 60000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.hasExpired(ms))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// What a record says of a scheduled send.
struct Kept {
    QString result;
    QString timing;
    // Milliseconds since the epoch of the occurrence the record is about, not of when it was
    // written.
    qint64 due;
    // How many occurrences the record stands for beyond the one sent; with skip it counts all the
    // skipped ones.
    int missed;
    // The defaulted comparison lets EXPECT_EQ compare whole lists of Kept field by field, in
    // order.
    bool operator==(const Kept&) const = default;
};

// Lets gtest print a failing list readably, with due as a local ISO time instead of raw
// milliseconds.
std::ostream& operator<<(std::ostream& os, const Kept& k)
{
    return os << k.result.toStdString() << ' ' << k.timing.toStdString() << " due "
              << QDateTime::fromMSecsSinceEpoch(k.due).toString(Qt::ISODate).toStdString() << " missed " << k.missed;
}

// One machine (3) on a line of its own; each case has a settings folder of its own.
struct OneLine {
    // Declared before sim on purpose: members are built in declaration order, and sim's arguments
    // already use ttyDir.filePath.
    QTemporaryDir ttyDir;
    SimProcess sim{{"--machines", "3", "--link", ttyDir.filePath("tty")}};

    // Builds a one-line plan: line A on the simulator's tty, a group holding machine 3 of A, and
    // one item. With item empty, the item is a video send to A/3 whose trigger JSON is spliced in.
    // The default item's own %1 is filled by its inner arg(trigger) before the outer arg inserts
    // it as %3.
    Plan plan(const QString& missed, const QString& trigger, const QString& item = {}) const
    {
        const QString json =
            QStringLiteral(
                R"({"version": 1, "missed": "%1", "lines": [{"name": "A", "port": "%2"}],
                    "groups": [{"name": "大厅", "members": [{"line": "A", "address": 3}]}], "items": [%3]})")
                .arg(missed, ttyDir.filePath("tty"),
                     item.isEmpty() ? QStringLiteral(R"({"name": "通知", "op": "video", "params": {"source": 1},
                                                        "target": {"line": "A", "address": 3}, "trigger": %1})")
                                          .arg(trigger)
                                    : item);
        const PlanLoad load = ParsePlan(json.toUtf8());
        EXPECT_TRUE(load.plan) << load.errors.join('\n').toStdString();
        // On a parse failure the EXPECT records it and an empty Plan comes back, so the calling
        // case fails without crashing.
        return load.plan.value_or(Plan{});
    }
};

// Runs the plan once per entry of runs: a runner made at the run's first
// time, ticked at each time (its sends waited for), then dropped as a kill
// would leave it (nothing waits at that moment). The records of all runs.
QList<HistoryRecord> runs(const Plan& plan, const QString& dir, const QList<QList<qint64>>& runs)
{
    // One History for every run, so records written before a simulated kill are still there when
    // the next run's records are added.
    History history(dir + "/history");
    // The clock the runner sees; runs() moves it, and the runner reads it only through the lambda.
    std::atomic<qint64> now{0};
    for (const QList<qint64>& run : runs) {
        // Set before the runner is made, so construction already sees the run's first time; that
        // is when a restarted runner judges what passed while it was stopped.
        now = run.first();
        // A fresh runner per run, all pointing at the same state path. Only that state file and
        // the history carry over from one run to the next. Leaving the loop body destroys the
        // runner, which stands in for the kill.
        PlanRunner runner(
            plan, SettingsFolder(dir), &history, [&] { return now.load(); }, [](const QString&) {}, RetryPolicy{}, {},
            dir + "/plans/state/p.json.state.json");
        for (qint64 t : run) {
            now = t;
            runner.tick();
            // Waiting for idle after each tick lets the sends for that time finish before the
            // clock moves on, so the order of records is fixed.
            EXPECT_TRUE(waitFor([&] { return runner.idle(); }));
        }
    }
    return history.read();
}

// Keeps only the four fields the restart cases compare, dropping everything else a record holds.
QList<Kept> kept(const QList<HistoryRecord>& records)
{
    QList<Kept> out;
    for (const HistoryRecord& r : records)
        out << Kept{r.result, r.timing, r.due, r.missed};
    return out;
}

struct RestartCase {
    const char* name;
    const char* missed;
    const char* trigger;
    // Each inner list is one run of the runner; its first entry is also the start time.
    QList<QList<qint64>> runs;
    QList<Kept> want;
};

TEST(PlanRestart, TimesThatPassedWhileStoppedFollowTheMissedRule)
{
    OneLine line;
    ASSERT_TRUE(line.sim.ready());
    const char* at9 = R"({"at": "09:00"})";
    const char* every10 = R"({"every": 10, "from": "09:00", "to": "10:00"})";
    const QString written = kResultWritten, skipped = kResultSkipped;
    const QString onTime = kTimingOnTime, missedLate = kTimingMissedLate, skippedTiming = kTimingSkipped;
    // The expected results place the grace between 40 s and 65 s after the due time. The 20 s, 30
    // s and 40 s restarts are on time; 65 s and 75 s are late or skipped. In the repetition cases
    // the runner is killed after 09:00 and back at 09:35:30, so 09:10, 09:20 and 09:30 passed.
    // Under latest, 09:30 goes once late with missed 2; under skip, one skipped record due 09:30
    // has missed 3.
    const RestartCase cases[] = {
        {"killed 10 s before, back 30 s later: on time",
         "latest",
         at9,
         {{at("08:59:00"), at("08:59:50")}, {at("09:00:20")}},
         {{written, onTime, at("09:00:00"), 0}}},
        {"killed 10 s before, back 30 s later, skip: still on time",
         "skip",
         at9,
         {{at("08:59:00"), at("08:59:50")}, {at("09:00:20")}},
         {{written, onTime, at("09:00:00"), 0}}},
        {"killed 10 s before, back 75 s later: sent once, late",
         "latest",
         at9,
         {{at("08:59:00"), at("08:59:50")}, {at("09:01:05"), at("09:01:06")}},
         {{written, missedLate, at("09:00:00"), 0}}},
        {"killed 10 s before, back 75 s later, skip: skipped and recorded",
         "skip",
         at9,
         {{at("08:59:00"), at("08:59:50")}, {at("09:01:05"), at("09:01:06")}},
         {{skipped, skippedTiming, at("09:00:00"), 1}}},
        {"killed at the due time once sent, back 30 s later: nothing twice",
         "latest",
         at9,
         {{at("08:59:00"), at("09:00:00")}, {at("09:00:30"), at("09:00:59")}},
         {{written, onTime, at("09:00:00"), 0}}},
        {"killed 10 s after, back 75 s later: nothing twice",
         "latest",
         at9,
         {{at("09:00:00"), at("09:00:10")}, {at("09:01:25")}},
         {{written, onTime, at("09:00:00"), 0}}},
        {"first start 30 s after the time: within the grace",
         "latest",
         at9,
         {{at("09:00:30")}},
         {{written, onTime, at("09:00:00"), 0}}},
        {"first start 75 s after the time: nothing of the past", "latest", at9, {{at("09:01:15"), at("09:02:00")}}, {}},
        {"a repetition spanning the gap: its latest once, late, the rest counted",
         "latest",
         every10,
         {{at("08:59:00"), at("09:00:00")}, {at("09:35:30"), at("09:40:00")}},
         {{written, onTime, at("09:00:00"), 0},
          {written, missedLate, at("09:30:00"), 2},
          {written, onTime, at("09:40:00"), 0}}},
        {"a repetition spanning the gap, skip: one record for the three",
         "skip",
         every10,
         {{at("08:59:00"), at("09:00:00")}, {at("09:35:30"), at("09:40:00")}},
         {{written, onTime, at("09:00:00"), 0},
          {skipped, skippedTiming, at("09:30:00"), 3},
          {written, onTime, at("09:40:00"), 0}}},
        {"clock set back across the time before the restart: nothing twice",
         "latest",
         at9,
         {{at("08:59:59"), at("09:00:00")}, {at("08:30:00"), at("09:00:00"), at("09:00:30")}},
         {{written, onTime, at("09:00:00"), 0}}},
        {"restarted the next morning: yesterday's time was sent, today's on time",
         "latest",
         at9,
         {{at("08:59:59"), at("09:00:00")}, {at("08:59:30", kDay.addDays(1)), at("09:00:00", kDay.addDays(1))}},
         {{written, onTime, at("09:00:00"), 0}, {written, onTime, at("09:00:00", kDay.addDays(1)), 0}}},
    };
    // Each case gets its own temporary folder, so its history and state start empty, while the one
    // simulator is shared.
    for (const RestartCase& c : cases) {
        QTemporaryDir dir;
        const QList<Kept> got = kept(runs(line.plan(c.missed, c.trigger), dir.path(), c.runs));
        EXPECT_EQ(got, c.want) << c.name;
    }
    // Stops the simulator explicitly once every case has run.
    line.sim.stop();
}

// An occurrence whose sends were cut off (a kill mid-send, or a stop that
// dropped them) is due again on the lines that had not finished it.
TEST(PlanRestart, AnOccurrenceCutOffIsSentAgainByTheRule)
{
    OneLine line;
    ASSERT_TRUE(line.sim.ready());
    struct Case {
        const char* name;
        const char* missed;
        // An empty list means every line finished the occurrence before the stop.
        QStringList unfinished; // the lines the state names
        qint64 restart;
        QList<Kept> want;
    };
    const Case cases[] = {
        {"back within the grace",
         "latest",
         {"A"},
         at("09:00:40"),
         {{kResultWritten, kTimingOnTime, at("09:00:00"), 0}}},
        {"back after it", "latest", {"A"}, at("09:02:00"), {{kResultWritten, kTimingMissedLate, at("09:00:00"), 0}}},
        {"back after it, skip", "skip", {"A"}, at("09:02:00"), {{kResultSkipped, kTimingSkipped, at("09:00:00"), 1}}},
        {"every line had finished", "latest", {}, at("09:00:40"), {}},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        PlanMarks marks;
        // Fakes the state a cut-off send leaves: a mark for the item at 09:00 with the lines still
        // unfinished.
        marks.insert(QStringLiteral("通知"), ItemMark{at("09:00:00"), at("09:00:00"), c.unfinished});
        // The state folder is made and the marks written at the path runs() gives the runner, so
        // the run below starts as if after a kill.
        ASSERT_TRUE(QDir().mkpath(dir.filePath("plans/state")));
        ASSERT_TRUE(
            SettingsFolder::writeBytes(dir.filePath("plans/state/p.json.state.json"), PlanState::toJson(marks)));
        const QList<Kept> got =
            kept(runs(line.plan(c.missed, R"({"at": "09:00"})"), dir.path(), {{c.restart, c.restart + 1000}}));
        EXPECT_EQ(got, c.want) << c.name;
    }
}

// Sets the process's time zone for the scope of a test.
class TimeZone {
public:
    // Saves TZ and whether it was set at all, so the destructor can restore an absent TZ as absent
    // instead of as empty.
    explicit TimeZone(const char* zone)
        : m_old(qgetenv("TZ"))
        , m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        // tzset makes the C library reread TZ; without it the new zone might not take effect in
        // this process.
        tzset();
    }
    ~TimeZone()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_old;
    bool m_had;
};

TEST(PlanRestart, ADaylightSavingChangeSendsNothingTwice)
{
    TimeZone berlin("Europe/Berlin");
    OneLine line;
    ASSERT_TRUE(line.sim.ready());
    // 2026-10-25: 03:00 CEST becomes 02:00 CET, so 02:00-03:00 comes twice;
    // 2026-03-29: 02:00 CET becomes 03:00 CEST, so 02:30 never comes.
    const QDate autumn(2026, 10, 25), spring(2026, 3, 29);
    // Checks that the zone really applies the Berlin rules (+2 h before the autumn change, +1 h
    // after). Without that, the cases below would pass or fail for reasons unrelated to daylight
    // saving.
    ASSERT_EQ(QDateTime(autumn, QTime(1, 0)).offsetFromUtc(), 7200);
    ASSERT_EQ(QDateTime(autumn, QTime(4, 0)).offsetFromUtc(), 3600);
    struct Case {
        const char* name;
        const char* trigger;
        QList<QList<qint64>> runs;
        int sends; // each occurrence once
    };
    // Ticks every minute from one instant to another, both included: 00:20 to 00:40 UTC gives 21
    // ticks.
    auto minutes = [](qint64 from, qint64 to) {
        QList<qint64> out;
        for (qint64 t = from; t <= to; t += 60 * 1000)
            out << t;
        return out;
    };
    // On the autumn day, 00:20–00:40 UTC is 02:20–02:40 CEST, the first pass through 02:30.
    // 01:25–01:45 UTC is 02:25–02:45 CET, the second pass. On the spring day the runs cover
    // 01:50–01:55 CET and then 03:05–04:00 CEST, stepping over the 02:30 that does not exist.
    const Case cases[] = {
        {"02:30 in the hour that comes twice, restarted in its second pass",
         R"({"at": "02:30"})",
         {minutes(utc(autumn, "00:20:00"), utc(autumn, "00:40:00")),
          minutes(utc(autumn, "01:25:00"), utc(autumn, "01:45:00"))},
         1},
        {"every 30 minutes through the hour that comes twice, restarted in it",
         R"({"every": 30, "from": "01:00", "to": "04:00"})",
         // Killed at 02:59:30 CEST, back at 02:00:10 CET, 40 s later.
         {minutes(utc(autumn.addDays(-1), "22:58:00"), utc(autumn, "00:58:00")) << utc(autumn, "00:59:30"),
          minutes(utc(autumn, "01:00:10"), utc(autumn, "03:00:10"))},
         -1},
        {"02:30 on the day it does not exist",
         R"({"at": "02:30"})",
         {minutes(utc(spring, "00:50:00"), utc(spring, "00:55:00")),
          minutes(utc(spring, "01:05:00"), utc(spring, "02:00:00"))},
         1},
    };
    // Every record must be an on-time write, and no due time may appear twice, whatever the wall
    // clock showed.
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QList<HistoryRecord> records = runs(line.plan("latest", c.trigger), dir.path(), c.runs);
        QList<qint64> dues;
        for (const HistoryRecord& r : records) {
            EXPECT_EQ(r.result, QString::fromLatin1(kResultWritten)) << c.name;
            EXPECT_EQ(r.timing, QString::fromLatin1(kTimingOnTime)) << c.name;
            EXPECT_FALSE(dues.contains(r.due)) << c.name << ": twice at " << r.due;
            dues << r.due;
        }
        // A negative sends marks the case whose count depends on real elapsed time, not wall-clock
        // times.
        if (c.sends >= 0)
            EXPECT_EQ(records.size(), c.sends) << c.name;
        else // every 30 minutes of real time from 01:00 CEST to 04:00 CET: 4 h, 9 sends
            EXPECT_EQ(records.size(), 9) << c.name;
    }
}

TEST(PlanRestart, TheStateIsKeptSafelyAndABadOneIsAFirstRun)
{
    QTemporaryDir dir;
    const SettingsFolder folder(dir.path());
    // A plan in plans/ is known by its name; one elsewhere by its name and folder.
    EXPECT_EQ(PlanState::pathFor(folder, dir.filePath("savefiles/plans/早场.json")),
              dir.filePath("savefiles/plans/state/早场.json.state.json"));
    // A plan outside plans/ gets its name plus a suffix that depends on its folder, so two files
    // named show.json do not share a state file.
    const QString elsewhere = PlanState::pathFor(folder, "/srv/a/show.json");
    EXPECT_TRUE(elsewhere.startsWith(dir.filePath("savefiles/plans/state/show.json-"))) << elsewhere.toStdString();
    EXPECT_NE(elsewhere, PlanState::pathFor(folder, "/srv/b/show.json"));

    const QString path = dir.filePath("savefiles/plans/state/p.json.state.json");
    PlanState state(path);
    ASSERT_TRUE(state.load());
    EXPECT_TRUE(state.marks().isEmpty());
    state.mark("通知", 1000, 2000, {"A", "B"});
    ASSERT_TRUE(state.save()) << state.error().toStdString();
    // A lineDone for another due time must leave the mark untouched.
    state.lineDone("通知", 999, "A"); // another occurrence: not this one
    state.lineDone("通知", 1000, "A");
    // Nothing was saved after the lineDone calls, so the reload shows lineDone writing the file
    // itself: only B is left unfinished.
    PlanState again(path);
    ASSERT_TRUE(again.load());
    EXPECT_EQ(again.marks().value("通知"), (ItemMark{1000, 2000, {"B"}}));

    struct Bad {
        const char* name;
        QByteArray content;
    };
    // A truncated file, a different version and a mark missing its times must each fail to load.
    // Each must leave no marks and give an error naming the state file.
    for (const Bad& b : {Bad{"torn", QByteArray("{\"version\": 1, \"items\": {\"a\": {\"due\"")},
                         Bad{"another version", QByteArray(R"({"version": 9, "items": {}})")},
                         Bad{"a mark without its times", QByteArray(R"({"version": 1, "items": {"a": {}}})")}}) {
        QFile f(path);
        // Truncate so no tail of an earlier, longer content survives under the new one.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(b.content);
        f.close();
        PlanState s(path);
        EXPECT_FALSE(s.load()) << b.name;
        EXPECT_TRUE(s.marks().isEmpty()) << b.name;
        EXPECT_TRUE(s.error().contains(QStringLiteral("计划状态文件"))) << b.name;
    }

    // A state folder that is a link out of the settings folder is not written through.
    QTemporaryDir outside;
    // Replaces the state folder with a link to a folder outside. A save through it must fail, name
    // the link in its error and leave the outside folder empty.
    ASSERT_TRUE(QDir(dir.filePath("savefiles/plans/state")).removeRecursively());
    ASSERT_TRUE(QFile::link(outside.path(), dir.filePath("savefiles/plans/state")));
    PlanState linked(path);
    linked.mark("通知", 1, 1, {});
    EXPECT_FALSE(linked.save());
    EXPECT_TRUE(linked.error().contains(QStringLiteral("符号链接"))) << linked.error().toStdString();
    EXPECT_TRUE(QDir(outside.path()).isEmpty());
}

// Verified delivery: each machine the send went to is read back and the
// verdict is in the record, with the reason when it is not confirmed.
TEST(PlanRestart, VerifiedSendsSayWhatTheMachineShows)
{
    OneLine line;
    ASSERT_TRUE(line.sim.ready());
    struct Case {
        const char* name;
        const char* item;
        const char* verified;
        QString detail; // found in the record's detail
    };
    const Case cases[] = {
        {"a scroll read back as sent",
         R"({"name": "通知", "op": "scroll", "params": {"text": "今日影片"}, "target": {"line": "A", "address": 3}, "trigger": "cue"})",
         kVerifiedConfirmed, QStringLiteral("已确认")},
        {"a broadcast, checked on the machines the groups name",
         R"({"name": "通知", "op": "scroll", "params": {"text": "全场"}, "target": "all", "trigger": "cue"})",
         kVerifiedConfirmed, QStringLiteral("已确认")},
        {"an address where no machine answers",
         R"({"name": "通知", "op": "scroll", "params": {"text": "无人"}, "target": {"line": "A", "address": 9}, "trigger": "cue"})",
         kVerifiedUnconfirmed, QStringLiteral("未确认（读回失败")},
        {"a video source the read-back does not show",
         R"({"name": "通知", "op": "video", "params": {"source": 2}, "target": {"line": "A", "address": 3}, "trigger": "cue"})",
         kVerifiedUnconfirmed, QStringLiteral("未确认（设备有应答，但读回的信息核对不了这项操作）")},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        Plan plan = line.plan("latest", {}, QString::fromUtf8(c.item));
        // Verification is switched on for the item alone, so the plan default plays no part in
        // these cases.
        plan.items[0].verify = true;
        History history(dir.filePath("history"));
        // A fixed clock and no state path; only the cue drives the send here.
        PlanRunner runner(
            plan, SettingsFolder(dir.path()), &history, [] { return at("09:00:00"); }, [](const QString&) {});
        ASSERT_TRUE(runner.cue());
        ASSERT_TRUE(waitFor([&] { return runner.idle(); }));
        const QList<HistoryRecord> records = history.read();
        ASSERT_EQ(records.size(), 1) << c.name;
        EXPECT_EQ(records[0].result, QString::fromLatin1(kResultWritten)) << c.name;
        EXPECT_EQ(records[0].verified, QString::fromLatin1(c.verified)) << c.name;
        EXPECT_TRUE(records[0].detail.contains(c.detail)) << c.name << ": " << records[0].detail.toStdString();
    }
    // Without a group naming a machine on the line, a broadcast cannot be checked.
    QTemporaryDir dir;
    Plan plan =
        line.plan("latest", {},
                  R"({"name": "通知", "op": "scroll", "params": {"text": "全场"}, "target": "all", "trigger": "cue"})");
    // Clearing the groups leaves no machine a broadcast could be checked on. Here verify is set on
    // the plan, not on the item.
    plan.groups.clear();
    plan.verify = true;
    History history(dir.filePath("history"));
    PlanRunner runner(
        plan, SettingsFolder(dir.path()), &history, [] { return at("09:00:00"); }, [](const QString&) {});
    ASSERT_TRUE(runner.cue());
    ASSERT_TRUE(waitFor([&] { return runner.idle(); }));
    const QList<HistoryRecord> records = history.read();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].verified, QString::fromLatin1(kVerifiedUnconfirmed));
    EXPECT_TRUE(records[0].detail.contains(QStringLiteral("广播"))) << records[0].detail.toStdString();
}

TEST(PlanRestart, TheReadBackCostIsCountedPerLineAndMachine)
{
    const QByteArray json = R"({"version": 1,
        "lines": [{"name": "A", "port": "/dev/null", "baud": 9600}, {"name": "B", "port": "/dev/null"}],
        "groups": [{"name": "两台", "members": [{"line": "A", "address": 1}, {"line": "A", "address": 2}, {"line": "B", "address": 1}]}],
        "items": [
          {"name": "一台", "op": "scroll", "params": {"text": "公告"}, "target": {"line": "A", "address": 1}, "trigger": "cue"},
          {"name": "分组", "op": "video", "params": {"source": 1}, "target": {"group": "两台"}, "trigger": "cue"}]})";
    PlanLoad load = ParsePlan(json);
    ASSERT_TRUE(load.plan) << load.errors.join('\n').toStdString();
    Plan plan = *load.plan;
    // Cost is 0 when neither the item nor the plan asks for verification.
    EXPECT_EQ(VerifyCostMs(plan, plan.items[0]), 0) << "not asked for";
    plan.items[0].verify = true;
    plan.items[1].verify = true;
    // 5 bytes out, 3 + 4 (the text) + 39 back at 9600 baud, and the port's open and close.
    const qint64 oneMachine = 110 + (51 * 10 * 1000 + 9599) / 9600;
    EXPECT_EQ(VerifyCostMs(plan, plan.items[0]), oneMachine);
    // Two machines on the slow line; the fast line reads back meanwhile.
    EXPECT_EQ(VerifyCostMs(plan, plan.items[1]), 2 * (110 + (47 * 10 * 1000 + 9599) / 9600));
}

} // namespace
