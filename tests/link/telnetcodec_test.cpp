#include <gtest/gtest.h>

#include "link/telnetcodec.h"

namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

TEST(TelnetCodec, RequestsEscapeTheirValues)
{
    const std::pair<QByteArray, const char*> cases[] = {
        {telnet::escape(hex("01ff02ffff")), "01ffff02ffffffff"},
        {telnet::setBaudRate(115200), "fffa2c010001c200fff0"},
        // A value byte of 0xFF travels doubled inside the sub-negotiation.
        {telnet::setBaudRate(0x0000FF00), "fffa2c010000ffff00fff0"},
        {telnet::setDataSize(8), "fffa2c0208fff0"},
        {telnet::setParity(telnet::kParityNone), "fffa2c0301fff0"},
        {telnet::setStopSize(telnet::kStopOne), "fffa2c0401fff0"},
        {telnet::setLineStateMask(telnet::kLineHoldingEmpty | telnet::kLineShiftEmpty), "fffa2c0a60fff0"},
    };
    for (const auto& [bytes, expected] : cases)
        EXPECT_EQ(bytes.toHex(), QByteArray(expected));
}

// Data, escaped 0xFF, an acknowledgement and a line-state notice in one stream,
// cut at every position: the decoder must give the same result.
TEST(TelnetCodec, StreamSplitAnywhereDecodesTheSame)
{
    const QByteArray stream = hex("5a5bff"
                                  "ff"                     // data 5A 5B FF
                                  "fffa2c650001c200fff0"   // baud acknowledged: 115200
                                  "01"                     // data
                                  "fffa2c6a02fff0"         // line state: overrun
                                  "fffa2c650000ffff00fff0" // baud 65280, value escaped
                                  "fffa2c6a60fff0"         // line state: transmitter empty
                                  "fff1"                   // NOP
                                  "ff");                   // data FF, second half below
    const QByteArray tail = hex("ff07");
    for (qsizetype cut = 0; cut <= stream.size(); ++cut) {
        telnet::Decoder d;
        d.feed(stream.left(cut));
        d.feed(stream.mid(cut));
        d.feed(tail);
        EXPECT_EQ(d.takeData().toHex(), QByteArray("5a5bff01ff07")) << cut;
        const auto acks = d.takeAcks();
        ASSERT_EQ(acks.size(), 2) << cut;
        EXPECT_EQ(acks[0].command, telnet::ComCommand::SetBaudRate);
        EXPECT_EQ(acks[0].value.toHex(), QByteArray("0001c200"));
        EXPECT_EQ(acks[1].value.toHex(), QByteArray("0000ff00"));
        // Each notice in its order: the transmitter's reports are told apart
        // from what the server said before.
        EXPECT_EQ(d.takeLineNotices().toHex(), QByteArray("0260")) << cut;
        EXPECT_TRUE(d.takeLineNotices().isEmpty());
        EXPECT_EQ(d.takeLineState(), telnet::kLineOverrun | telnet::kLineHoldingEmpty | telnet::kLineShiftEmpty);
        EXPECT_EQ(d.takeLineState(), 0);
        EXPECT_TRUE(d.takeReplies().isEmpty());
    }
}

TEST(TelnetCodec, NegotiationAnswersOnlyWhatChanges)
{
    struct Case {
        const char* server;
        const char* reply;
        std::optional<bool> comPort;
    };
    const Case cases[] = {
        // Agreements to what the greeting asked for need no answer.
        {"fffd00fffb00fffd2c", "", true},
        {"fffe2c", "fffc2c", false},
        // Options we do not speak are refused, once per request.
        {"fffd01fffb01", "fffc01fffe01", std::nullopt},
        // Suppress-go-ahead is accepted, and not answered a second time.
        {"fffb03fffb03fffd03", "fffd03fffb03", std::nullopt},
        // The server withdrawing binary mode is acknowledged.
        {"fffc00", "fffe00", std::nullopt},
    };
    for (const Case& c : cases) {
        telnet::Decoder d;
        EXPECT_EQ(d.greeting().toHex(), QByteArray("fffb00fffd00fffb2c"));
        d.feed(hex(c.server));
        EXPECT_EQ(d.takeReplies().toHex(), QByteArray(c.reply)) << c.server;
        EXPECT_EQ(d.comPortAccepted(), c.comPort) << c.server;
        EXPECT_TRUE(d.takeData().isEmpty());
    }
}

} // namespace
