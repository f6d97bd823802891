// The line as the machines see it: every byte arrives whole, in order and at
// the rate it was written for, and an answer is never taken for another question.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>

#include "addressbook/devicescan.h"
#include "link/seriallink.h"
#include "protocol/framebuilder.h"
#include "sim/simrunner.h"
#include "support/cliprocess.h"
#include "support/recordingoperator.h"

namespace {

// The machines' pseudo-terminal, counting the bytes they have answered.
class CountingPtyIo : public PtyIo {
public:
    using PtyIo::PtyIo;
    bool write(const QByteArray& bytes) override
    {
        const bool ok = PtyIo::write(bytes);
        {
            std::lock_guard lock(m_mutex);
            m_written += bytes.size();
        }
        m_changed.notify_all();
        return ok;
    }
    // Waits until the machines have answered count bytes in all.
    bool waitForWritten(qint64 count, int timeoutMs)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_written >= count; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    qint64 m_written = 0;
};

class LineRate : public ::testing::Test {
protected:
    // lineBaud: the speed the pseudo-terminal was left at by its last user.
    void start(const QList<MachineSetup>& machines, int lineBaud, bool rate)
    {
        auto counting = std::make_unique<CountingPtyIo>(lineBaud);
        io = counting.get();
        sim = std::make_unique<SimRunner>(std::move(counting), machines);
        sim->setRateEmulation(rate);
        sim->setEventHandler([this](const SimLine::Event& e) {
            {
                std::lock_guard lock(mutex);
                events.append(e);
            }
            arrived.notify_all();
        });
        ASSERT_TRUE(sim->start());
        link.setDevice(sim->device());
    }

    // Waits until the machines have seen `count` items (frames, junk, pieces).
    QList<SimLine::Event> waitForEvents(int count, int timeoutMs)
    {
        std::unique_lock lock(mutex);
        arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return events.size() >= count; });
        return events;
    }

    CountingPtyIo* io = nullptr; // owned by sim
    std::unique_ptr<SimRunner> sim;
    SerialLink link;
    RecordingOperator op;
    std::mutex mutex;
    std::condition_variable arrived;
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

// A reader that takes nothing until the system's send queue is full, then
// little at a time: the write waits for room instead of giving up.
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
    // A descriptor of the test's own on the program's side tells when the
    // queue is full: it is no longer writable.
    const int watch =
        ::open(QFile::encodeName(far.slavePath()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(watch, 0);
    std::atomic<bool> filled{false};
    std::thread reader([&] {
        // Nothing taken until the write has filled the queue ...
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!filled && std::chrono::steady_clock::now() < until) {
            pollfd p{watch, POLLOUT, 0};
            filled = ::poll(&p, 1, 0) == 0;
            if (!filled)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // ... then a few bytes at a time, the way a slow line drains the queue.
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
    ::close(watch);
    EXPECT_TRUE(filled) << "the queue never filled: the write was not made to wait";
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
    // The late answer is on the line before the next operation opens it.
    ASSERT_TRUE(io->waitForWritten(1, 30000)) << "machine 2 never answered";
    ASSERT_TRUE(link.openPort(op));
    ASSERT_TRUE(link.writeFrame(probe9));
    EXPECT_EQ(link.readReply(1, 300), "Err");
    link.closePort();
}

} // namespace
