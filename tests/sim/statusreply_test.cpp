// The status reply read back the way the PC reads it: a 3-byte header, then
// the scrolling text and the 39-byte block, both through the real line.
#include <gtest/gtest.h>

#include "link/seriallink.h"
#include "sim/simrunner.h"
#include "support/recordingoperator.h"

namespace {

// Spaces in the frame texts only group fields; they are dropped before decoding.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// A reader of the status reply, field by field from the block's table.
struct StatusView {
    int textLength = 0, fontSize = 0;
    QByteArray text;
    int countCode = 0, scrollVpos = 0, brightness = 0, barEffect = 0, barTop = 0, barBottom = 0;
    int displayItems = 0, speed = 0, scrollOffset = 0, intermission = 0, powerOnTime = 0;
    int logoWidth = 0, logoHeight = 0, logoOffset = 0, logoVpos = 0, logoLook = 0;
    int staticWidth = 0, staticHeight = 0, staticOffset = 0, staticVpos = 0, staticLook = 0;
    int intermissionSwitch = 0;
};

StatusView readStatus(const QByteArray& header, const QByteArray& body)
{
    auto u8 = [](const QByteArray& b, int i) { return int(quint8(b.at(i))); };
    // Two-byte fields are high byte first: 01 2C reads as 300.
    auto u16 = [&](const QByteArray& b, int i) { return u8(b, i) * 256 + u8(b, i + 1); };
    StatusView v;
    v.textLength = u16(header, 0);
    v.fontSize = u8(header, 2);
    v.text = body.left(v.textLength);
    // The block starts right after textLength bytes of text, so its offsets do not depend on the
    // text.
    const QByteArray p = body.mid(v.textLength);
    v.countCode = u8(p, 0);
    v.scrollVpos = u16(p, 1);
    v.brightness = u8(p, 3);
    v.barEffect = u8(p, 4);
    v.barTop = u8(p, 5);
    v.barBottom = u8(p, 6);
    v.displayItems = u8(p, 7);
    v.speed = u8(p, 8);
    v.scrollOffset = u8(p, 9);
    v.intermission = u16(p, 13);
    v.powerOnTime = u16(p, 19);
    v.logoWidth = u8(p, 21) * 8;
    v.logoHeight = u16(p, 22);
    v.logoOffset = u8(p, 24);
    v.logoVpos = u16(p, 25);
    v.logoLook = u8(p, 27);
    v.staticWidth = u8(p, 28) * 8;
    v.staticHeight = u16(p, 29);
    v.staticOffset = u8(p, 31);
    v.staticVpos = u16(p, 32);
    v.staticLook = u8(p, 34);
    v.intermissionSwitch = u8(p, 38);
    return v;
}

class StatusReplyTest : public ::testing::Test {
protected:
    // Machine 12 at 115200; the port is opened once per test and closed in TearDown.
    void SetUp() override
    {
        runner = std::make_unique<SimRunner>(std::make_unique<PtyIo>(), QList<MachineSetup>{{12, 115200, 15}});
        ASSERT_TRUE(runner->start());
        link.setDevice(runner->device());
        ASSERT_TRUE(link.openPort(op));
    }
    void TearDown() override { link.closePort(); }

    void send(const QByteArray& frame)
    {
        ASSERT_TRUE(link.writeFrame(frame));
        // Waiting for the output to drain sends each frame in full before the next one is written.
        link.waitOutputDrained();
    }

