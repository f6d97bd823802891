#include <gtest/gtest.h>

#include <future>

#include <QElapsedTimer>

#include "link/porterrors.h"
#include "link/seriallink.h"
#include "link/timing.h"
#include "support/fakeclock.h"
#include "support/memoryline.h"
#include "support/recordingoperator.h"
#include "support/scriptedpeer.h"

namespace {

struct ReplyCase {
    const char* name;
    int expected;
    int timeoutMs;
    QList<MemoryPeer::Send> sends;
    QString reply;
};

void PrintTo(const ReplyCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReadReplyTest : public ::testing::TestWithParam<ReplyCase> {};

// The rules of a reply need no real line: the answers come from memory.
TEST_P(ReadReplyTest, GivesTextOrErr)
{
    const ReplyCase& c = GetParam();
    MemoryPeer peer;
    peer.answer(QByteArray::fromHex("5A5B"), c.sends);
    SerialLink link;
    link.setLineMaker(peer.maker());
    RecordingOperator op;
    ASSERT_TRUE(link.openPort(op));
    ASSERT_TRUE(link.writeFrame(QByteArray::fromHex("5A5BFF120000")));
    EXPECT_EQ(link.readReply(c.expected, c.timeoutMs), c.reply);
    link.closePort();
    EXPECT_TRUE(op.messages().isEmpty());
}

QList<ScriptedPeer::Send> slowStream(int count, int gapMs)
{
    QList<ScriptedPeer::Send> sends;
    for (int i = 0; i < count; ++i)
        sends.append({gapMs, QByteArray(64, char(i))});
    return sends;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadReplyTest,
    ::testing::Values(ReplyCase{"ack07", 1, 301, {{5, "\x07"}}, "07"}, ReplyCase{"ackA5", 1, 301, {{5, "\xA5"}}, "A5"},
                      ReplyCase{"shortReply", 3, 300, {{5, "\x01\x02"}}, "Err"},
                      ReplyCase{"twoWhereOneExpected", 1, 300, {{0, QByteArray("\x55\x55", 2)}}, "Err"},
                      ReplyCase{"silence", 1, 200, {}, "Err"},
                      ReplyCase{"lowDigits", 2, 300, {{5, QByteArray("\x00\x0F", 2)}}, "000F"}),
    [](const auto& info) { return std::string(info.param.name); });

// On a clock that moves only by the waits: a read ends the moment its
// silence has lasted as long as asked (plus how late the last wake-up was),
// not a whole millisecond or more after; an answer that comes within the
// silence, up to its very end, is heard.
struct SilenceEdge {
    const char* name;
    int answerAfterMs; // after the frame's bytes (the read begins 2 ms after them); -1: none
    std::chrono::microseconds lateBy;
    QString reply;
};

void PrintTo(const SilenceEdge& c, std::ostream* os)
{
    *os << c.name;
}

class SilenceEdgeTest : public ::testing::TestWithParam<SilenceEdge> {};

TEST_P(SilenceEdgeTest, EndsWhenTheSilenceIsOver)
{
    using namespace std::chrono;
    const SilenceEdge& c = GetParam();
    FakeClock clock(c.lateBy);
    MemoryPeer peer;
    if (c.answerAfterMs >= 0)
        peer.answer(QByteArray::fromHex("5A5B"), {{c.answerAfterMs, "\x07"}});
    SerialLink link;
    link.setLineMaker(peer.maker());
    RecordingOperator op;
    ASSERT_TRUE(link.openPort(op));
    ASSERT_TRUE(link.writeFrame(QByteArray::fromHex("5A5BFF120000")));
    const auto begun = clock.elapsed();
    EXPECT_EQ(link.readReply(1, 301), c.reply);
    const auto took = clock.elapsed() - begun;
    if (c.reply == "Err")
        EXPECT_EQ(duration_cast<microseconds>(took), milliseconds(301) + c.lateBy);
    else
        EXPECT_LE(took, milliseconds(301) + c.lateBy);
    link.closePort();
}

INSTANTIATE_TEST_SUITE_P(Clock, SilenceEdgeTest,
                         ::testing::Values(SilenceEdge{"answerAtTheLastMoment", 2 + 301, {}, "07"},
                                           SilenceEdge{"answerJustTooLate", 2 + 302, {}, "Err"},
                                           SilenceEdge{"silenceOnATimelyClock", -1, {}, "Err"},
                                           SilenceEdge{"silenceOnALateClock", -1, std::chrono::microseconds(400),
                                                       "Err"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReadReply, ErrComesAfterSilenceCountedFromLastByte)
{
    ScriptedPeer peer;
    peer.answer(QByteArray::fromHex("5A5B"), {{10, "\x01"}, {300, "\x02"}});
    SerialLink link;
    link.setDevice(peer.device());
    RecordingOperator op;
    ASSERT_TRUE(link.openPort(op));
    link.writeFrame(QByteArray::fromHex("5A5BFF120000"));
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(link.readReply(3, 500), "Err");
    // second byte at ~310 ms, then 500 ms of silence
    EXPECT_GE(t.elapsed(), 790);
    // The receive queue is empty afterwards: a late byte does not leak into the next read.
    peer.sendNow("\x09");
    EXPECT_EQ(link.readReply(1, 300), "09");
    link.closePort();
}

TEST(ReadReply, LongReplyWithShortGapsCompletes)
{
    ScriptedPeer peer;
    peer.answer(QByteArray::fromHex("5A5B"), slowStream(16, 120)); // 1024 bytes over ~2 s
    SerialLink link;
    link.setDevice(peer.device());
    RecordingOperator op;
    ASSERT_TRUE(link.openPort(op));
    link.writeFrame(QByteArray::fromHex("5A5B0190"));
    const QString text = link.readReply(1024, 250);
    ASSERT_EQ(text.size(), 2048);
    EXPECT_TRUE(text.startsWith("0000"));
    EXPECT_TRUE(text.endsWith("0F0F"));
    link.closePort();
}

// A two-part answer (a 3-byte header, then its body) is taken apart the same
// way whatever pieces the line delivers it in: here in every one of its cuts.
TEST(ReadReply, TwoPartAnswerIsTheSameInEveryCutIntoPieces)
{
    const QByteArray answer = QByteArray::fromHex("000203A1B2C3D4");
    const int cuts = 1 << (answer.size() - 1); // each gap between two bytes cut or not
    ScriptedPeer peer;
    peer.setRule([&answer](const QByteArray& received) {
        QList<ScriptedPeer::Send> sends;
        // The frame ends with the number of the cut to use.
        if (received.size() < 6 || !received.mid(received.size() - 6, 4).startsWith(QByteArray::fromHex("5A5B01")))
            return sends;
        const int cut = quint8(received.at(received.size() - 2)) * 256 + quint8(received.at(received.size() - 1));
        QByteArray piece(1, answer.at(0));
        for (int i = 1; i < answer.size(); ++i) {
            if (cut & (1 << (i - 1))) {
                sends.append({3, piece});
                piece.clear();
            }
            piece.append(answer.at(i));
        }
        sends.append({3, piece});
        return sends;
    });
    SerialLink link;
    link.setDevice(peer.device());
    RecordingOperator op;
    ASSERT_TRUE(link.openPort(op));
    for (int cut = 0; cut < cuts; ++cut) {
        SCOPED_TRACE(cut);
        ASSERT_TRUE(link.writeFrame(QByteArray::fromHex("5A5B0184") + char(cut >> 8) + char(cut & 0xFF)));
        EXPECT_EQ(link.readReplyPart(3, 500).toHex(), "000203");
        EXPECT_EQ(link.readReplyBytes(4, 500).toHex(), "a1b2c3d4");
    }
    link.closePort();
    EXPECT_TRUE(op.messages().isEmpty()) << op.messageTexts().join('\n').toStdString();
}

// A line that drips or floods ends every reply wait: after the longest time
// an answer of n bytes can take, the read gives up, says the line sends
// unexpected data, and keeps no more of it than it can use.
struct StreamCase {
    const char* name;
    int expected;
    bool firstPart; // after a header read by readReplyPart
    QByteArray piece;
    int gapMs;
};

void PrintTo(const StreamCase& c, std::ostream* os)
{
    *os << c.name;
}

class EndlessLineTest : public ::testing::TestWithParam<StreamCase> {
protected:
    // The allowance shrinks to 150 ms; the silences stay longer than the gaps.
    void SetUp() override { timing::setScale(0.05); }
    void TearDown() override { timing::setScale(1.0); }
};

TEST_P(EndlessLineTest, EndsWithTheUnexpectedDataFailure)
{
    const StreamCase& c = GetParam();
    ScriptedPeer peer;
    // Some 30 s of it: the old wait lasted as long as the stream.
    peer.answer(QByteArray::fromHex("5A5B"), ScriptedPeer::stream(c.piece, 30000 / c.gapMs, c.gapMs));
    SerialLink link;
    link.setDevice(peer.device());
    qsizetype largestShown = 0;
    link.setMonitor([&largestShown](bool outgoing, const QByteArray& bytes) {
        if (!outgoing)
            largestShown = std::max(largestShown, bytes.size());
    });
    RecordingOperator op;
    ASSERT_TRUE(link.openPort(op));
    ASSERT_TRUE(link.writeFrame(QByteArray::fromHex("5A5B01840000")));
    // A silence of 10 s, 500 ms on this clock: the stream's gaps never reach it.
    // A header takes its 3 bytes from anything; the body after it cannot.
    if (c.firstPart) {
        EXPECT_EQ(link.readReplyPart(3, 10000).size(), 3);
    }
    auto read = std::async(std::launch::async, [&] { return link.readReplyBytes(c.expected, 10000); });
    ASSERT_EQ(read.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_TRUE(read.get().isEmpty());
    EXPECT_EQ(op.messageTexts(), QStringList{porterrors::textFor(porterrors::kUnexpectedData, "COM1")});
    EXPECT_FALSE(link.isOpen());
    // What came beyond what the read could use was dropped, not kept.
    EXPECT_LE(largestShown, c.expected + (c.firstPart ? SerialLink::kMaxReplyBytes : 1));
    link.closePort();
}

INSTANTIATE_TEST_SUITE_P(Lines, EndlessLineTest,
                         ::testing::Values(StreamCase{"drip", 4096, false, "\x01", 20},
                                           StreamCase{"floodOne", 1, false, QByteArray(512, '\x55'), 2},
                                           // Pieces that never add up to exactly 4096 at a look:
                                           // an exact count of flood bytes would pass for an answer.
                                           StreamCase{"floodLong", 4096, false, QByteArray(509, '\x55'), 2},
                                           StreamCase{"floodAfterHeader", 4096, true, QByteArray(512, '\x55'), 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// An answer is n bytes at the line's pace followed by silence. On a clock
// that moves only when the link waits, each read ends as it should, and
// within answerCeilingMs of starting, whatever came.
struct AnswerCase {
    const char* name;
    int expected;
    int timeoutMs;
    QList<MemoryPeer::Send> sends;
    QByteArray bytes; // the whole answer, or empty
    bool noise;
};

QList<MemoryPeer::Send> repeated(const QByteArray& piece, int count, int gapMs)
{
    QList<MemoryPeer::Send> sends;
    for (int i = 0; i < count; ++i)
        sends.append({gapMs, piece});
    return sends;
}

QList<MemoryPeer::Send> then(QList<MemoryPeer::Send> first, const QList<MemoryPeer::Send>& rest)
{
    first += rest;
    return first;
}

TEST(ReadAnswer, TellsAnAnswerFromNoise)
{
    const AnswerCase cases[] = {
        {"one byte, then silence", 1, 300, {{5, "\x0C"}}, "\x0C", false},
        {"eleven bytes, then silence", 11, 250, {{5, "0123456789A"}}, "0123456789A", false},
        {"one byte where one is asked, then a drip", 1, 300, repeated("\x0C", 100, 50), {}, true},
        {"eleven bytes of a drip that goes on", 11, 250, repeated("\x33", 100, 50), {}, true},
        {"the answer, then one more byte and silence", 1, 300, {{5, "\x0C"}, {100, "\x0D"}}, {}, false},
        {"two at once where one is asked", 1, 300, {{5, QByteArray("\x0C\x0D", 2)}}, {}, false},
        {"a flood", 4096, 250, repeated(QByteArray(256, '\x55'), 1000, 20), {}, true},
        {"a drip too slow for 4096 bytes", 4096, 250, repeated("\x01", 5000, 50), {}, true},
        {"a short answer", 3, 500, {{5, "\x01\x02"}}, {}, false},
        {"the answer in pieces with pauses", 6, 500, then({{5, "\x01\x02"}}, {{400, "\x03\x04"}, {400, "\x05\x06"}}),
         QByteArray::fromHex("010203040506"), false},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryPeer peer;
        peer.answer(QByteArray::fromHex("5A5B"), c.sends);
        SerialLink link;
        link.setLineMaker(peer.maker());
        link.setLineSettings("1200,N,8,1");
        RecordingOperator op;
        FakeClock clock;
        ASSERT_TRUE(link.openPort(op));
        ASSERT_TRUE(link.writeFrame(QByteArray::fromHex("5A5BFF890000")));
        const auto start = clock.elapsed();
        const SerialLink::Answer a = link.readAnswer(c.expected, c.timeoutMs);
        EXPECT_LE(clock.elapsed() - start,
                  std::chrono::milliseconds(SerialLink::answerCeilingMs(c.expected, c.timeoutMs, 1200)));
        EXPECT_EQ(a.bytes, c.bytes);
        EXPECT_EQ(a.noise, c.noise);
        if (a.noise) {
            EXPECT_FALSE(a.received.isEmpty());
            EXPECT_LE(a.received.size(), c.expected + SerialLink::kShownNoiseBytes);
        }
        // Noise is the caller's to tell: the link says nothing of it.
        EXPECT_TRUE(op.messages().isEmpty()) << op.messageTexts().join('\n').toStdString();
        link.closePort();
    }
}

// A drip that keeps a long read alive only by its gaps being shorter than the
// silence ends once it falls behind the pace an answer keeps at the line's
// rate: at 1200 BPS one byte every 50 ms is six times slower than the line,
// so the read gives up after some 120 bytes (3 s of allowance, then 25 ms a
// byte), not after the 4096 bytes' ceiling of 105 s.
TEST(ReadReply, ADripEndsWhenItFallsBehindTheLine)
{
    MemoryPeer peer;
    peer.answer(QByteArray::fromHex("5A5B"), repeated("\x01", 5000, 50));
    SerialLink link;
    link.setLineMaker(peer.maker());
    link.setLineSettings("1200,N,8,1");
    qsizetype shown = 0;
    link.setMonitor([&shown](bool outgoing, const QByteArray& bytes) {
        if (!outgoing)
            shown += bytes.size();
    });
    RecordingOperator op;
    FakeClock clock;
    ASSERT_TRUE(link.openPort(op));
    ASSERT_TRUE(link.writeFrame(QByteArray::fromHex("5A5B011A003FE0001000")));
    EXPECT_TRUE(link.readReplyBytes(4096, 250).isEmpty());
    EXPECT_EQ(op.messageTexts(), QStringList{porterrors::textFor(porterrors::kUnexpectedData, "COM1")});
    EXPECT_GT(shown, 100);
    EXPECT_LT(shown, 130);
}

// A line that vanishes (the far end hangs up) ends the wait at once, with
// the port's failure, instead of waiting out a silence of a minute.
TEST(ReadReply, VanishedLineEndsTheWaitAtOnce)
{
    auto peer = std::make_unique<ScriptedPeer>();
    SerialLink link;
    link.setDevice(peer->device());
    RecordingOperator op;
    ASSERT_TRUE(link.openPort(op));
    ASSERT_TRUE(link.writeFrame(QByteArray::fromHex("5A5BFF9000")));
    ASSERT_TRUE(peer->waitForBytes(5, 10000));
    auto read = std::async(std::launch::async, [&] { return link.readReply(1, 58550); });
    peer.reset();
    ASSERT_EQ(read.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(read.get(), "Err");
    ASSERT_EQ(op.messages().size(), 1);
    // In Chinese, naming the port and saying that it went away.
    const QString text = op.messages().at(0).text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("串口COM1（"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("已经断开"))) << text.toStdString();
    link.closePort();
}

// The operator's stop ends a long wait soon, gives up the port without a
// failure message, and opens nothing more until the next action.
TEST(ReadReply, StopEndsTheWaitQuietly)
{
    ScriptedPeer peer;
    SerialLink link;
    link.setDevice(peer.device());
    RecordingOperator op;
    ASSERT_TRUE(link.openPort(op));
    ASSERT_TRUE(link.writeFrame(QByteArray::fromHex("5A5BFF9000")));
    auto read = std::async(std::launch::async, [&] { return link.readReply(1, 58550); });
    ASSERT_TRUE(peer.waitForBytes(5, 10000));
    link.requestStop();
    ASSERT_EQ(read.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(read.get(), "Err");
    EXPECT_FALSE(link.isOpen());
    EXPECT_FALSE(link.writeFrame(QByteArray::fromHex("5A5BFF9000")));
    EXPECT_FALSE(link.openPort(op));
    link.closePort();
    EXPECT_TRUE(op.messages().isEmpty()) << op.messageTexts().join('\n').toStdString();

    link.clearStop();
    ASSERT_TRUE(link.openPort(op));
    peer.answer(QByteArray::fromHex("5A5BFF12"), {{5, "\x07"}});
    ASSERT_TRUE(link.writeFrame(QByteArray::fromHex("5A5BFF120000")));
    EXPECT_EQ(link.readReply(1, 300), "07");
    link.closePort();
}

} // namespace
