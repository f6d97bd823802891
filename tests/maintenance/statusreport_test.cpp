/*
 * Tests the text built from a status reply and from a static-caption read, then the read-back
 * calls themselves over a scripted peer and a simulator. StatusReportText takes the address text,
 * a three-byte header, and a body of caption text followed by a fixed-size status block. Each case
 * sets a few block bytes and checks that one piece of the report is present and, where given, that
 * another is absent. ReadBackTest answers a request in timed pieces so the reader sees a reply
 * split across a pause. The final test reads a simulated machine end to end and compares the whole
 * report.
 */
#include <gtest/gtest.h>

#include <map>

#include "support/linefixture.h"
#include "maintenance/statusreport.h"
#include "sim/simrunner.h"

namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// A status block of zeros with the given bytes set (two-byte fields as two entries).
QByteArray block(std::map<int, int> bytes)
{
    // Unset bytes stay zero. Each key is an offset into the block, and char() cuts each value to
    // one byte.
    QByteArray b(statusreport::kBlockBytes, '\0');
    for (const auto& [at, value] : bytes)
        b[at] = char(value);
    return b;
}

TEST(StatusReportText, LinesFromTheReply)
{
    // In the header, the first two bytes give the text length N and the third picks the font. For
    // example, 0004 with 00 is four text bytes in the large font, shown as two characters, and
    // five bytes show 2.5. The field absent defaults to empty, which skips the absence check.
    struct Case {
        const char* name;
        QByteArray header, body;
        QString expected; // a piece of the report
        QString absent = {};
    } cases[] = {
        {"large font and two characters", hex("000400"), hex("B0A1B0A2") + block({}),
         "\r\n\r\n滚动字体尺寸：大号\r\n滚动信息：啊阿\r\n滚动字符总数：2\r\n\r\n"},
        {"odd length, small font", hex("000501"), hex("B0A1B0A241") + block({}),
         "滚动字体尺寸：小号\r\n滚动信息：啊阿\r\n滚动字符总数：2.5\r\n"},
        {"unknown size: no size line, no label", hex("000202"), hex("B0A1") + block({}),
         "\r\n\r\n啊\r\n滚动字符总数：1\r\n", "滚动信息："},
        {"count 2", hex("000000"), block({{0, 2}}), "滚动次数：1\r\n"},
        {"count 21", hex("000000"), block({{0, 21}}), "滚动次数：20\r\n"},
        {"count 22", hex("000000"), block({{0, 22}}), "滚动次数：30\r\n"},
        {"count 26", hex("000000"), block({{0, 26}}), "滚动次数：不停滚动\r\n"},
        {"intermission cancelled", hex("000000"), block({{0, 5}, {14, 0x1E}, {38, 0}}),
         "滚动间歇时间：30秒，但现已被取消了间歇功能\r\n"},
        {"intermission on", hex("000000"), block({{0, 5}, {14, 0x1E}, {38, 1}}),
         "滚动间歇时间：30秒\r\n滚动垂直位置："},
        {"nonstop without pause", hex("000000"), block({{0, 26}}),
         "滚动间歇时间：0秒，间歇功能无效\r\n滚动垂直位置：0\r\n"},
        {"nonstop with pause", hex("000000"), block({{0, 26}, {14, 1}}),
         "滚动间歇时间：1秒，但由于滚动次数设置了不停滚动，所以间歇功能无效\r\n"},
        {"60000 seconds unsigned", hex("000000"), block({{0, 5}, {13, 0xEA}, {14, 0x60}, {38, 1}}),
         "滚动间歇时间：60000秒\r\n"},
        {"offset divided by 5", hex("000000"), block({{9, 24}}),
         "滚动条水平偏移：4\r\n\r\n开机显示静止信息时间：保持显示\r\n\r\n"},
        {"power-on time", hex("000000"), block({{19, 1}, {20, 2}}), "开机显示静止信息时间：258秒\r\n\r\n"},
        {"logo 480 rows", hex("000000"), block({{21, 2}, {22, 1}, {23, 0xE0}}), "台标图文尺寸：16 x 480\r\n"},
        {"logo 481 rows", hex("000000"), block({{21, 2}, {22, 1}, {23, 0xE1}}), "台标图文尺寸：无效\r\n"},
        {"logo look with brightness", hex("000000"), block({{27, 0x2D}}),
         "台标图文背景效果： ⒕绿背景覆盖\r\n台标亮度：较亮\r\n\r\n静止信息尺寸"},
        {"logo look without brightness", hex("000000"), block({{27, 0x8D}}),
         "台标图文背景效果： ⒕绿背景覆盖\r\n静止信息尺寸（像素）：0 x 0\r\n", "台标亮度"},
        {"static look without brightness", hex("000000"), block({{34, 0x8F}}), "静止信息背景效果： ⒗黑背景覆盖\r\n",
         "静止信息亮度"},
        {"background 17 is nameless", hex("000000"), block({{4, 17}}), "滚动背景条效果：\r\n"},
        {"brightness and display items out of range", hex("000000"), block({{3, 4}, {7, 4}}), "滚动背景条效果：",
         "字符亮度"},
        {"display items", hex("000000"), block({{7, 2}}), "字幕显示项：仅显示静止信息\r\n"},
    };
    // Worked fields in the cases: offset 0 as 2 reads 1 and 21 reads 20, while 22 reads 30 and 26
    // means nonstop. Offsets 13 and 14 form the pause high byte first, so EA 60 is 60000, kept
    // unsigned. Offset 9 is divided by 5, so 24 shows 4. Offsets 19 and 20 give 1 * 256 + 2 = 258
    // seconds. Offsets 22 and 23 give rows, where 01E0 (480) is accepted and 481 is invalid.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With the top bit of offsets 27 or 34 set, the look stays but its brightness line is left
        // out. Value 4 at offsets 3 and 7 drops the brightness and display-items lines, and
        // background 17 prints an empty name.
        const QString report = StatusReportText("7", c.header, c.body);
        EXPECT_TRUE(report.startsWith(QString(10, u' ') + QStringLiteral("以下是地址码为 7 的字幕信息\r\n\r\n")));
        EXPECT_TRUE(report.contains(c.expected)) << report.toStdString();
        if (!c.absent.isEmpty()) {
            EXPECT_FALSE(report.contains(c.absent)) << report.toStdString();
        }
    }
    EXPECT_FALSE(StatusReportText("7", hex("000000"), block({{3, 4}, {7, 4}})).contains("字幕显示项"));
}

