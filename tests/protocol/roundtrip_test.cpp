/*
 * Builds each sender's writes from fixed inputs, feeds them one write at a time to a FrameDecoder,
 * and compares the single decoded frame with one RoundTrip row. Helpers split each builder's
 * result into writes in the order they go onto the line. Header bytes are checked by offset from
 * the first sync byte, as one byte or as a two-byte word, alongside address, command, queue and
 * payload.
 */
#include <gtest/gtest.h>

#include "addressbook/devicescan.h"
#include "text/captioncode.h"
#include "protocol/captionswitch.h"
#include "protocol/colourbyte.h"
#include "captions/scrollparams.h"
#include "captions/textsend.h"
#include "protocol/framedecoder.h"

// Each sender's frame builder against the decoder the simulated machine and
// the line monitor use: the writes a sender makes, taken off the line, must
// give back the address, command, queue, header fields and payload it was given.

namespace {

using protocol::Command;

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

TargetSelection single(quint8 address)
{
    // An explicit address with an empty queue.
    return {address, {}};
}

// 90 and 91 in a queue are the two sync bytes: the decoder must take them as addresses.
TargetSelection queueOf(const char* addresses)
{
    return {protocol::kAllMachines, hex(addresses)};
}

struct Field {
    int offset; // from the first sync byte
    int value;
    bool word = false; // two bytes, high byte first
};

struct RoundTrip {
    std::string name;
    QList<QByteArray> writes; // as the sender writes them
    quint8 address;
    Command command;
    QByteArray queue;
    QList<Field> fields;
    QByteArray payload;
};

const QByteArray kAB = hex("A3C1 A3C2"); // "AB" in caption code

QList<QByteArray> pieces(const protocol::FrameBuilder& f)
{
    // The header is always a write; the queue is a separate write only when there is one.
    QList<QByteArray> writes{f.header()};
    if (!f.queue().isEmpty())
        writes << f.queue();
    return writes;
}

QList<QByteArray> scrollTextWrites(const ScrollTextSend& in)
{
    const ScrollTextFrames f = BuildScrollTextFrames(in);
    // Three separate writes, in this order.
    return {f.header, f.sizes, f.caption};
}

QList<QByteArray> powerOnWrites(const TargetSelection& target, int fontSize)
{
    // Header, then the queue when there is one, then the payload last.
    const PowerOnScrollFrames f = BuildPowerOnScrollFrames(target, kAB, fontSize);
    QList<QByteArray> writes{f.header};
    if (!f.queue.isEmpty())
        writes << f.queue;
    return writes << f.payload;
}

QList<QByteArray> staticTextWrites(const StaticTextSend& in)
{
    // The caption is encoded before the header is built because the header carries its size: 5
    // bytes here, checked as the word at offset 11.
    const QByteArray caption = EncodeCaptionTextWithBreaks(in.wrappedText);
    return {BuildStaticTextHeader(in, static_cast<int>(caption.size())), caption};
}

StaticTextSend staticText(const TargetSelection& target)
{
    StaticTextSend in;
    in.target = target;
    // The line break comes out in the payload as one byte between the two codes of kAB.
    in.wrappedText = QStringLiteral("A\r\nB");
    in.mode = 3;
    in.look = {4, 12, 590, 3, 16};
    in.powerOn = true;
    in.autoClose = 40000;
    return in;
}

std::vector<RoundTrip> roundTrips()
{
    // Only position and pause are set; the bytes made from them serve both as the write and as the
    // payload expected back.
    ScrollParameters params;
    params.position = 0x22B;
    params.pause = 300;
    const QByteArray paramBytes = ScrollParameterBytes(params);
    const QByteArray three = hex("03 11 C8");

    // ScanProbeToSyncAddress and the queues beginning 5A 5B put sync bytes where an address or
    // queue belongs; the decoder must still read them there.
    return {
        {"ScanProbe", {ScanProbeFrame(6)}, 6, Command::ReadAddress, {}, {{4, 0}, {5, 0}}, {}},
        {"ScanProbeToSyncAddress", {ScanProbeFrame(0x5A)}, 0x5A, Command::ReadAddress, {}, {{4, 0}, {5, 0}}, {}},
        {"CaptionSwitchClose",
         pieces(BuildCaptionSwitchFrame(single(5), CaptionSwitch::Close)),
         5,
         Command::CaptionSwitch,
         {},
         {{4, 0}, {5, 0}},
         {}},
        {"CaptionSwitchRestoreQueue",
         pieces(BuildCaptionSwitchFrame(queueOf("5A 5B 07"), CaptionSwitch::Restore)),
         255,
         Command::CaptionSwitch,
         hex("5A 5B 07"),
         {{4, 1}, {5, 3}},
         {}},
        {"ScrollTextRefresh",
         scrollTextWrites({single(255), QStringLiteral("AB"), SendKind::Refresh, 0}),
         255,
         Command::ScrollText,
         {},
         {{4, 0}, {5, 0}},
         hex("00 0004") + kAB},
        {"ScrollTextAppendQueue",
         scrollTextWrites({queueOf("03 11 C8"), QStringLiteral("AB"), SendKind::Append, 1}),
         255,
         Command::ScrollText,
         three,
         {{4, 3}, {5, 1}},
         hex("01 0004") + kAB},
        {"StaticText",
         staticTextWrites(staticText(single(12))),
         12,
         Command::StaticText,
         {},
         {{4, 0},
          {5, 1},
          {6, 4},
          {7, 12},
          {8, 590, true},
          {10, BrightnessBackgroundByte(3, 16)},
          {11, 5, true},
          {13, 1},
          {14, 40000, true}},
         hex("A3C1 FF A3C2")},
        {"StaticTextQueue",
         staticTextWrites(staticText(queueOf("5A 5B"))),
         255,
         Command::StaticText,
         hex("5A 5B"),
         {{4, 2}, {5, 1}, {11, 5, true}, {14, 40000, true}},
         hex("A3C1 FF A3C2")},
        {"AutoCloseScrolling",
         {BuildAutoCloseFrame(single(9), 40000, true)},
         9,
         Command::AutoClose,
         {},
         {{4, 0}, {5, 40000, true}, {7, 1}},
         {}},
        {"AutoCloseStaticQueue",
         {BuildAutoCloseFrame(queueOf("03 11 C8"), 5, false)},
         255,
         Command::AutoClose,
         three,
         {{4, 3}, {5, 5, true}, {7, 0}},
         {}},
        {"PowerOnScroll",
         powerOnWrites(single(7), 1),
         7,
         Command::PowerOnScroll,
         {},
         {{4, 0}, {5, 1}, {6, 8, true}, {8, 0}, {9, 1}},
         hex("FE00 0004") + kAB},
        {"PowerOnScrollQueue",
         powerOnWrites(queueOf("03 11 C8"), 0),
         255,
         Command::PowerOnScroll,
         three,
         {{4, 0}, {5, 0}, {6, 8, true}, {8, 3}, {9, 1}},
         hex("FE00 0004") + kAB},
        {"ScrollParameters",
         {BuildScrollParametersHeader(single(255)), paramBytes},
         255,
         Command::ScrollParameters,
         {},
         {{4, 0}},
         paramBytes},
        {"ScrollParametersQueue",
         {BuildScrollParametersHeader(queueOf("03 11 C8")), paramBytes},
         255,
         Command::ScrollParameters,
         three,
         {{4, 3}},
         paramBytes},
        {"VideoSource", pieces(BuildVideoSourceFrame(single(4), 7)), 4, Command::VideoSource, {}, {{4, 7}, {5, 0}}, {}},
        {"VideoSourceQueue",
         pieces(BuildVideoSourceFrame(queueOf("03 11 C8"), 2)),
         255,
         Command::VideoSource,
         three,
         {{4, 2}, {5, 3}},
         {}},
    };
}

class SenderRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(SenderRoundTrip, DecodedFrameGivesBackWhatTheSenderWasGiven)
{
    const RoundTrip& c = GetParam();
    FrameDecoder decoder;
    QList<FrameDecoder::Item> items;
    QByteArray all;
    // Write by write, as the line delivers them: the frame completes on the last one.
    for (const QByteArray& w : c.writes) {
        // Checked before each feed, so a frame that completes before the last write fails.
        ASSERT_TRUE(items.isEmpty()) << "frame ended before the write " << w.toHex().constData();
        items = decoder.feed(w);
        all += w;
    }
    ASSERT_EQ(items.size(), 1);
    const FrameDecoder::Item& item = items.first();
    ASSERT_EQ(item.kind, FrameDecoder::Item::Kind::Frame) << DescribeItem(item).toStdString();
    EXPECT_FALSE(decoder.hasPending());
    // The frame's bytes must be exactly all the writes joined.
    EXPECT_EQ(item.bytes.toHex(' '), all.toHex(' '));

    const DecodedFrame& f = item.frame;
    EXPECT_EQ(f.address(), c.address);
    // Commands are compared by their byte value.
    EXPECT_EQ(protocol::commandByte(f.command()), protocol::commandByte(c.command));
    EXPECT_EQ(f.queue.toHex(' '), c.queue.toHex(' '));
    EXPECT_EQ(f.payload.toHex(' '), c.payload.toHex(' '));
    for (const Field& field : c.fields) {
        // word reads two bytes high first and at one byte, both counted from the first sync byte.
        const int decoded = field.word ? f.word(field.offset) : f.at(field.offset);
        EXPECT_EQ(decoded, field.value) << "header offset " << field.offset;
    }
}

// Test names come from the row names.
INSTANTIATE_TEST_SUITE_P(EverySender, SenderRoundTrip, ::testing::ValuesIn(roundTrips()),
                         [](const auto& info) { return info.param.name; });

} // namespace
