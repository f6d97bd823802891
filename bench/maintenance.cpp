// Wall time and CPU of the two long maintenance operations against the
// simulated machine with its line rate emulated: the parameter read-out with
// no machine answering, and a factory reset that only changes the rate.
// Each is set beside the time its line bytes and prescribed pauses take.
#include <cstdio>
#include <ctime>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include "link/baudrates.h"
#include "link/seriallink.h"
#include "link/timing.h"
#include "maintenance/deviceparams.h"
#include "maintenance/devicewrites.h"
#include "quietoperator.h"
#include "settings/settingsfolder.h"
#include "sim/simrunner.h"

namespace {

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
    return ok ? 0 : 1;
}
