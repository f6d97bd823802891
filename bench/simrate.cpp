// How closely the simulator's byte-rate emulation follows a real line: a font
// block (header and 4096 bytes) is sent and acknowledged at several rates, and
// the time taken is set beside the time the bytes need at that rate. Several
// runs each; the minimum and the median are shown.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>

#include <QCoreApplication>

#include "link/seriallink.h"
#include "protocol/framebuilder.h"
#include "quietoperator.h"
#include "sim/simrunner.h"

namespace {

using protocol::Command;
using protocol::frameHeader;
using protocol::kAllMachines;

// Each rate is measured this many times; the table shows the minimum and the median of the runs
// that got an acknowledgement.
constexpr int kRuns = 5;
using Clock = std::chrono::steady_clock;

// ok stays false on every early return of runOnce, so a run that fails anywhere counts as failed.
struct Sample {
    double taken = 0;   // write start to the acknowledgement, seconds
    double arrival = 0; // write start to the machine taking the block
    bool ok = false;
};

// Builds a fresh simulator and link for each run, so no state is carried from one run to the next.
// The event handler overwrites taken on every event, so taken is the time of the last event seen
// before the reply was read; the mutex guards it because the handler may be called from outside
// this thread.
Sample runOnce(int baud)
{
    Sample s;
    SimRunner sim(std::make_unique<PtyIo>(baud), {{1, baud, 15}});
    sim.setRateEmulation(true);
    std::mutex mutex;
    Clock::time_point taken{};
    sim.setEventHandler([&](const SimLine::Event&) {
        std::lock_guard lock(mutex);
        taken = Clock::now();
    });
    if (!sim.start())
        return s;
    SerialLink link;
    QuietOperator op;
    link.setDevice(sim.device());
    link.setLineSettings(SerialLink::lineSettingsFor(baud));
    if (!link.openPort(op))
        return s;
    // The download start must be acknowledged with "55" within 1000 ms before the block is timed;
    // otherwise the run is failed.
    link.writeFrame(frameHeader(kAllMachines, Command::FontDownloadStart, {0x00}));
    if (link.readReply(1, 1000) != "55")
        return s;
    const QByteArray block = frameHeader(kAllMachines, Command::FontBlock, {0x00}) + QByteArray(4096, '\x11');
    const auto start = Clock::now();
    link.writeFrame(block);
    // 5500 ms leaves room for the slowest rate: at 9600 the block alone needs about 4.27 s on the
    // line.
    const QString reply = link.readReply(1, 5500);
    s.taken = std::chrono::duration<double>(Clock::now() - start).count();
    link.closePort();
    std::lock_guard lock(mutex);
    s.arrival = std::chrono::duration<double>(taken - start).count();
    s.ok = reply == "55";
    return s;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::printf("font block (4101 bytes) and its acknowledgement, %d runs; line = 4102 bytes x 10 bits / rate\n",
                kRuns);
    std::printf("%8s %9s | %8s %8s | %8s %8s | %s\n", "rate", "line s", "taken", "ratio", "arrival", "ratio",
                "(min / median)");
    bool allOk = true;
    for (int baud : {9600, 38400, 115200}) {
        // 4101 block bytes plus the one-byte reply, at 10 bits per byte; at 9600 that is 4102 × 10
        // / 9600 ≈ 4.273 s.
        const double line = (4101 + 1) * 10.0 / baud;
        std::vector<double> taken, arrival;
        for (int i = 0; i < kRuns; ++i) {
            const Sample s = runOnce(baud);
            // Failed runs are left out of the figures but still make the exit code 1.
            if (!s.ok) {
                allOk = false;
                continue;
            }
            taken.push_back(s.taken / line);
            // Arrival is set beside the block alone, without the reply byte: at 9600, 4.273 −
            // 0.001 ≈ 4.272 s.
            arrival.push_back(s.arrival / (line - 10.0 / baud));
        }
        if (taken.empty()) {
            std::printf("%8d  no acknowledgement\n", baud);
            continue;
        }
        std::printf("%8d %9.3f | %8.4f %8.4f | %8.4f %8.4f |%s\n", baud, line,
                    *std::min_element(taken.begin(), taken.end()), median(taken),
                    *std::min_element(arrival.begin(), arrival.end()), median(arrival),
                    int(taken.size()) < kRuns ? "  (some runs without acknowledgement)" : "");
    }
    std::printf("goal: taken / line <= 1.01. The block is written after a 2 ms pause, which is part of taken.\n");
    return allOk ? 0 : 1;
}
