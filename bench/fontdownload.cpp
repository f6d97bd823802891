// The whole font library download (start and 51 blocks on one port) against a
// simulated machine that lets bytes take their line time, beside the time the
// line and the prescribed waits need; the same through ser2net in RFC 2217
// mode with the processor time it costs; then the processor share of the
// waits for the machine's answers.
//
//     bench_fontdownload [--runs N] [--slow-runs N] [--parts local,rfc2217,waits] [RATE...]
//
// RATE defaults to 115200 and 9600. A download at 9600 takes almost four
// minutes, so the rates below 115200 run --slow-runs times (default 1), the
// others --runs times (default 5). "done" is the later of the operation's
// return and the machine taking the last byte (timed where the simulator
// hands the frame on).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "benchsupport.h"
#include "goals.h"
#include "link/seriallink.h"
#include "link/timing.h"
#include "maintenance/fontlibrary.h"
#include "quietoperator.h"
#include "sim/simrunner.h"

namespace {

using Clock = std::chrono::steady_clock;

double cpuSeconds(clockid_t which)
{
    timespec ts{};
    clock_gettime(which, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// The prescribed schedule of the download: the program's pauses and waits,
// with the line carrying each piece at ten bits a byte while the program
// goes on pausing. Seconds.
double floorSeconds(int baud)
{
    const double pause = timing::kFramePauseMs / 1000.0;
    auto bytes = [baud](qsizetype n) { return n * 10.0 / baud; };
    double t = timing::kOpenSettleMs / 1000.0;
    double lineFree = 0;
    auto write = [&](qsizetype n) {
        t += pause;
        for (qsizetype done = 0; done < n; done += timing::kFramePieceBytes) {
            const qsizetype piece = std::min<qsizetype>(timing::kFramePieceBytes, n - done);
            lineFree = std::max(lineFree, t) + bytes(piece);
            if (done + piece < n)
                t += pause;
        }
        t += pause;
    };
    auto drain = [&] { t = std::max(t, lineFree); };
    auto answer = [&] { t = std::max(t, lineFree + bytes(1)); };
    write(5); // 90 00
    answer();
    for (int k = 0; k < fontlib::kBlockCount; ++k) {
        write(5);
        drain();
        write(fontlib::kBlockBytes);
        drain();
        answer();
        t += fontlib::kBlockGapMs / 1000.0;
    }
    drain();
    return t + (timing::kCloseLeadMs + timing::kCloseSettleMs) / 1000.0;
}

struct Run {
    bool ok = false;
    double done = 0;       // s, start to the later of return and last byte taken
    double threadCpu = 0;  // s, the thread that ran the operation
    double processCpu = 0; // s, the whole process (the simulator's thread too)
};

struct Setup {
    int baud = 115200;
    bool rate = true;
    int readyMs = 0;
    int blockMs = 0;
    bool viaServer = false;
};

template <class F> Run measured(const Setup& s, const QString& dir, F operation)
{
    SimRunner sim(std::make_unique<PtyIo>(s.baud), {{1, s.baud, 15}});
    sim.setRateEmulation(s.rate);
    sim.withLine([&](SimLine& line) {
        for (Machine& m : line.machines())
            m.setFontDelays(s.readyMs, s.blockMs);
        return 0;
    });
    std::mutex mutex;
    Clock::time_point lastTaken{};
    int frames = 0;
    sim.setEventHandler([&](const SimLine::Event& e) {
        std::lock_guard lock(mutex);
        lastTaken = std::max(lastTaken, e.takenAt);
        ++frames;
    });
    Run run;
    if (!sim.start())
        return run;
    QProcess server;
    QString device = sim.device();
    if (s.viaServer) {
        device = startSer2net(server, dir, sim.device(), s.baud);
        if (device.isEmpty())
            return run;
    }
    SerialLink link;
    QuietOperator op;
    link.setDevice(device);
    link.setLineSettings(SerialLink::lineSettingsFor(s.baud));
    const FontDownloadInput in{QByteArray(fontlib::kImageBytes, '\x3C'), MakeCancelFlag()};
    const Clock::time_point start = Clock::now();
    const double thread0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const double process0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const FontDownloadResult result = operation(link, op, in);
    const Clock::time_point returned = Clock::now();
    run.threadCpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - thread0;
    run.processCpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process0;
    // The machine may still be taking what the line holds.
    for (int i = 0; i < 100 && !s.viaServer; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!sim.withLine([](SimLine& l) { return l.hasPartialFrame(); }))
            break;
    }
    if (s.viaServer) {
        server.terminate();
        server.waitForFinished(5000);
    }
    sim.stop();
    std::lock_guard lock(mutex);
    run.done = seconds(std::max(returned, lastTaken) - start);
    run.ok =
        result.outcome == FontDownloadResult::Outcome::Done || result.outcome == FontDownloadResult::Outcome::Ready;
    return run;
}

std::string minMedian(const QList<double>& v)
{
    return benchgoals::ratio(minimum(v)) + " / " + benchgoals::ratio(median(v));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    int runs = 5;
    int slowRuns = 1;
    QList<int> rates;
    QStringList parts{"local", "rfc2217", "waits"};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--parts") == 0 && i + 1 < argc) {
            parts = QString::fromLatin1(argv[++i]).split(u',');
            continue;
        }
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--slow-runs") == 0 && i + 1 < argc)
            slowRuns = std::max(1, std::atoi(argv[++i]));
        else
            rates << std::atoi(argv[i]);
    }
    if (rates.isEmpty())
        rates = {115200, 9600};
    bool allOk = true;