    std::unique_ptr<SimRunner> runner;
    SerialLink link;
    RecordingOperator op;
};

TEST_F(StatusReplyTest, ReportsWhatTheMachineWasSent)
{
    // Logo first: its download restarts the machine.
    send(hex("5A5BFF88 02 0003 0A 0014 6D 00 00 00 0000") + QByteArray(6, '\xFF'));
    // 5 runs (code 6), position 300, brightness 1, cover bar 12, heights 3 and 4,
    // speed 9, offset 8 x 4, pause 45000 s.
    send(hex("5A5BFF2000 06 012C 01 0C 03 04 09 20 72 0F AFC8"));
    // The second 22 frame adds B0A3 to the text of the first, so the text reads back as 6 bytes.
    send(hex("5A5BFF220000 010004 B0A1B0A2"));
    send(hex("5A5BFF220001 000002 B0A3"));
    send(hex("5A5BFF13000800")); // cancel intermission
    send(hex("5A5BFF23 00 00 05 03 0096 50 0005 00 0000 B0A1B0A2FFB0A3"));
    // The reply is not wanted: the 100 ms read only gives the last frame time to arrive.
    link.readReply(1, 100); // lets the last frame arrive before the read

    send(hex("5A5B0C84FE"));
    // The header comes first; its first two bytes give the text length n, 6 here, so the rest is 6
    // + 39 = 45 bytes.
    const QByteArray header = link.readReplyBytes(3, 500);
    ASSERT_EQ(header.size(), 3);
    const int n = quint8(header.at(0)) * 256 + quint8(header.at(1));
    const QByteArray body = link.readReplyBytes(n + 39, 500);
    ASSERT_EQ(body.size(), n + 39);

    const StatusView v = readStatus(header, body);
    EXPECT_EQ(v.textLength, 6);
    EXPECT_EQ(v.fontSize, 1);
    EXPECT_EQ(v.text, hex("B0A1B0A2B0A3"));
    EXPECT_EQ(v.countCode, 6);
    EXPECT_EQ(v.scrollVpos, 300);
    EXPECT_EQ(v.brightness, 1);
    EXPECT_EQ(v.barEffect, 12);
    EXPECT_EQ(v.barTop, 3);
    EXPECT_EQ(v.barBottom, 4);
    EXPECT_EQ(v.displayItems, 3);
    EXPECT_EQ(v.speed, 9);
    EXPECT_EQ(v.scrollOffset, 32);
    // AFC8 in the 20 frame is 45000.
    EXPECT_EQ(v.intermission, 45000);
    EXPECT_EQ(v.intermissionSwitch, 0);
    EXPECT_EQ(v.powerOnTime, 0);
    // Width byte 02 times 8 gives 16 dots.
    EXPECT_EQ(v.logoWidth, 16);
    EXPECT_EQ(v.logoHeight, 3);
    EXPECT_EQ(v.logoOffset, 10);
    EXPECT_EQ(v.logoVpos, 20);
    EXPECT_EQ(v.logoLook, 0xED); // a look without its own brightness comes back with bit 7 set
    EXPECT_EQ(v.staticWidth, 2 * 48);
    EXPECT_EQ(v.staticHeight, 2 * 48 + 5);
    EXPECT_EQ(v.staticOffset, 3);
    EXPECT_EQ(v.staticVpos, 150);
    EXPECT_EQ(v.staticLook, 0x50);
}

TEST_F(StatusReplyTest, AnswersAtItsOwnSpeedOnly)
{
    // Nothing was sent yet, so the read times out with Err.
    EXPECT_EQ(link.readReply(1, 50), "Err");
    send(hex("5A5B0C120000"));
    EXPECT_EQ(link.readReply(1, 300), "0C");
    link.closePort();
    // The machine stays at 115200, so at 9600 neither its address nor a broadcast reaches it.
    link.setLineSettings(SerialLink::lineSettingsFor(9600));
    ASSERT_TRUE(link.openPort(op));
    send(hex("5A5B0C120000"));
    EXPECT_EQ(link.readReply(1, 300), "Err");
    send(hex("5A5BFF100102"));
    EXPECT_EQ(link.readReply(1, 300), "Err");
    // frames() counts each frame the line decoded, heard or not: the three sent.
    EXPECT_EQ(runner->withLine([](SimLine& l) { return l.frames().size(); }), 3);
}

TEST(SimBus, TwoAnswersAtOnceAreNoAnswer)
{
    SimRunner runner(std::make_unique<PtyIo>(), {{1, 115200, 15}, {2, 115200, 15}});
    ASSERT_TRUE(runner.start());
    SerialLink link;
    RecordingOperator op;
    link.setDevice(runner.device());
    ASSERT_TRUE(link.openPort(op));
    // Both machines answer the broadcast at the same speed, and the PC gets Err rather than a
    // reply.
    link.writeFrame(hex("5A5BFF120000"));
    EXPECT_EQ(link.readReply(1, 300), "Err");
    // Addressed to 2 alone, only one answer comes back.
    link.writeFrame(hex("5A5B02120000"));
    EXPECT_EQ(link.readReply(1, 300), "02");
    link.closePort();
}

} // namespace
