// Wall time and CPU of maintenance operations against the simulated machine
// with its line rate emulated: the parameter read-out with no machine
// answering, a factory reset that only changes the rate, and the rate change
// of the baud list both ways, in the program's core and as `captionctl baud`
// (run alternately). Each is set beside the time its line bytes and
// prescribed pauses take; "done" is the later of the return (or the
// process's exit) and the machine taking the last byte.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <thread>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include "link/baudrates.h"
#include "link/seriallink.h"
#include "link/timing.h"
#include "maintenance/deviceparams.h"
#include "maintenance/devicewrites.h"
#include "addressbook/devicescan.h"
#include "benchsupport.h"
#include "goals.h"
#include "quietoperator.h"
#include "settings/settingsfolder.h"
#include "sim/simrunner.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Says Yes to every question.
class YesOperator : public QuietOperator {
public:
    bool confirm(const QString&, const QString&, Icon, bool) override { return true; }
    void timedNotice(const QString&, int ms) override { timing::sleepMs(ms); }
};

double lineSeconds(int bytes, int rate)
{
    return bytes * 10.0 / rate;
}

struct Measure {
    double wall = 0;
    double cpu = 0;
};

template <class F> Measure measure(F f)
{
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = cpuSeconds();
    f();
    return {wall.nsecsElapsed() / 1e9, cpuSeconds() - cpu0};
}

void print(const char* what, const Measure& m, double mandated)
{
    std::printf("%-34s wall %.3f s, line+waits %.3f s, ratio %.4f (goal <= 1.03), cpu/wall %.4f (goal <= 0.02)\n", what,
                m.wall, mandated, m.wall / mandated, m.cpu / m.wall);
    benchgoals::print(std::string(what) + " wall / (line + prescribed waits)", "<= 1.03",
                      benchgoals::ratio(m.wall / mandated), m.wall / mandated <= 1.03);
    benchgoals::print(std::string(what) + " cpu / wall", "<= 0.02", benchgoals::ratio(m.cpu / m.wall),
                      m.cpu / m.wall <= 0.02);
}

