/*
 * Checks FrameDecoder, which turns bytes fed in any pieces into Frame, Junk and Truncated items,
 * and the text DescribeItem and SpacedHex make of them. The decoder keeps unfinished bytes between
 * feed calls; flush, called when the line goes quiet, hands them out and leaves the decoder empty.
 * A golden table of one frame per command and form runs through four parameterised tests: fed
 * whole, byte by byte, cut short and after junk. Further tests cover resynchronising, a sync pair
 * split across reads, the video test frame without a queue count, which machines a frame reaches,
 * and descriptions in English and Chinese.
 */
#include <gtest/gtest.h>

#include "protocol/framedecoder.h"

namespace {

using Kind = FrameDecoder::Item::Kind;

// Spaces only group fields for reading; they are removed before the hex becomes bytes.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// In every row the byte count is headerLength plus the queue size plus payloadLength, for example
// StaticTextQueue 16 + 2 + 5 = 23.
struct GoldenFrame {
    const char* name;
    QByteArray bytes;
    int headerLength;
    QByteArray queue;
    int payloadLength;
};

// The frames as the PC writes them, one row per command and form.
std::vector<GoldenFrame> goldenFrames()
{
    // Fill runs give the glyph, font block and picture rows their full payload lengths without
    // writing them out.
    const QByteArray glyph(288, '\x11');
    const QByteArray block(4096, '\x22');
    const QByteArray largeCell = QByteArray(288, '\x0F') + hex("01 01 01 A1F2 A1EE");
    const QByteArray smallCells = QByteArray(256, '\xF0') + hex("01 02 02 A1F2 A1F5 A1F5");
    const QByteArray params = hex("1A 022B 02 03 19 0C 0B 04 70 0F 001E");
    // ScrollTextHoldsSync carries 5A 5B inside its payload and is still expected as one frame, so
    // sync bytes within a counted payload must not start a new frame.
    return {
        {"ReadVersion", hex("5A5BFF100102"), 6, {}, 0},
        {"WriteAddress", hex("5A5BFF11000C"), 6, {}, 0},
        {"ReadAddress", hex("5A5B06120000"), 6, {}, 0},
        {"DisplayItems", hex("5A5BFF13000C00"), 7, {}, 0},
        {"DisplayItemsQueue", hex("5A5BFF13001003 010203"), 7, hex("010203"), 0},
        {"VideoSource", hex("5A5BFF140200"), 6, {}, 0},
        {"VideoSourceQueue", hex("5A5BFF140202 0102"), 6, hex("0102"), 0},
        {"Restart", hex("5A5B07150500"), 6, {}, 0},
        {"RestartQueue", hex("5A5BFF150501 09"), 6, hex("09"), 0},
        {"DeletePowerOn", hex("5A5BFF150600"), 6, {}, 0},
        {"SetBaudRate", hex("5A5BFF177703"), 6, {}, 0},
        {"CaptionSwitch", hex("5A5B05190000"), 6, {}, 0},
        {"CaptionSwitchQueue", hex("5A5BFF190003 010203"), 6, hex("010203"), 0},
        {"CaptionDataRead", hex("5A5B051A003FE0001000"), 10, {}, 0},
        {"ScrollParameters", hex("5A5BFF2000") + params, 5, {}, 13},
        {"ScrollParametersQueue", hex("5A5BFF2002 0311") + params, 5, hex("0311"), 13},
        {"ScrollText", hex("5A5BFF220000 000004 B0A1B0A2"), 6, {}, 7},
        {"ScrollTextQueue", hex("5A5BFF220301 0311C8 010002 A1A1"), 6, hex("0311C8"), 5},
        {"ScrollTextHoldsSync", hex("5A5BFF220000 000004 5A5B5A5B"), 6, {}, 7},
        {"StaticText", hex("5A5BFF23 00 00 05 03 0096 50 0004 00 0000 B0A1B0A2"), 16, {}, 4},
        {"StaticTextQueue", hex("5A5BFF23 02 01 00 00 0096 6D 0005 01 9C40 0408 B0A1FFB0A2"), 16, hex("0408"), 5},
        {"AutoClose", hex("5A5BFF2400 9C40 01"), 8, {}, 0},
        {"AutoCloseQueue", hex("5A5BFF2402 0028 00 0305"), 8, hex("0305"), 0},
        {"GlyphWrite", hex("5A5BFF48CDE5") + glyph, 6, {}, 288},
        {"PowerOnScroll", hex("5A5BFF80 00 00 0008 00 01 FE000004 B0A1B0A2"), 10, {}, 8},
        {"PowerOnScrollQueue", hex("5A5BFF80 00 01 0006 03 01 010203 FE000002 A1A1"), 10, hex("010203"), 6},
        {"PictureMessageLarge", hex("5A5BFF81 01 01 00 04 01 00 01") + largeCell, 11, {}, 295},
        {"PictureMessageSmallQueue", hex("5A5BFF81 01 02 01 00 00 01 02 07") + smallCells, 11, hex("07"), 265},
        {"ReadStatus", hex("5A5B0C84FE"), 5, {}, 0},
        {"StaticPicture", hex("5A5BFF88 02 0002 08 0096 50 01 00 00 0000 80000001"), 16, {}, 4},
        {"StaticPictureQueue", hex("5A5BFF88 01 0003 00 0000 4F 02 03 01 9C40 010203 FF8001"), 16, hex("010203"), 3},
        {"DiagnosticRead", hex("5A5BFF8901"), 5, {}, 0},
        {"StaticPictureDisplay", hex("5A5BFF8B 08 0096 50 01 01 00"), 11, {}, 0},
        {"StaticPictureDisplayQueue", hex("5A5BFF8B 08 0096 50 00 01 02 0506"), 11, hex("0506"), 0},
        {"FontDownloadStart", hex("5A5BFF9000"), 5, {}, 0},
        {"ReadStaticCaption", hex("5A5B0C905509"), 6, {}, 0},
        {"FontBlock", hex("5A5BFF9107") + block, 5, {}, 4096},
    };
}

class GoldenFrameTest : public ::testing::TestWithParam<GoldenFrame> {};

// Checks the split as well as the bytes: the header is exactly the first headerLength bytes, queue
// and payload sizes match, and raw() rebuilds the original bytes; an ASSERT failure here ends only
// this helper.
void expectOneFrame(const QList<FrameDecoder::Item>& items, const GoldenFrame& g)
{
    ASSERT_EQ(items.size(), 1);
    const FrameDecoder::Item& item = items.first();
    EXPECT_EQ(item.kind, Kind::Frame);
    EXPECT_EQ(item.bytes.toHex(), g.bytes.toHex());
    EXPECT_EQ(item.frame.header, g.bytes.left(g.headerLength));
    EXPECT_EQ(item.frame.queue.toHex(), g.queue.toHex());
    EXPECT_EQ(item.frame.payload.size(), g.payloadLength);
    EXPECT_EQ(item.frame.raw(), g.bytes);
}

// A whole frame in one feed must come out at once, without waiting for a following frame or a
// flush, and leave nothing pending.
TEST_P(GoldenFrameTest, WholeFrameIsOneFrame)
{
    FrameDecoder d;
    expectOneFrame(d.feed(GetParam().bytes), GetParam());
    EXPECT_FALSE(d.hasPending());
}

TEST_P(GoldenFrameTest, ByteByByteGivesTheSameFrameOnItsLastByte)
{
    const GoldenFrame& g = GetParam();
    FrameDecoder d;
    QList<FrameDecoder::Item> items;
    for (qsizetype i = 0; i < g.bytes.size(); ++i) {
        items = d.feed(g.bytes.mid(i, 1));
        // Every earlier byte must give nothing, so the decoder finds each frame's length in its
        // own bytes and ends it exactly on the last one.
        if (i + 1 < g.bytes.size()) {
            ASSERT_TRUE(items.isEmpty()) << "frame ended early at byte " << i;
        }
    }
    expectOneFrame(items, g);
}

TEST_P(GoldenFrameTest, CutShortIsTruncatedWhenTheLineGoesQuiet)
{
    const GoldenFrame& g = GetParam();
    // The skipped row is VideoSource, the only six-byte row with 0x14 at index 3; its first five
    // bytes decode as a complete frame, as VideoTestWithoutQueueCount shows.
    if (g.bytes.size() == 6 && g.bytes.at(3) == 0x14)
        GTEST_SKIP() << "five bytes of 0x14 are the video test's whole frame";
    FrameDecoder d;
    EXPECT_TRUE(d.feed(g.bytes.left(g.bytes.size() - 1)).isEmpty());
    // Without its last byte the frame cannot complete; flush returns the held bytes as one
    // Truncated item and empties the decoder.
    const auto items = d.flush();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.first().kind, Kind::Truncated);
    EXPECT_EQ(items.first().bytes, g.bytes.left(g.bytes.size() - 1));
    EXPECT_FALSE(d.hasPending());
}

