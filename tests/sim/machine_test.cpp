/*
 * Drives a SimLine of two simulated machines directly, with no port between. Each receive call
 * hands it bytes, a line speed and a time in ms. It returns one event per decoded item, naming the
 * machines that heard it and their reply. The reply bytes are then taken with takeDue or scheduled
 * later, as nextDueMs reports, and timed effects fall due through tick. The tests cover addressing
 * and speed, reply lengths, state changes made by frames, faults, and junk or truncated input.
 */
#include <gtest/gtest.h>

#include "sim/simline.h"

namespace {

// Spaces only group the bytes for reading; they are removed before decoding.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Two machines on one bus: 3 at 115200 with version 15, 7 at 9600 with version 20.
SimLine twoMachines()
{
    return SimLine({{3, 115200, 15}, {7, 9600, 20}});
}

// One frame sent at one speed: heardBy lists the machines that accepted it, and reply is what they
// answered.
struct Exchange {
    const char* name;
    const char* frame;
    int speed;
    QList<quint8> heardBy;
    QByteArray reply;
};

class AnswerTest : public ::testing::TestWithParam<Exchange> {};

TEST_P(AnswerTest, AnswersOnlyAtItsSpeedAndAddress)
{
    const Exchange& x = GetParam();
    // Each case starts from a fresh line, so no earlier frame changes the state.
    SimLine line = twoMachines();
    const auto events = line.receive(hex(x.frame), x.speed, 0);
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].heardBy, x.heardBy);
    EXPECT_EQ(events[0].reply.toHex(), x.reply.toHex());
    // The bytes go out in full once their time has come.
    EXPECT_EQ(line.takeDue(1000).toHex(), x.reply.toHex());
}

