// CPU time / wall time of ReadReply: the wait must sleep, not spin. Two cases,
// several runs each (minimum and median shown): a silent line, and a
// 4096-byte reply arriving in pieces with gaps shorter than the silence limit.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "link/seriallink.h"
#include "quietoperator.h"
#include "sim/pty.h"

namespace {

constexpr int kRuns = 3;

double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

struct Sample {
    double wall = 0, cpu = 0;
    QString reply;
};

// One ReadReply(n, silenceMs) on a pseudo-terminal whose far end sends `pieces`
// of pieceBytes each, gapMs apart.
Sample readOnce(int n, int silenceMs, int pieces, int pieceBytes, int gapMs)
{
    Pty pty;
    SerialLink link;
    link.setDevice(pty.slavePath());
    QuietOperator op;
    Sample s;
    if (!link.openPort(op))
        return s;
    std::thread far([&] {
        for (int i = 0; i < pieces; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
            pty.write(QByteArray(pieceBytes, char(i)));
        }
    });
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = cpuSeconds();
    const QByteArray bytes = link.readReplyBytes(n, silenceMs);
    s.cpu = cpuSeconds() - cpu0; // the far end's thread sleeps nearly all the time
    s.wall = wall.nsecsElapsed() / 1e9;
    s.reply = bytes.isEmpty() ? QStringLiteral("Err") : QStringLiteral("%1 bytes").arg(bytes.size());
    far.join();
    link.closePort();
    return s;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

bool report(const char* what, int n, int silenceMs, int pieces, int pieceBytes, int gapMs)
{
    std::vector<double> ratios, walls;
    QString reply;
    for (int i = 0; i < kRuns; ++i) {
        const Sample s = readOnce(n, silenceMs, pieces, pieceBytes, gapMs);
        ratios.push_back(s.wall > 0 ? s.cpu / s.wall : 1.0);
        walls.push_back(s.wall);
        reply = s.reply;
    }
    const double worst = *std::max_element(ratios.begin(), ratios.end());
    std::printf("%-50s reply %-10s wall %6.3f s (median)  cpu/wall min %.4f median %.4f max %.4f\n", what,
                qPrintable(reply), median(walls), *std::min_element(ratios.begin(), ratios.end()), median(ratios),
                worst);
    return worst <= 0.02;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int silenceMs = argc > 1 ? std::atoi(argv[1]) : 3000;
    std::printf("ReadReply, %d runs each (goal: cpu/wall <= 0.02)\n", kRuns);
    bool ok =
        report(qPrintable(QStringLiteral("silent line, ReadReply(1, %1 ms)").arg(silenceMs)), 1, silenceMs, 0, 0, 0);
    ok = report("4096 bytes in 32 pieces 100 ms apart, (4096, 250)", 4096, 250, 32, 128, 100) && ok;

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
    std::printf("busy polling for %d ms for comparison: cpu/wall %.4f\n", pollMs,
                pollCpu / (pollWall.nsecsElapsed() / 1e9));
    return ok ? 0 : 1;
}
