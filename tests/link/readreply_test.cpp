#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "link/seriallink.h"
#include "support/recordingoperator.h"
#include "support/scriptedpeer.h"

namespace {

struct ReplyCase {
    const char* name;
    int expected;
    int timeoutMs;
    QList<ScriptedPeer::Send> sends;
    QString reply;
};

void PrintTo(const ReplyCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReadReplyTest : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(ReadReplyTest, GivesTextOrErr)
{
    const ReplyCase& c = GetParam();
    ScriptedPeer peer;
    peer.answer(QByteArray::fromHex("5A5B"), c.sends);
    SerialLink link;
    link.setDevice(peer.device());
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

} // namespace