TEST_P(GoldenFrameTest, JunkBeforeIsReportedAndTheFrameStillFound)
{
    const GoldenFrame& g = GetParam();
    FrameDecoder d;
    // The junk holds 5A and 5B but never side by side, so it forms one Junk item; the ReadStatus
    // frame after the golden one shows decoding carries on past it.
    const auto items = d.feed(hex("00 5A 13 5B") + g.bytes + hex("5A5B0C84FE"));
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].kind, Kind::Junk);
    EXPECT_EQ(items[0].bytes, hex("005A135B"));
    EXPECT_EQ(items[1].bytes, g.bytes);
    EXPECT_EQ(items[2].bytes, hex("5A5B0C84FE"));
}

// Each instance is named after its row, so a failure names the command and form.
INSTANTIATE_TEST_SUITE_P(EveryCommand, GoldenFrameTest, ::testing::ValuesIn(goldenFrames()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FrameDecoder, UnknownCommandIsJunkAndResynchronisesOnTheNext5A5B)
{
    FrameDecoder d;
    // With the unknown 77 everything from its sync up to the next 5A 5B becomes one Junk item, and
    // decoding resumes there.
    const auto items = d.feed(hex("5A5BFF77 0102 5A5BFF120000"));
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].kind, Kind::Junk);
    EXPECT_EQ(items[0].bytes, hex("5A5BFF770102"));
    EXPECT_EQ(items[1].frame.command(), protocol::Command::ReadAddress);
}