// captionctl with args, output to /dev/null; true when it ran and exited 0.
bool runCaptionctl(const QStringList& args)
{
    std::vector<QByteArray> storage{QByteArray(CAPTIONCTL_PATH)};
    for (const QString& a : args)
        storage.push_back(a.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const bool spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return spawned && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The rate change's schedule: the frame (2 ms, six bytes on the line, 2 ms),
// then the close once the line has carried them (100 + 5 ms). Seconds.
double rateChangeFloor(int from)
{
    const double frameLine = lineSeconds(6, from);
    const double pause = timing::kFramePauseMs / 1000.0;
    return pause + std::max(pause, frameLine) + (timing::kCloseLeadMs + timing::kCloseSettleMs) / 1000.0;
}

// One rate change from `from` to `to`, in the core (viaCli false) or as
// captionctl; done in seconds, or a negative number when it failed.
double rateChangeOnce(int from, int to, bool viaCli, const QString& dirPath)
{
    SimRunner sim(std::make_unique<PtyIo>(from), {{1, from, 15}});
    sim.setRateEmulation(true);
    std::mutex mutex;
    Clock::time_point lastTaken{};
    int frames = 0;
    sim.setEventHandler([&](const SimLine::Event& e) {
        std::lock_guard lock(mutex);
        lastTaken = std::max(lastTaken, e.takenAt);
        ++frames;
    });
    if (!sim.start())
        return -1;
    QTemporaryDir dir(dirPath + "/rate-XXXXXX");
    SettingsFolder folder(dir.path());
    const int index = baudrates::indexOf(to);
    const Clock::time_point start = Clock::now();
    bool ok = false;
    if (viaCli) {
        ok = runCaptionctl({"--dir", dir.path(), "--port", sim.device(), "--baud", QString::number(from), "--yes",
                            "baud", QString::number(to)});
    } else {
        SerialLink link;
        QuietOperator op; // a notice is not waited for, as on the command line
        link.setDevice(sim.device());
        link.setLineSettings(SerialLink::lineSettingsFor(from));
        ok = ChangeBaudRate(link, op, folder, index);
    }
    const Clock::time_point returned = Clock::now();
    for (int i = 0; i < 50; ++i) {
        {
            std::lock_guard lock(mutex);
            if (frames > 0 && !sim.withLine([](SimLine& l) { return l.hasPartialFrame(); }))
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    sim.stop();
    std::lock_guard lock(mutex);
    if (!ok || frames != 1)
        return -1;
    return std::chrono::duration<double>(std::max(returned, lastTaken) - start).count();
}

// The scan's schedule: open, per probe 2 ms, the six bytes, 2 ms, then the
// answer once the line has carried the probe and the answer, or the silence
// from the end of the pause, then the pause after the probe; the close once
// the line is free. Seconds.
double scanFloor(int baud, int addresses, int answering)
{
    auto bytes = [baud](int n) { return n * 10.0 / baud; };
    const double pause = timing::kFramePauseMs / 1000.0;
    double t = timing::kOpenSettleMs / 1000.0;
    double lineFree = 0;
    for (int a = 1; a <= addresses; ++a) {
        t += pause;
        lineFree = std::max(lineFree, t) + bytes(6);
        t += pause;
        if (a <= answering) {
            lineFree += bytes(1);
            t = std::max(t, lineFree);
        } else {
            t += devicescan::kReplyTimeoutMs / 1000.0;
        }
        t += devicescan::kProbePauseMs / 1000.0;
    }
    return std::max(t, lineFree) + (timing::kCloseLeadMs + timing::kCloseSettleMs) / 1000.0;
}

// One scan of addresses 1..20 with machines 1..5 on the line; done / floor, or
// a negative number when the scan did not find exactly those five.
double scanOnce(int baud)
{
    QList<MachineSetup> machines;
    for (int a = 1; a <= 5; ++a)
        machines.append({quint8(a), baud, 15});
    SimRunner sim(std::make_unique<PtyIo>(baud), machines);
    sim.setRateEmulation(true);
    std::mutex mutex;
    Clock::time_point lastTaken{};
    sim.setEventHandler([&](const SimLine::Event& e) {
        std::lock_guard lock(mutex);
        lastTaken = std::max(lastTaken, e.takenAt);
    });
    if (!sim.start())
        return -1;
    QByteArray queue;
    for (int a = 1; a <= 20; ++a)
        queue.append(char(a));
    SerialLink link;
    QuietOperator op;
    link.setDevice(sim.device());
    link.setLineSettings(SerialLink::lineSettingsFor(baud));
    const Clock::time_point start = Clock::now();
    const auto result = ScanDevices(link, op, queue);
    const Clock::time_point returned = Clock::now();
    sim.stop();
    std::lock_guard lock(mutex);
    if (!result || result->connected.size() != 5)
        return -1;
    return std::chrono::duration<double>(std::max(returned, lastTaken) - start).count() / scanFloor(baud, 20, 5);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    SettingsFolder folder(dir.path());
    YesOperator op;
    bool ok = true;

    {
        // One machine that keeps silent: the read-out walks all eight rates.
        SimRunner sim(std::make_unique<PtyIo>(), {{1, 115200, 15}});
        sim.setRateEmulation(true);
        sim.withLine([](SimLine& line) {
            line.machine(1)->setFault(*ParseFault("no-answer@12"));
            return 0;
        });
        if (!sim.start())
            return 1;
        SerialLink link;
        link.setDevice(sim.device());
        ParametersProbe in;
        const Measure m = measure([&] { ReadDeviceParameters(link, op, folder, in); });
        double mandated = 0;
        for (int rate : baudrates::kRates)
            mandated +=
                lineSeconds(6, rate) + 2 * timing::kFramePauseMs / 1000.0 + deviceparams::kProbeReplyMs / 1000.0;
        mandated += (deviceparams::kNoAnswerPauseMs + timing::kCloseLeadMs + timing::kCloseSettleMs) / 1000.0;
        print("read-out, no machine answering:", m, mandated);
        ok = ok && m.wall / mandated <= 1.03 && m.cpu / m.wall <= 0.02;
    }
    {
        SimRunner sim(std::make_unique<PtyIo>(), {{1, 9600, 15}});
        sim.setRateEmulation(true);
        if (!sim.start())
            return 1;
        SerialLink link;
        link.setDevice(sim.device());
        const Measure m = measure([&] { FactoryReset(link, op, folder, {false, true, 5}); });
        double mandated = 0;
        const double closeMs = timing::kCloseLeadMs + timing::kCloseSettleMs;
        for (int rate : baudrates::kRates) {
            mandated += lineSeconds(6, rate) + (closeMs + timing::kOpenSettleMs + 2 * timing::kFramePauseMs +
                                                factoryreset::kAfterRateFrameMs) /
                                                   1000.0;
        }
        mandated += (factoryreset::kAfterAllRatesMs + closeMs + factoryreset::kBeforeDeleteMs + closeMs) / 1000.0;
        print("factory reset, rate only:", m, mandated);
        ok = ok && m.wall / mandated <= 1.03 && m.cpu / m.wall <= 0.02;
    }

    // The bus scan of 20 addresses where 15 keep silent, in the core.
    for (int baud : {9600, 115200}) {
        QList<double> ratios;
        for (int i = 0; i < 3; ++i) {
            const double r = scanOnce(baud);
            if (r > 0)
                ratios << r;
        }
        if (ratios.isEmpty()) {
            std::printf("scan at %d: failed\n", baud);
            ok = false;
            continue;
        }
        std::printf(
            "scan of 20 addresses, 15 silent, at %6d: floor %.3f s, done / floor %.4f / %.4f (min / median of %d)\n",
            baud, scanFloor(baud, 20, 5), minimum(ratios), median(ratios), int(ratios.size()));
        benchgoals::print("scan of 20 addresses, 15 silent, at " + std::to_string(baud) +
                              ": done / (line + prescribed waits)",
                          "<= 1.01", benchgoals::ratio(minimum(ratios)) + " / " + benchgoals::ratio(median(ratios)),
                          median(ratios) <= 1.01);
    }

    // The rate change of the baud list, both ways; the core and captionctl alternately.
    constexpr int kRuns = 5;
    for (const auto& [from, to] : {std::pair{9600, 115200}, std::pair{115200, 9600}}) {
        const double floor = rateChangeFloor(from);
        QList<double> core, cli;
        for (int i = 0; i < kRuns; ++i) {
            const double c = rateChangeOnce(from, to, false, dir.path());
            const double p = rateChangeOnce(from, to, true, dir.path());
            if (c > 0)
                core << c / floor;
            if (p > 0)
                cli << p / floor;
        }
        if (core.isEmpty() || cli.isEmpty()) {
            std::printf("rate change %d -> %d: failed\n", from, to);
            ok = false;
            continue;
        }
        std::printf("rate change %6d -> %-6d floor %.1f ms: core %.3f / %.3f, captionctl %.3f / %.3f (min / median of "
                    "%d)\n",
                    from, to, floor * 1000, minimum(core), median(core), minimum(cli), median(cli), kRuns);
        const std::string what = "rate change " + std::to_string(from) + " -> " + std::to_string(to);
        benchgoals::print(what + ", captionctl: done / (line + prescribed waits)", "<= 1.25",
                          benchgoals::ratio(minimum(cli)) + " / " + benchgoals::ratio(median(cli)), median(cli) <= 1.25,
                          "the process's start and exit, beyond the link's share");
        benchgoals::print(what + ", the operation in the core: done / (line + prescribed waits)", "<= 1.25",
                          benchgoals::ratio(minimum(core)) + " / " + benchgoals::ratio(median(core)),
                          median(core) <= 1.25);
    }
    return ok ? 0 : 1;
}
