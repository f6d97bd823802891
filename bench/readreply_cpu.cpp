// CPU time / wall time of a silent ReadReply: the wait must sleep, not spin.
#include <cstdio>
#include <ctime>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "link/seriallink.h"
#include "quietoperator.h"
#include "sim/pty.h"

namespace {
double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int silenceMs = argc > 1 ? std::atoi(argv[1]) : 3000;
    Pty pty;
    SerialLink link;
    link.setDevice(pty.slavePath());
    QuietOperator op;
    if (!link.openPort(op))
        return 1;
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = cpuSeconds();
    const QString reply = link.readReply(1, silenceMs);
    const double cpu = cpuSeconds() - cpu0;
    const double seconds = wall.nsecsElapsed() / 1e9;
    link.closePort();

    // Side by side: the same silence watched by polling the receive count
    // without sleeping, as a classic serial control loop would.
    const int pollMs = silenceMs / 3;
    QElapsedTimer pollWall;
    pollWall.start();
    const double pollCpu0 = cpuSeconds();
    volatile qint64 spins = 0;
    while (pollWall.elapsed() <= pollMs)
        spins = spins + 1;
    const double pollCpu = cpuSeconds() - pollCpu0;
    const double pollSeconds = pollWall.nsecsElapsed() / 1e9;

    std::printf("silent ReadReply(1, %d ms): reply %s, wall %.3f s, cpu %.4f s, cpu/wall %.4f (goal <= 0.02)\n",
                silenceMs, qPrintable(reply), seconds, cpu, cpu / seconds);
    std::printf("busy polling for %d ms:      cpu/wall %.4f\n", pollMs, pollCpu / pollSeconds);
    std::printf("ratio ReadReply / busy polling: %.4f\n", (cpu / seconds) / (pollCpu / pollSeconds));
    return cpu / seconds <= 0.02 ? 0 : 1;
}