TEST(FrameDecoder, SyncSplitAcrossReadsIsKept)
{
    FrameDecoder d;
    // Even 01, already junk, is held together with the 5A that may begin a sync; both come out
    // once the 5B arrives.
    EXPECT_TRUE(d.feed(hex("01 5A")).isEmpty());
    const auto items = d.feed(hex("5B FF 12 00 00"));
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].bytes, hex("01"));
    EXPECT_EQ(items[1].frame.command(), protocol::Command::ReadAddress);
}

TEST(FrameDecoder, VideoTestWithoutQueueCount)
{
    // Followed by another frame: the 5A 5B ends it.
    FrameDecoder d;
    // This five-byte frame ends only where the next 5A 5B begins, or at a flush.
    auto items = d.feed(hex("5A5BFF1408 5A5BFF120000"));
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].bytes, hex("5A5BFF1408"));
    EXPECT_EQ(items[1].bytes, hex("5A5BFF120000"));
    // Alone on the line: complete once the line is quiet.
    EXPECT_TRUE(d.feed(hex("5A5BFF1408")).isEmpty());
    items = d.flush();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].kind, Kind::Frame);
    // at counts from the first sync byte, so index 4 is the 08 after 14.
    EXPECT_EQ(items[0].frame.at(4), 8);
}

TEST(FrameDecoder, TwoFramesInOneRead)
{
    FrameDecoder d;
    const auto items = d.feed(hex("5A5B05190000 5A5BFF190003 010203"));
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[1].frame.queue, hex("010203"));
}

