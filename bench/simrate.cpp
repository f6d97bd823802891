// How closely the simulator's byte-rate emulation follows a real line: a font
// block (header and 4096 bytes) is sent and acknowledged at several rates, and
// the time taken is set beside the time the bytes need at that rate.
#include <chrono>
#include <cstdio>

#include <QCoreApplication>

#include "link/seriallink.h"
#include "protocol/framebuilder.h"
#include "quietoperator.h"
#include "sim/simrunner.h"

namespace {

using protocol::Command;
using protocol::frameHeader;
using protocol::kAllMachines;

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::printf("%8s %10s %10s %8s\n", "rate", "taken s", "line s", "ratio");
    for (int baud : {9600, 38400, 115200}) {
        SimRunner sim(std::make_unique<PtyIo>(), {{1, baud, 15}});
        sim.setRateEmulation(true);
        if (!sim.start())
            return 1;
        SerialLink link;
        QuietOperator op;
        link.setDevice(sim.device());
        link.setLineSettings(SerialLink::lineSettingsFor(baud));
        if (!link.openPort(op))
            return 1;
        link.writeFrame(frameHeader(kAllMachines, Command::FontDownloadStart, {0x00}));
        if (link.readReply(1, 1000) != "55")
            return 1;
        const QByteArray block = frameHeader(kAllMachines, Command::FontBlock, {0x00}) + QByteArray(4096, '\x11');
        const auto start = std::chrono::steady_clock::now();
        link.writeFrame(block);
        const QString reply = link.readReply(1, 5500);
        const double taken = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        link.closePort();
        const double line = (block.size() + 1) * 10.0 / baud;
        std::printf("%8d %10.3f %10.3f %8.2f%s\n", baud, taken, line, taken / line, reply == "55" ? "" : "  (no ack)");
    }
    return 0;
}
