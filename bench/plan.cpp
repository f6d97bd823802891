// Caption plans: one 2000-character scroll sent by a plan to three simulated
// lines at 9600 baud at once, beside the same send to each line alone (the
// ratio to the slowest single line should stay near 1); and a year of history
// (20 000 records) read and filtered.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>

#include "plan/runner.h"
#include "goals.h"
#include "sim/simrunner.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBaud = 9600;
constexpr int kRuns = 2;

double seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// A plan of the given lines (devices) with one cued scroll to every machine on them.
Plan scrollPlan(const QStringList& devices)
{
    Plan plan;
    for (int i = 0; i < devices.size(); ++i)
        plan.lines << PlanLine{QStringLiteral("line%1").arg(i + 1), devices[i], kBaud};
    PlanItem item;
    item.name = QStringLiteral("scroll");
    item.op = QStringLiteral("scroll");
    item.params.insert("text", QString(2000, QChar(0x5B57))); // 字: 4000 bytes on the line
    plan.items << item;
    return plan;
}

// The moment each simulated line last took a frame.
struct Arrivals {
    std::mutex mutex;
    std::vector<Clock::time_point> last = std::vector<Clock::time_point>(3);
};

// Cues the plan's one item; the time until the last of the given lines'
// machines has taken the whole caption (the bytes need their time at the line's rate).
double publish(const Plan& plan, const QString& folder, Arrivals& arrivals, const std::vector<int>& lines)
{
    PlanRunner runner(plan, SettingsFolder(folder), nullptr, SystemClockNow, [](const QString& line) {
        if (!line.contains(": written"))
            std::fprintf(stderr, "%s\n", qPrintable(line));
    });
    const auto start = Clock::now();
    runner.cue();
    while (!runner.idle())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (;;) {
        {
            std::lock_guard lock(arrivals.mutex);
            Clock::time_point latest = start;
            bool all = true;
            for (int i : lines) {
                all = all && arrivals.last[i] > start;
                latest = std::max(latest, arrivals.last[i]);
            }
            if (all)
                return std::chrono::duration<double>(latest - start).count();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void benchLines()
{
    QTemporaryDir dir;
    std::vector<std::unique_ptr<SimRunner>> sims;
    QStringList devices;
    Arrivals arrivals;
    for (int i = 0; i < 3; ++i) {
        sims.push_back(std::make_unique<SimRunner>(std::make_unique<PtyIo>(kBaud),
                                                   QList<MachineSetup>{{quint8(i + 1), kBaud, 15}}));
        sims.back()->setRateEmulation(true);
        sims.back()->setEventHandler([&arrivals, i](const SimLine::Event&) {
            std::lock_guard lock(arrivals.mutex);
            arrivals.last[i] = Clock::now();
        });
        if (!sims.back()->start()) {
            std::fprintf(stderr, "cannot start a simulator\n");
            return;
        }
        devices << sims.back()->device();
    }
    std::printf("2000-character scroll (4000 bytes) at %d baud, %d runs (min):\n", kBaud, kRuns);
    double slowest = 0;
    for (int i = 0; i < 3; ++i) {
        double best = 1e9;
        for (int r = 0; r < kRuns; ++r)
            best = std::min(best, publish(scrollPlan({devices[i]}), dir.path(), arrivals, {i}));
        std::printf("  line %d alone   %7.3f s\n", i + 1, best);
        slowest = std::max(slowest, best);
    }
    double together = 1e9;
    for (int r = 0; r < kRuns; ++r)
        together = std::min(together, publish(scrollPlan(devices), dir.path(), arrivals, {0, 1, 2}));
    std::printf("  three at once  %7.3f s   ratio to the slowest alone %.3f\n", together, together / slowest);
    benchgoals::print("one 2000-character scroll to three lines at 9600: all three / the slowest line alone",
                      "<= 1.100", benchgoals::ratio(together / slowest) + " (min of " + std::to_string(kRuns) + ")",
                      together / slowest <= 1.1);
}

void benchHistory()
{
    QTemporaryDir dir;
    History history(dir.filePath("history"));
    const qint64 start = QDateTime(QDate(2026, 1, 1), QTime(0, 0)).toMSecsSinceEpoch();
    constexpr int kRecords = 20000;
    const qint64 step = 365LL * 24 * 3600 * 1000 / kRecords;
    auto t = Clock::now();
    for (int i = 0; i < kRecords; ++i) {
        HistoryRecord r;
        r.time = start + i * step;
        r.source = "plan";
        r.item = QStringLiteral("今日影片 %1").arg(i % 40);
        r.line = "一号厅总线";
        r.target = "group 大厅 (3,7)";
        r.bytes = 4100;
        r.result = "written";
        history.append(r);
    }
    std::printf("history: %d records appended in %.3f s\n", kRecords, seconds(t));
    t = Clock::now();
    const auto all = history.read();
    std::printf("history: all %lld read in %.3f s\n", static_cast<long long>(all.size()), seconds(t));
    t = Clock::now();
    const auto december = history.read(QDateTime(QDate(2026, 12, 1), QTime(0, 0)).toMSecsSinceEpoch());
    long long matching =
        std::count_if(december.begin(), december.end(), [](const HistoryRecord& r) { return r.item.endsWith(" 7"); });
    std::printf("history: since December %lld read, %lld of one item, in %.3f s\n",
                static_cast<long long>(december.size()), matching, seconds(t));
    // What the window's history view does: everything read, then its filter and the CSV export.
    t = Clock::now();
    HistoryFilter filter;
    filter.source = QStringLiteral("plan");
    filter.text = QStringLiteral("影片 7");
    const auto shown = FilterHistory(history.read(), filter);
    const QStringList csv = HistoryCsvLines(shown);
    const double viewSeconds = seconds(t);
    std::printf("history: the view's filter over all %d, %lld shown, CSV %lld lines, in %.3f s\n", kRecords,
                static_cast<long long>(shown.size()), static_cast<long long>(csv.size()), viewSeconds);
    benchgoals::print("a year of history (20 000 records): loaded and filtered", "< 1 s",
                      std::to_string(viewSeconds).substr(0, 5) + " s", viewSeconds < 1.0);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchHistory();
    benchLines();
    return 0;
}