TEST(FrameDecoder, HeaderOnlyOrJunkAtFlush)
{
    FrameDecoder d;
    // Sync and address with no command byte: at flush this is Junk, not Truncated as a cut golden
    // frame is.
    d.feed(hex("5A5BFF"));
    auto items = d.flush();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].kind, Kind::Junk);
    // After a flush the decoder takes fresh bytes; with no sync among them they come out as Junk
    // at the next flush.
    d.feed(hex("12 34"));
    items = d.flush();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].kind, Kind::Junk);
    EXPECT_EQ(items[0].bytes, hex("1234"));
}

struct ReachCase {
    const char* frame;
    quint8 machine;
    bool reaches;
};

TEST(DecodedFrame, ReachesItsOwnAddressBroadcastAndQueuesThatNameIt)
{
    // Address byte 07 reaches only machine 7; FF without a queue reaches machine 8; FF with a
    // queue reaches only the machines listed in it.
    const ReachCase cases[] = {
        {"5A5B07190000", 7, true},
        {"5A5B07190000", 8, false},
        {"5A5BFF190000", 8, true},
        {"5A5BFF190002 0708", 8, true},
        {"5A5BFF190002 0708", 9, false},
        {"5A5BFF220100 05 000002 A1A1", 5, true},
        {"5A5BFF220100 05 000002 A1A1", 6, false},
    };
    for (const ReachCase& c : cases) {
        FrameDecoder d;
        const auto items = d.feed(hex(c.frame));
        ASSERT_EQ(items.size(), 1) << c.frame;
        EXPECT_EQ(items[0].frame.reaches(c.machine), c.reaches) << c.frame << " machine " << int(c.machine);
    }
}

TEST(FrameDescription, NamesCommandTargetAndFieldsInBothWordings)
{
    // The developers' log keeps English; the window's line monitor reads Chinese from the same table.
    struct Case {
        const char* frame;
        const char* english;
        const char* chinese;
    };
    const Case cases[] = {
        {"5A5B0C120000", "ReadAddress to 12", "读地址码 → 12"},
        {"5A5BFF177703", "SetBaudRate to all: rate 9600", "修改波特率 → 全部：波特率 9600"},
        {"5A5BFF190003 010203", "CaptionSwitch to queue [1,2,3]: captions off",
         "字幕开关 → 地址队列 [1,2,3]：关闭字幕"},
        {"5A5BFF220101 05 000004 C4E3BAC3", "ScrollText to queue [5]: append large 4 bytes \"你好\"",
         "滚动字幕 → 地址队列 [5]：追加，大号，4 字节 \"你好\""},
        {"5A5BFF220000 000004 C4E3BAC3", "ScrollText to all: refresh large 4 bytes \"你好\"",
         "滚动字幕 → 全部：刷新，大号，4 字节 \"你好\""},
        {"5A5B0C905509", "ReadStaticCaption to 12", "读静止字幕 → 12"},
        {"5A5BFF13010300", "DisplayItems to all: items scroll+static (saved)",
         "显示项目 → 全部：打开滚动、静止（保存）"},
        {"5A5BFF13000800", "DisplayItems to all: cancel intermission", "显示项目 → 全部：取消间歇滚动"},
        {"5A5BFF150500", "DeviceControl to all: restart", "设备控制 → 全部：设备重启"},
        {"5A5B0C3F", "junk (4 bytes): 5A 5B 0C 3F", "无法识别的字节（4 字节）：5A 5B 0C 3F"},
    };
    for (const Case& c : cases) {
        FrameDecoder d;
        auto items = d.feed(hex(c.frame));
        // The four-byte junk row is held by feed and comes out only at flush.
        if (items.isEmpty())
            items = d.flush();
        ASSERT_EQ(items.size(), 1) << c.frame;
        EXPECT_EQ(DescribeItem(items[0]), QString::fromUtf8(c.english));
        EXPECT_EQ(DescribeItem(items[0], Wording::Chinese), QString::fromUtf8(c.chinese));
    }
}