TEST(StaticCaptionText, Results)
{
    // In the info bytes, the last two give the text length: 0005 is five bytes, and 8000 is 32768,
    // which exceeds one read. Zero means no caption whatever the first two bytes are. An empty
    // info is no answer, and a nonzero length without text is a communication error.
    const QString prefix = QStringLiteral("(地址码 5 的设备)  ");
    struct Case {
        const char* name;
        QByteArray info;
        std::optional<QByteArray> text;
        QString expected;
    } cases[] = {
        {"picture", hex("02100030"), {}, "图形格式：128 x 48  总字节数：768"},
        {"32 dots with a break", hex("01200005"), hex("B0A1FFB0A2"), "字幕为32x32点阵,信息内容是：\r\n\r\n啊\r\n阿"},
        {"48 dots, a lone last byte left out", hex("01300003"), hex("B0A141"),
         "字幕为48x48点阵,信息内容是：\r\n\r\n啊"},
        {"single-byte and unmappable pairs", hex("01200004"), hex("00418120"),
         "字幕为32x32点阵,信息内容是：\r\n\r\nA?"},
        {"none", hex("01200000"), {}, "无静止字幕！"},
        {"none, whatever the kind", hex("FFFF0000"), {}, "无静止字幕！"},
        {"no answer", {}, {}, "通信错误！"},
        {"text missing", hex("01200004"), {}, "通信错误！"},
        {"length beyond one read", hex("01208000"), {}, "静止字幕信息长度为32768字节，超出可读取的范围！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StaticCaptionText(5, c.info, c.text), prefix + c.expected);
    }
}

class ReadBackTest : public LineTest {
protected:
    void SetUp() override
    {
        LineTest::SetUp();
        // The silence (100 ms) outlasts the pause between the two parts of a reply.
        timing::setScale(0.2);
    }
    // Answers the request with these pieces.
    void answer(const char* request, QList<QByteArray> pieces)
    {
        QList<ScriptedPeer::Send> sends;
        // The second part comes after a pause, as from a machine: the PC reads it separately.
        for (const QByteArray& p : pieces)
            sends.append({sends.isEmpty() ? 5 : 60, p});
        peer.answer(hex(request), sends);
    }
};

TEST_F(ReadBackTest, StatusFailuresAndRefusals)
{
    const QString failure1 = QStringLiteral("指定的设备不存在或没连接，请检查指定地址码是否有误或通信异常，请重试！1");
    const QString failure2 =
        QStringLiteral("指定的设备不存在或没连接，请检查指定地址码是否有误或通信通信异常，请重试！2");
    struct Case {
        const char* name;
        QString text1;
        QList<QByteArray> answer;
        QByteArray line;
        QString message;
    } cases[] = {
        {"broadcast", "255", {}, {}, QStringLiteral("这个操作不能为广播地址，只能指定特定设备，请修改指定地址码！")},
        {"empty field", "", {}, {}, QStringLiteral("地址码必须为0-255的十进制数")},
        {"negative field", "-3", {}, {}, QStringLiteral("地址码必须为0-255的十进制数")},
        {"no answer", "5", {}, hex("5A5B0584FE"), failure1},
        {"header only", "5", {hex("000400")}, hex("5A5B0584FE"), failure2},
        {"short body", "5", {hex("000400"), hex("B0A1")}, hex("5A5B0584FE"), failure2},
        // No machine holds more scrolling text than its caption memory.
        {"N beyond the caption memory",
         "5",
         {hex("FFFF00")},
         hex("5A5B0584FE"),
         QStringLiteral("应答无法识别\r\n收到：FF FF 00")},
        {"N one beyond", "5", {hex("100100")}, hex("5A5B0584FE"), QStringLiteral("应答无法识别\r\n收到：10 01 00")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        op.clear();
        peer.clearReceived();
        if (!c.answer.isEmpty())
            answer("5A5B0584FE", c.answer);
        EXPECT_FALSE(ReadDeviceStatus(link, op, c.text1));
        EXPECT_EQ(op.messageTexts(), QStringList{c.message});
        if (!c.line.isEmpty()) {
            // Waits up to 3 s for the whole request before comparing what the peer received.
            ASSERT_TRUE(peer.waitForBytes(static_cast<int>(c.line.size()), 3000));
        }
        EXPECT_EQ(peer.received(), c.line);
        EXPECT_FALSE(link.isOpen());
    }
}

TEST_F(ReadBackTest, StaticCaptionReadsTheTextAfterItsLength)
{
    // The four info bytes and the five text bytes arrive as two pieces. The peer sees the request
    // only once, so the text is read on after the length without a second ask.
    answer("5A5B0C905509", {hex("01200005"), hex("B0A1FFB0A2")});
    const StaticCaptionRead r = Get_JzZm(link, op, 12);
    EXPECT_EQ(r.result, QStringLiteral("(地址码 12 的设备)  字幕为32x32点阵,信息内容是：\r\n\r\n啊\r\n阿"));
    EXPECT_FALSE(r.communicationError);
    EXPECT_EQ(peer.received(), hex("5A5B0C905509"));

    op.clear();
    peer.clearReceived();
    // Nothing is scripted, so the read hears silence, sets the error flag, still returns the
    // prefixed text and leaves the link closed.
    const StaticCaptionRead silent = Get_JzZm(link, op, 255);
    EXPECT_TRUE(silent.communicationError);
    EXPECT_EQ(silent.result, QStringLiteral("(地址码 255 的设备)  通信错误！"));
    EXPECT_FALSE(link.isOpen());
}

TEST(StatusFromTheSimulator, GoldenReport)
{
    SimRunner sim(std::make_unique<PtyIo>(), {{5, 115200, 15}});
    ASSERT_TRUE(sim.start());
    sim.withLine([](SimLine& line) {
        // The machine at address 5 gets two text characters. All other report values come from the
        // simulator's own state, so the expected text fixes those defaults.
        line.machine(5)->state().scrollText = hex("A3C1A3C2");
        return 0;
    });
    SerialLink link;
    link.setDevice(sim.device());
    RecordingOperator op;
    const auto read = ReadDeviceStatus(link, op, "5");
    ASSERT_TRUE(read);
    const QString expected =
        QString(10, u' ') + QStringLiteral("以下是地址码为 5 的字幕信息\r\n"
                                           "\r\n"
                                           "滚动字体尺寸：大号\r\n"
                                           "滚动信息：ＡＢ\r\n"
                                           "滚动字符总数：2\r\n"
                                           "\r\n"
                                           "滚动次数：不停滚动\r\n"
                                           "滚动间歇时间：30秒，但由于滚动次数设置了不停滚动，所以间歇功能无效\r\n"
                                           "滚动垂直位置：555\r\n"
                                           "字符亮度：较暗\r\n"
                                           "滚动背景条效果： ⒋蓝透明背景D\r\n"
                                           "滚动背景条上端高度：25\r\n"
                                           "滚动背景条下端高度：12\r\n"
                                           "字幕显示项：全部显示\r\n"
                                           "滚动速度：8\r\n"
                                           "滚动条水平偏移：0\r\n"
                                           "\r\n"
                                           "开机显示静止信息时间：保持显示\r\n"
                                           "\r\n"
                                           "台标图文尺寸：0 x 0\r\n"
                                           "台标水平偏移：0\r\n"
                                           "台标图文垂直位置：0\r\n"
                                           "台标图文背景效果： ⒈蓝透明背景A\r\n"
                                           "台标亮度：最亮\r\n"
                                           "\r\n"
                                           "静止信息尺寸（像素）：0 x 0\r\n"
                                           "静止信息水平偏移：0\r\n"
                                           "静止信息垂直位置：0\r\n"
                                           "静止信息背景效果： ⒈蓝透明背景A\r\n"
                                           "静止信息亮度：最亮\r\n");
    EXPECT_EQ(read->report, expected);
    // Exactly one notice is posted during the read.
    EXPECT_EQ(op.notices(), QStringList{"正在读取..."});
    sim.stop();
}

} // namespace
