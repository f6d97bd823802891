// CPU time / wall time of a silent ReadReply: the wait must sleep, not spin.
#include <cstdio>
#include <ctime>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "link/operator.h"
#include "link/seriallink.h"
#include "sim/pty.h"

namespace {
class QuietOperator : public Operator {
public:
    void message(const QString& text, const QString&, Icon) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
    bool confirm(const QString&, const QString&, Icon, bool) override { return false; }
    void busyNotice(const QString&) override {}
    void hideNotice() override {}
    void timedNotice(const QString&, int) override {}
    void beep() override {}
    void progress(int, int, const QString&) override {}
    void report(const QString&, const QString&) override {}
};

double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}
}  // namespace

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
    std::printf("silent ReadReply(1, %d ms): reply %s, wall %.3f s, cpu %.4f s, cpu/wall %.4f (goal <= 0.02)\n",
                silenceMs, qPrintable(reply), seconds, cpu, cpu / seconds);
    return cpu / seconds <= 0.02 ? 0 : 1;
}