// Long byte runs are cut with an ellipsis, in either wording (the simulator's
// log is read as UTF-8).
TEST(FrameDescriptions, LongHexIsCutWithAnEllipsis)
{
    // 70 bytes are more than the 64 passed below, so the hex is cut and the tail gives the full
    // length, 70.
    const QByteArray bytes(70, '\x11');
    EXPECT_TRUE(SpacedHex(bytes).endsWith(QStringLiteral(" … (70 bytes)"))) << SpacedHex(bytes).toStdString();
    EXPECT_TRUE(SpacedHex(bytes, 64, Wording::Chinese).endsWith(QStringLiteral(" …（共 70 字节）")));
}

// Coded values are turned into the index of the list they were picked from
// before a list names them: a repeat count went out as index + 2, an offset as
// index × 4, the no-video choice in the upper bits of its byte, an unsaved
// power-on choice after the nine saved entries. The stub names each list and
// index, so a wrong conversion shows as a wrong index.
TEST(FrameDescription, CodedValuesAreNamedByTheirListIndex)
{
    // Returns the list name and index, such as 次数表[20], so the expected text shows which list and
    // index each value was turned into.
    const ValueNames stub = [](CodedValue value, int index) {
        static const char* const kLists[] = {"次数表", "亮度表", "背景表",   "速度表",
                                             "偏移表", "视频表", "无视频表", "开机表"};
        return QStringLiteral("%1[%2]").arg(QString::fromUtf8(kLists[int(value)])).arg(index);
    };
    struct Case {
        const char* name;
        const char* frame;
        const char* chinese;
    };
    // In the first row count 22 becomes index 20 by 22 − 2 and offset 4 becomes index 1 by 4 ÷ 4;
    // in the third row count 1 and offset 5 get no bracket.
    const Case cases[] = {
        {"scrollParameters", "5A5BFF2000 16022B0203190C0B04700F001E",
         "滚动参数 → 全部：次数 22（次数表[20]），垂直位置 555，亮度 2（亮度表[2]），背景条 3（背景表[3]），"
         "上部高度 25，下部高度 12，速度 11（速度表[11]），水平偏移 4（偏移表[1]），视频 0（视频表[0]），"
         "无视频 7（无视频表[7]），保存 1，间歇 30 秒"},
        // Brightness 3 over the bar ⒕ is also how the yellow-green characters go out.
        {"colouredCharacters", "5A5BFF2000 02022B030D190C0000100200 05",
         "滚动参数 → 全部：次数 2（次数表[0]），垂直位置 555，亮度 3（亮度表[3]或亮度表[4]），"
         "背景条 13（背景表[13]），上部高度 25，下部高度 12，速度 0（速度表[0]），水平偏移 0（偏移表[0]），"
         "视频 0（视频表[0]），无视频 1（无视频表[1]），保存 0，间歇 5 秒"},
        // An offset that is no multiple of four is no entry of the list; a count below 2 neither.
        {"offsetBetweenEntries", "5A5BFF2000 01022B0203190C0B05700F001E",
         "滚动参数 → 全部：次数 1，垂直位置 555，亮度 2（亮度表[2]），背景条 3（背景表[3]），"
         "上部高度 25，下部高度 12，速度 11（速度表[11]），水平偏移 5，视频 0（视频表[0]），"
         "无视频 7（无视频表[7]），保存 1，间歇 30 秒"},
        {"powerOnUnsaved", "5A5BFF13000400", "显示项目 → 全部：开机表[13]"},
        {"powerOnSaved", "5A5BFF13010300", "显示项目 → 全部：开机表[3]"},
        // Display functions are no entries of the power-on list.
        {"displayFunction", "5A5BFF13000800", "显示项目 → 全部：取消间歇滚动"},
    };
    for (const Case& c : cases) {
        // Names the case in failures of both checks below.
        SCOPED_TRACE(c.name);
        FrameDecoder d;
        const auto items = d.feed(hex(c.frame));
        ASSERT_EQ(items.size(), 1);
        EXPECT_EQ(DescribeItem(items[0], Wording::Chinese, stub), QString::fromUtf8(c.chinese));
        // Without names the codes stand alone, as the simulator's log has them.
        EXPECT_FALSE(DescribeItem(items[0], Wording::English).contains(u'['));
    }
}

} // namespace