// The broadcast version read shows the speed filter: at 115200 only machine 3 hears it and answers
// 0F, its version 15; at 9600 only machine 7 hears it and answers 14, its version 20.
INSTANTIATE_TEST_SUITE_P(Machines, AnswerTest,
                         ::testing::Values(Exchange{"ReadAddressOwn", "5A5B03120000", 115200, {3}, hex("03")},
                                           Exchange{"ReadAddressWrongSpeed", "5A5B03120000", 9600, {}, {}},
                                           Exchange{"ReadAddressOtherSpeed", "5A5B07120000", 9600, {7}, hex("07")},
                                           Exchange{"ReadAddressNobodyThere", "5A5B05120000", 115200, {}, {}},
                                           Exchange{"ReadVersionBroadcastFast", "5A5BFF100102", 115200, {3}, hex("0F")},
                                           Exchange{"ReadVersionBroadcastSlow", "5A5BFF100102", 9600, {7}, hex("14")},
                                           Exchange{"QueueWithoutIt", "5A5BFF190002 0507", 115200, {}, {}},
                                           Exchange{"QueueNamingIt", "5A5BFF190002 0503", 115200, {3}, {}},
                                           Exchange{"FontDownloadReady", "5A5BFF9000", 115200, {3}, hex("55")},
                                           Exchange{"NoStaticCaption", "5A5B03905509", 115200, {3}, hex("00000000")},
                                           Exchange{"Diagnostic4", "5A5B038904", 115200, {3}, hex("07")},
                                           Exchange{"CaptionSwitchHasNoReply", "5A5B03190000", 115200, {3}, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Machine, ReplyLengthsOfTheReads)
{
    struct Case {
        const char* frame;
        qsizetype length;
    };
    // The status read 84 with no scrolling text gives the 3-byte header plus the 39-byte block, 42
    // bytes; read 05 of 89 is heard but gives no bytes.
    const Case cases[] = {{"5A5B038900", 11},     {"5A5B038901", 6}, {"5A5B038902", 4096},
                          {"5A5B038903", 4096},   {"5A5B038904", 1}, {"5A5B031A003FE0001000", 4096},
                          {"5A5B0384FE", 3 + 39}, {"5A5B038905", 0}};
    for (const Case& c : cases) {
        SimLine line = twoMachines();
        const auto events = line.receive(hex(c.frame), 115200, 0);
        ASSERT_EQ(events.size(), 1);
        EXPECT_EQ(events[0].reply.size(), c.length) << c.frame;
    }
}

TEST(Machine, SpeedChangeOn17AndAddressChangeOn11)
{
    SimLine line = twoMachines();
    line.receive(hex("5A5BFF177703"), 115200, 0); // machine 3 goes to 9600
    // Machine 3 now ignores its address at 115200 and answers it at 9600.
    EXPECT_EQ(line.receive(hex("5A5B03120000"), 115200, 0)[0].reply, QByteArray());
    EXPECT_EQ(line.receive(hex("5A5B03120000"), 9600, 0)[0].reply, hex("03"));
    // Both now listen at 9600: an address write to 255 reaches both.
    line.receive(hex("5A5BFF11000C"), 9600, 0);
    // Both machines now have address 12 and the same speed, so both answer and their replies come
    // back joined, 0C0C.
    EXPECT_EQ(line.receive(hex("5A5B0C120000"), 9600, 0)[0].reply, hex("0C0C"));
    // No machine keeps address 3 any more.
    EXPECT_EQ(line.receive(hex("5A5B03120000"), 9600, 0)[0].heardBy, QList<quint8>());
    // A rate index outside the list changes nothing.
    line.receive(hex("5A5BFF177709"), 9600, 0);
    EXPECT_EQ(line.machines()[0].baud(), 9600);
}

TEST(Machine, FontBlocksAreAcknowledgedAfterTheStart)
{
    SimLine line = twoMachines();
    // A block that comes without the announcement is refused.
    EXPECT_EQ(line.receive(hex("5A5BFF9100") + QByteArray(4096, '\0'), 115200, 0)[0].reply, hex("00"));
    // The start command 90 answers 55 and opens the download for the blocks that follow.
    EXPECT_EQ(line.receive(hex("5A5BFF9000"), 115200, 0)[0].reply, hex("55"));
    for (int k : {0, 1, 50}) {
        // Each block carries k after the command and in all 4096 of its bytes; three distinct k
        // give three stored blocks, and the one under 50 holds 50s.
        const QByteArray frame = hex("5A5BFF91") + QByteArray(1, char(k)) + QByteArray(4096, char(k));
        EXPECT_EQ(line.receive(frame, 115200, 0)[0].reply, hex("55")) << k;
    }
    EXPECT_EQ(line.machines()[0].state().fontBlocks.size(), 3u);
    EXPECT_EQ(line.machines()[0].state().fontBlocks.at(50), QByteArray(4096, char(50)));
}

TEST(Machine, StaticCaptionQueryGivesTextOrPicture)
{
    SimLine line = twoMachines();
    // Command 23 sets a static text caption; the query 90 with first parameter 55 then answers 01
    // followed by data that ends with the caption bytes.
    line.receive(hex("5A5B0323 00 01 05 03 0096 50 0005 00 0000 B0A1FFB0A2"), 115200, 0);
    const auto text = line.receive(hex("5A5B03905509"), 115200, 0);
    EXPECT_EQ(text[0].reply.toHex().toUpper(), "01200005B0A1FFB0A2");
    // Command 88 with 16 x 48 data bytes replaces the text with a picture, and the same query then
    // answers with a reply beginning 02.
    line.receive(hex("5A5B0388 10 0030 08 0096 50 01 00 00 0000") + QByteArray(16 * 48, '\x01'), 115200, 0);
    const auto picture = line.receive(hex("5A5B03905509"), 115200, 0);
    EXPECT_EQ(picture[0].reply.toHex().toUpper(), "02100030");
}

TEST(Machine, TwoPartRepliesComeWithAPauseBetween)
{
    SimLine line = twoMachines();
    // The status read arrives at 100 ms with empty text: 3 header bytes are due at once, and the
    // 39-byte block only after kSecondPartGapMs.
    line.receive(hex("5A5B0384FE"), 115200, 100);
    EXPECT_EQ(line.takeDue(100).size(), 3);
    EXPECT_EQ(line.nextDueMs(), 100 + Machine::kSecondPartGapMs);
    EXPECT_EQ(line.takeDue(100 + Machine::kSecondPartGapMs).size(), 39);
}

TEST(Machine, AutoCloseFallsDue)
{
    SimLine line = twoMachines();
    line.receive(hex("5A5B0322 00 00 000002 A1A1"), 115200, 0);
    line.receive(hex("5A5B0324 00 0002 01"), 115200, 1000);
    // The close set by the frame at 1000 ms falls due 2000 ms later: tick reports a change at 3000
    // and none at 2999.
    EXPECT_FALSE(line.tick(2999));
    EXPECT_TRUE(line.tick(3000));
    EXPECT_EQ(line.machines()[0].state().displayItems & 1, 0);
}

TEST(Machine, LogoDownloadRestartsToThePowerOnContent)
{
    SimLine line = twoMachines();
    // Command 80 stores the scrolling text B0A1 with font size 1; the 22 frame after it shows A1A1
    // instead.
    line.receive(hex("5A5B0380 00 01 0006 00 01 FE000002 B0A1"), 115200, 0);
    line.receive(hex("5A5B0322 00 00 000002 A1A1"), 115200, 0);
    // The logo download restarts the machine, which brings back the 80 content rather than A1A1.
    line.receive(hex("5A5B0388 01 0001 00 0000 50 00 00 00 0000 FF"), 115200, 0);
    const MachineState& s = line.machines()[0].state();
    EXPECT_EQ(s.scrollText, hex("B0A1"));
    EXPECT_EQ(s.scrollFontSize, 1);
    EXPECT_EQ(s.logo.widthBytes, 1);
    EXPECT_EQ(s.restarts, 1);
}

struct FaultCase {
    const char* name;
    Fault fault;
    QByteArray reply;
    qint64 dueMs;
};

TEST(Machine, FaultsChangeTheAnswer)
{
    // dueMs is what nextDueMs reports after the reply: 0 for an immediate answer, 400 for a late
    // one, -1 when nothing is pending.
    const FaultCase cases[] = {
        {"none", {}, hex("03"), 0},
        {"noAnswer", {Fault::Kind::NoAnswer, 0, {}, false}, {}, -1},
        {"wrongByte", {Fault::Kind::WrongByte, 0, {}, false}, hex("04"), 0},
        {"late", {Fault::Kind::Late, 400, {}, false}, hex("03"), 400},
        {"extra", {Fault::Kind::ExtraBytes, 0, hex("AA"), false}, hex("03AA"), 0},
    };
    for (const FaultCase& c : cases) {
        SimLine line = twoMachines();
        line.machine(3)->setFault(c.fault);
        const auto events = line.receive(hex("5A5B03120000"), 115200, 0);
        EXPECT_EQ(events[0].reply.toHex(), c.reply.toHex()) << c.name;
        EXPECT_EQ(line.nextDueMs(), c.dueMs) << c.name;
    }
    // A fault for once only touches the first reply.
    SimLine line = twoMachines();
    // With its last field true, the fault applies to one reply only.
    line.machine(3)->setFault({Fault::Kind::NoAnswer, 0, {}, true});
    EXPECT_TRUE(line.receive(hex("5A5B03120000"), 115200, 0)[0].reply.isEmpty());
    EXPECT_EQ(line.receive(hex("5A5B03120000"), 115200, 0)[0].reply, hex("03"));
}

TEST(Machine, JunkAndTruncatedFramesChangeNothing)
{
    SimLine line = twoMachines();
    // The leading 0102 is junk; the frame after it declares 8 bytes of text but carries 2, so it
    // stays pending.
    auto events = line.receive(hex("0102 5A5B0322 00 00 000008 A1A1"), 115200, 0);
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].item.kind, FrameDecoder::Item::Kind::Junk);
    // Silence until 300 ms ends the pending frame as truncated.
    events = line.idle(115200, 300);
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].item.kind, FrameDecoder::Item::Kind::Truncated);
    EXPECT_TRUE(line.machines()[0].state().scrollText.isEmpty());
    // Only whole frames are recorded in frames().
    EXPECT_TRUE(line.frames().isEmpty());
    // The next frame is taken whole.
    EXPECT_EQ(line.receive(hex("5A5B03120000"), 115200, 400)[0].reply, hex("03"));
}

} // namespace