    std::printf("font library download, done / (line + prescribed waits); min / median\n");
    std::printf("%8s %5s %10s %10s %10s %12s %10s\n", "rate", "runs", "floor s", "done s min", "median", "ratio",
                "cpu/wall");
    for (int baud : parts.contains("local") ? rates : QList<int>()) {
        const int n = baud < 115200 ? slowRuns : runs;
        const double floor = floorSeconds(baud);
        QList<double> done, ratio, cpu;
        for (int i = 0; i < n; ++i) {
            const Run r = measured({baud}, dir.path(), DownloadFontLibrary);
            if (!r.ok)
                continue;
            done << r.done;
            ratio << r.done / floor;
            cpu << r.threadCpu / r.done;
        }
        if (done.isEmpty()) {
            std::printf("%8d failed: the download did not complete\n", baud);
            allOk = false;
            continue;
        }
        std::printf("%8d %5d %10.3f %10.3f %10.3f %12s %10.4f\n", baud, int(done.size()), floor, minimum(done),
                    median(done), minMedian(ratio).c_str(), median(cpu));
        const double goal = 1.02;
        char goalText[64];
        std::snprintf(goalText, sizeof goalText, "<= %.2f", goal);
        char measure[96];
        std::snprintf(measure, sizeof measure, "font library at %d: done / (line + prescribed waits)", baud);
        benchgoals::print(measure, goalText,
                          minMedian(ratio) + " (min / median of " + std::to_string(done.size()) + ")",
                          median(ratio) <= goal, "the median run is over the line's own time by more than the goal");
    }

    // Through a serial device server in RFC 2217 mode: the same download, and
    // the processor time the operation's thread spends on it.
    if (!parts.contains("rfc2217")) {
    } else if (ser2netPath().isEmpty()) {
        std::printf("\nrfc2217: ser2net is not installed (scripts/install-deps); skipped\n");
    } else {
        QList<double> ratio, cpu, processCpu;
        const double floor = floorSeconds(115200);
        for (int i = 0; i < runs; ++i) {
            Setup s;
            s.viaServer = true;
            const Run r = measured(s, dir.path(), DownloadFontLibrary);
            if (!r.ok)
                continue;
            ratio << r.done / floor;
            cpu << r.threadCpu / r.done;
            processCpu << r.processCpu / r.done;
        }
        if (ratio.isEmpty()) {
            std::printf("\nrfc2217: failed: the download did not go through ser2net\n");
            allOk = false;
        } else {
            std::printf(
                "\nthrough ser2net (rfc2217) at 115200, %d runs: done / floor %s; cpu / wall of the\n"
                "operation's thread %.4f / %.4f, of the process with the simulator %.4f / %.4f (min / median)\n",
                int(ratio.size()), minMedian(ratio).c_str(), minimum(cpu), median(cpu), minimum(processCpu),
                median(processCpu));
            benchgoals::print("font library at 115200 over RFC 2217: done / (line + prescribed waits)", "<= 1.02",
                              minMedian(ratio), median(ratio) <= 1.02,
                              "the server passes what it takes on to its line a little late");
            benchgoals::print("font library at 115200 over RFC 2217: cpu / wall of the operation", "report",
                              benchgoals::ratio(minimum(cpu)) + " / " + benchgoals::ratio(median(cpu)), true);
        }
    }

    if (!parts.contains("waits"))
        return allOk ? 0 : 1;
    // Waiting for answers must sleep: a 10 s ready wait, then 51 acknowledgements
    // 200 ms each, without line-time emulation so that the waits dominate.
    Setup readySetup;
    readySetup.rate = false;
    readySetup.readyMs = 10000;
    const Run ready = measured(readySetup, dir.path(), StartFontDownload);
    Setup ackSetup;
    ackSetup.rate = false;
    ackSetup.blockMs = 200;
    const Run acks = measured(ackSetup, dir.path(), DownloadFontLibrary);
    std::printf("\n10 s ready wait:    done %.3f s, cpu/wall %.4f\n51 acks of 200 ms:  done %.3f s, cpu/wall %.4f\n",
                ready.done, ready.threadCpu / ready.done, acks.done, acks.threadCpu / acks.done);
    benchgoals::print("font download, 10 s wait for the ready byte: cpu / wall", "<= 0.02",
                      benchgoals::ratio(ready.threadCpu / ready.done),
                      ready.ok && ready.threadCpu / ready.done <= 0.02);
    benchgoals::print("font download, 51 acknowledgements of 200 ms: cpu / wall", "<= 0.02",
                      benchgoals::ratio(acks.threadCpu / acks.done), acks.ok && acks.threadCpu / acks.done <= 0.02);
    return allOk ? 0 : 1;
}
