#include <atomic>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QTemporaryDir>
#include <QTimer>

#include "app/plan/plandriver.h"
#include "plan/plan.h"
#include "plan/plan_fixture.h"
#include "settings/settingsfolder.h"

namespace {

struct SleepCase {
    const char* name;
    std::optional<qint64> nextDue; // on a clock whose now is 1'000'000
    bool linesBusy;
    int sleepMs;
};

class PlanDriverSleep : public ::testing::TestWithParam<SleepCase> {};

TEST_P(PlanDriverSleep, SleepsUntilTheNextDueTimeAndLooksAtBusyLines)
{
    const SleepCase& c = GetParam();
    EXPECT_EQ(PlanDriver::sleepMs(c.nextDue, 1'000'000, c.linesBusy), c.sleepMs);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlanDriverSleep,
    ::testing::Values(SleepCase{"DueLater", 1'030'000, false, 30'000}, SleepCase{"DueNow", 1'000'000, false, 0},
                      SleepCase{"DuePassed", 990'000, false, 0},
                      SleepCase{"NothingDue", std::nullopt, false, int(PlanDriver::kLongestSleepMs)},
                      SleepCase{"DueBeyondTheLongestSleep", 1'000'000 + 3 * PlanDriver::kLongestSleepMs, false,
                                int(PlanDriver::kLongestSleepMs)},
                      SleepCase{"BusyLineBeforeTheDueTime", 1'030'000, true, PlanDriver::kLineLookMs},
                      SleepCase{"BusyLineNothingDue", std::nullopt, true, PlanDriver::kLineLookMs},
                      SleepCase{"DueBeforeTheBusyLinesLook", 1'000'050, true, 50}),
    [](const ::testing::TestParamInfo<SleepCase>& info) { return std::string(info.param.name); });

// The driver on a clock the test moves, with a timed item it never reaches (nothing is sent).
class PlanDriverClock : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const PlanLoad load = ParsePlan(R"({"version": 1,
            "lines": [{"name": "一号厅总线", "port": "tcp://127.0.0.1:9"}],
            "items": [
              {"name": "开场", "op": "scroll", "params": {"text": "AB"}, "target": "all", "trigger": {"at": "09:00"}},
              {"name": "谢幕", "op": "scroll", "params": {"text": "D"}, "target": "all", "trigger": "cue"}]})");
        ASSERT_TRUE(load.plan) << load.errors.join('\n').toStdString();
        driver = PlanDriver::start(*load.plan, folder, [c = clock] { return c->load(); });
    }
    void TearDown() override
    {
        if (!driver)
            return;
        auto stopped = std::make_shared<std::atomic<bool>>(false);
        QObject::connect(driver, &PlanDriver::stopped, [stopped] { *stopped = true; });
        driver->stopLater();
        EXPECT_TRUE(waitUntil([&] { return stopped->load(); }));
    }
    // The driver's wake timer as its own thread sees it; nullopt before it has looked once.
    std::optional<int> armedMs()
    {
        std::optional<int> armed;
        QMetaObject::invokeMethod(
            driver,
            [&] {
                if (const auto* wake = driver->findChild<QTimer*>("PlanWake"); wake && wake->isActive())
                    armed = wake->interval();
            },
            Qt::BlockingQueuedConnection);
        return armed;
    }

    QTemporaryDir dir;
    SettingsFolder folder{dir.path()};
    std::shared_ptr<std::atomic<qint64>> clock =
        std::make_shared<std::atomic<qint64>>(QDateTime(QDate(2026, 12, 17), QTime(8, 59, 30)).toMSecsSinceEpoch());
    PlanDriver* driver = nullptr;
};

TEST_F(PlanDriverClock, ArmsForTheNextDueTimeAndAgainWhenTheClockIsSet)
{
    // 08:59:30 on the plan's clock: it sleeps the 30 s to 09:00, not a poll's 200 ms.
    ASSERT_TRUE(waitUntil([&] { return armedMs().has_value(); }));
    EXPECT_EQ(armedMs(), 30'000);
    // The clock is set 10 s on (08:59:40): the steady clock did not move with it, so
    // the driver looks again and sleeps what is left.
    *clock += 10'000;
    EXPECT_TRUE(waitUntil([&] { return armedMs() == 20'000; })) << armedMs().value_or(-1);
}

} // namespace
