// The whole font library download (start and 51 blocks on one port) against a
// simulated machine that lets bytes take their line time, with the wall time
// beside the time the line and the prescribed waits need; then the CPU share
// of the waits for the machine's answers.
//
//     bench_fontdownload [RATE...]     (default 115200; 9600 takes about 4 minutes)
#include <chrono>
#include <cstdio>
#include <ctime>

#include <QCoreApplication>

#include "link/seriallink.h"
#include "maintenance/fontlibrary.h"
#include "quietoperator.h"
#include "sim/simrunner.h"

namespace {

double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

double wallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Bytes on the line both ways: 90 00, 51 headers and blocks, 52 acknowledgements.
constexpr double kLineBytes = 5 + fontlib::kBlockCount * (5.0 + fontlib::kBlockBytes) + 52;
// Open 5 ms, 2 + 2 ms around 90 00, per block 2 + 2 + 2 + 20 ms, close 105 ms.
constexpr double kWaitsSeconds = (5 + 4 + fontlib::kBlockCount * 26 + 105) / 1000.0;

struct Run {
    FontDownloadResult result;
    double wall = 0;
    double cpu = 0;
};

template <class F> Run measured(int baud, bool rate, int readyMs, int blockMs, F operation)
{
    SimRunner sim(std::make_unique<PtyIo>(), {{1, baud, 15}});
    sim.setRateEmulation(rate);
    sim.withLine([&](SimLine& line) {
        for (Machine& m : line.machines())
            m.setFontDelays(readyMs, blockMs);
        return 0;
    });
    Run run;
    if (!sim.start())
        return run;
    SerialLink link;
    QuietOperator op;
    link.setDevice(sim.device());
    link.setLineSettings(SerialLink::lineSettingsFor(baud));
    const FontDownloadInput in{QByteArray(fontlib::kImageBytes, '\x3C'), MakeCancelFlag()};
    const double wall0 = wallSeconds();
    const double cpu0 = cpuSeconds();
    run.result = operation(link, op, in);
    run.cpu = cpuSeconds() - cpu0;
    run.wall = wallSeconds() - wall0;
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QList<int> rates;
    for (int i = 1; i < argc; ++i)
        rates << std::atoi(argv[i]);
    if (rates.isEmpty())
        rates << 115200;

    std::printf("%8s %10s %10s %10s %10s %8s\n", "rate", "wall s", "line s", "waits s", "expected", "ratio");
    for (int baud : rates) {
        const Run run = measured(baud, true, 0, 0, DownloadFontLibrary);
        const double line = kLineBytes * 10.0 / baud;
        const double expected = line + kWaitsSeconds;
        std::printf("%8d %10.3f %10.3f %10.3f %10.3f %8.3f%s  (goal <= 1.03)\n", baud, run.wall, line, kWaitsSeconds,
                    expected, run.wall / expected,
                    run.result.outcome == FontDownloadResult::Outcome::Done ? "" : "  (not done)");
    }

    // Waiting for answers must sleep: a 10 s ready wait, then 51 acknowledgements
    // 200 ms each, without line-time emulation so that the waits dominate.
    const Run ready = measured(115200, false, 10000, 0, StartFontDownload);
    std::printf("10 s ready wait:       wall %.3f s, cpu %.4f s, cpu/wall %.4f (goal <= 0.02)\n", ready.wall, ready.cpu,
                ready.cpu / ready.wall);
    const Run acks = measured(115200, false, 0, 200, DownloadFontLibrary);
    std::printf(
        "51 acks of 200 ms:     wall %.3f s, cpu %.4f s, cpu/wall %.4f (goal <= 0.02; includes the simulator)\n",
        acks.wall, acks.cpu, acks.cpu / acks.wall);
    return 0;
}
