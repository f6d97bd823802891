// The line as the machines see it: every byte arrives whole, in order and at
// the rate it was written for, and an answer is never taken for another question.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <QTemporaryDir>

#include "addressbook/devicescan.h"
#include "link/seriallink.h"
#include "protocol/framebuilder.h"
#include "sim/simrunner.h"
#include "support/cliprocess.h"
#include "support/recordingoperator.h"

namespace {

class LineRate : public ::testing::Test {
protected:
    // lineBaud: the speed the pseudo-terminal was left at by its last user.
    void start(const QList<MachineSetup>& machines, int lineBaud, bool rate)
    {
        sim = std::make_unique<SimRunner>(std::make_unique<PtyIo>(lineBaud), machines);
        sim->setRateEmulation(rate);
        sim->setEventHandler([this](const SimLine::Event& e) {
            std::lock_guard lock(mutex);
            events.append(e);
        });
        ASSERT_TRUE(sim->start());
        link.setDevice(sim->device());
    }

    // Waits until the machines have seen `count` items (frames, junk, pieces).
    QList<SimLine::Event> waitForEvents(int count, int timeoutMs)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            {
                std::lock_guard lock(mutex);
                if (events.size() >= count || std::chrono::steady_clock::now() > until)
                    return events;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    std::unique_ptr<SimRunner> sim;
    SerialLink link;
    RecordingOperator op;
    std::mutex mutex;
    QList<SimLine::Event> events;
};

void expectTakenWhole(const QList<SimLine::Event>& events, qsizetype size)
{
    ASSERT_EQ(events.size(), 1);
    const SimLine::Event& e = events.first();
    EXPECT_EQ(e.item.kind, FrameDecoder::Item::Kind::Frame);
    EXPECT_EQ(e.item.bytes.size(), size);
    EXPECT_EQ(e.lineSpeed, 9600);
    EXPECT_EQ(e.heardBy, QList<quint8>{1});
}

// The line was left at 115200: closing must not put that speed back while the
// machine is still taking the frame at 9600.
TEST_F(LineRate, ScrollOfTwoThousandCharactersIsTakenWholeAt9600)
{
    start({{1, 9600, 15}}, 115200, true);
    QTemporaryDir dir;
    const CliResult r = runCaptionctl(
        {"--dir", dir.path(), "--port", sim->device(), "--baud", "9600", "scroll", QString(2000, QChar(u'字'))});
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.err);
    EXPECT_TRUE(r.err.contains("操作完成")) << qPrintable(r.err);
    expectTakenWhole(waitForEvents(1, 30000), 4009);
}

TEST_F(LineRate, ShortFrameClosedAtOnceIsTakenWholeAt9600)
{
    start({{1, 9600, 15}}, 115200, true);
    link.setLineSettings(SerialLink::lineSettingsFor(9600));
    const QByteArray text(121, 'A');
    const QByteArray frame = protocol::frameHeader(1, protocol::Command::ScrollText, {0, 0}) +
                             QByteArray::fromHex("10") + char(0) + char(text.size()) + text;
    ASSERT_EQ(frame.size(), 130);
    ASSERT_TRUE(link.openPort(op));
    ASSERT_TRUE(link.writeFrame(frame));
    link.closePort();
    expectTakenWhole(waitForEvents(1, 10000), 130);
}

// A reader that takes nothing for a second fills the system's send queue;
// the write waits for room instead of giving up.
TEST(FullSendQueue, LongFrameArrivesWholeAndInOrder)
{
    Pty far;
    SerialLink link;
    link.setDevice(far.slavePath());
    link.setLineSettings(SerialLink::lineSettingsFor(9600));
    QByteArray frame(200 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < frame.size(); ++i)
        frame[i] = char((i * 7) % 251);
    QByteArray received;
    std::atomic<bool> writerDone{false};
    std::thread reader([&] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        // Then a few bytes at a time, the way a slow line drains the queue.
        while (received.size() < frame.size()) {
            const QByteArray bytes = far.read(50, 32);
            if (bytes.isEmpty() && writerDone)
                break;
            received += bytes;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    RecordingOperator op;
    ASSERT_TRUE(link.openPort(op));
    const bool written = link.writeFrame(frame);
    link.closePort();
    writerDone = true;
    reader.join();
    EXPECT_TRUE(written);
    EXPECT_TRUE(op.messages().isEmpty());
    EXPECT_EQ(received.size(), frame.size());
    EXPECT_TRUE(received == frame);
}

// Machine 2 answers 400 ms late, after the reader gave up at 300 ms; that
// answer is still waiting when the next operation asks machine 9, which does not exist.
TEST_F(LineRate, LateAnswerIsNotTakenForTheNextOne)
{
    start({{1, 115200, 15}, {2, 115200, 15}}, 115200, false);
    sim->withLine([](SimLine& line) {
        for (Machine& m : line.machines())
            m.setFault({Fault::Kind::Late, 400, {}, false});
        return 0;
    });
    const QByteArray probe2 = ScanProbeFrame(2);
    const QByteArray probe9 = ScanProbeFrame(9);
    ASSERT_TRUE(link.openPort(op));
    ASSERT_TRUE(link.writeFrame(probe2));
    EXPECT_EQ(link.readReply(1, 300), "Err");
    link.closePort();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(link.openPort(op));
    ASSERT_TRUE(link.writeFrame(probe9));
    EXPECT_EQ(link.readReply(1, 300), "Err");
    link.closePort();
}

} // namespace
