/*
 * Tests the send side of static pictures and picture messages against the LineTest fixture, whose
 * link and op collect the bytes written and the notices and messages shown. Pictures come from
 * small BMPs encoded in memory or from text drawn by BlockGlyphs, whose square blocks make widths
 * and byte counts easy to predict. Each case prepares a picture, hands it to
 * DownloadStaticPicture, SetStaticPictureDisplay or DownloadPictureMessage, and checks the exact
 * frames, the size limits and their refusal texts, and what ends up in the message store. Refused
 * input must leave no writes, no open link and no store file.
 */
#include "fakeglyphs.h"

#include <QBuffer>
#include <QImage>

#include "support/linefixture.h"
#include "graphics/picturemessage.h"
#include "graphics/staticpicture.h"

namespace {

using PictureLineTest = LineTest;

// A picture file made in memory; ink at (0, 0) and (w-1, h-1).
PictureFile bmp(int w, int h, const char* format = "BMP")
{
    // White background with one black dot at each of two opposite corners, so the first and last
    // data bytes show whether the edges survive.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    img.setPixel(0, 0, qRgb(0, 0, 0));
    img.setPixel(w - 1, h - 1, qRgb(0, 0, 0));
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    // The name follows the format, for example pic.bmp, which is what refusals and message records
    // quote.
    return {QStringLiteral("pic.") + QString::fromLatin1(format).toLower(), bytes};
}

// Queue addressing with the given checked codes; an empty list is the case the refusal tests use.
AddressingInput queueInput(QList<QString> codes)
{
    AddressingInput in;
    in.mode = AddressingMode::Queue;
    in.checkedCodes = std::move(codes);
    return in;
}

TEST_F(PictureLineTest, FilePictureGoesOutAsHeaderThenRows)
{
    StaticPictureSend in;
    in.picture = PrepareFilePicture(bmp(20, 2), 50);
    in.fields.brightness = 2;
    in.fields.background = 15;
    in.fields.displayTime = QStringLiteral("40000");
    // The 40000-second display time must reach the countdown callback only after the line
    // completes.
    in.sendMode = 4;
    int countdown = 0;
    in.countdown = [&](int s) { countdown = s; };
    ASSERT_TRUE(DownloadStaticPicture(link, op, in));
    // 20 columns stretched to 32: 4 bytes a row; source column 0 feeds output columns 0 and 1.
    EXPECT_EQ(writes(), (QList<QByteArray>{hex("5A5BFF880400020800964F0100009C40"), hex("C000000000000001")}));
    onLine();
    // The countdown sees the display time once onLine() has run, not when the frames are written.
    EXPECT_EQ(countdown, 40000);
    EXPECT_EQ(op.notices(), (QStringList{QStringLiteral("正在发送 …"), QStringLiteral("操作完成")}));
    // The link is closed again once the operation ends.
    EXPECT_FALSE(link.isOpen());
}

TEST_F(PictureLineTest, KindFlagAndQueueInsideTheHeader)
{
    struct Case {
        int mode;
        const char* kindAndCount; // bytes 11..13
    };
    // Send modes 5 and 2 give the same kind and count bytes; 4 and 6 differ only in the kind byte.
    for (const Case c : {Case{4, "010300"}, Case{5, "020301"}, Case{6, "000300"}, Case{2, "020301"}}) {
        const auto look = ReadPictureLook({}, c.mode, nullptr);
        ASSERT_TRUE(look);
        TargetSelection t = queueOf({3, 17, 200});
        PreparedPicture p;
        p.raster = Raster(16, 1);
        p.data = QByteArray(2, '\0');
        const QByteArray header = StaticPictureWrites(t, p, *look).at(0);
        ASSERT_EQ(header.size(), 19);
        EXPECT_EQ(header.mid(11, 3).toHex(), c.kindAndCount) << c.mode;
        // The last three bytes are the queue addresses 3, 17 and 200 as single bytes: 03, 11 and
        // c8.
        EXPECT_EQ(header.mid(16).toHex(), "0311c8");
        EXPECT_EQ(quint8(header.at(10)), 0x30) << "⒉字符较亮 with ⒘无背景全透明";
    }
}

TEST_F(PictureLineTest, LooksOfTheColourByte)
{
    struct Case {
        int brightness, background;
        quint8 byte;
    };
    // With brightness 4, backgrounds 0 and 16 give the same byte 0x6D.
    for (const Case c : {Case{2, 15, 0x4F}, Case{4, 0, 0x6D}, Case{4, 16, 0x6D}, Case{0, 16, 0x10}}) {
        PictureDisplayFields f;
        f.brightness = c.brightness;
        f.background = c.background;
        EXPECT_EQ(ReadPictureLook(f, 4, nullptr)->colour, c.byte);
    }
}

TEST_F(PictureLineTest, DisplayChangeSendsTheQueueAsItsOwnWrite)
{
    PictureDisplaySend in;
    in.addressing = queueInput({"3", "17"});
    in.sendMode = 5;
    // Offset 255 and position 590 are the upper ends of the accepted ranges.
    in.fields.offset = QStringLiteral("255");
    in.fields.position = QStringLiteral("590");
    ASSERT_TRUE(SetStaticPictureDisplay(link, op, in));
    // The header goes first, then the queue codes 3 and 17 as a write of their own, 03 11.
    EXPECT_EQ(writes(), (QList<QByteArray>{hex("5A5BFF8BFF024E30020102"), hex("0311")}));
    onLine();
    EXPECT_EQ(op.notices(), QStringList{QStringLiteral("操作完成")});
}

TEST_F(PictureLineTest, TextPictureUsesTheNotWhiteRule)
{
    const BlockGlyphs glyphs;
    TextPictureInput t;
    t.text = QStringLiteral("g");
    t.font.pixelHeight = 16;
    StaticPictureSend in;
    // BlockGlyphs paints 'g' dark grey, which a text picture must still treat as ink.
    in.picture = PrepareTextPicture(t, glyphs);
    in.fromText = true;
    in.addressing.mode = AddressingMode::Specified;
    in.addressing.addressText = QStringLiteral("5");
    ASSERT_TRUE(DownloadStaticPicture(link, op, in));
    const QList<QByteArray> w = writes();
    ASSERT_EQ(w.size(), 2);
    EXPECT_EQ(w.at(0).toHex(), "5a5b0588020010080096300100000000");
    // A 16 x 16 block gives 16 rows of 2 bytes, all set: 32 bytes of 0xFF.
    EXPECT_EQ(w.at(1), QByteArray(32, '\xFF')); // dark grey is ink for text
}

TEST_F(PictureLineTest, RefusalsSendNothing)
{
    const BlockGlyphs glyphs;
    struct Case {
        PreparedPicture picture;
        PictureDisplayFields fields;
        const char* message;
    };
    TextPictureInput blank;
    // Spaces draw no dots, so this text yields an empty picture.
    blank.text = QStringLiteral("  ");
    TextPictureInput empty;
    TextPictureInput noFont;
    noFont.text = QStringLiteral("#m#");
    PictureDisplayFields badOffset;
    // One past the 0 to 255 range of the offset.
    badOffset.offset = QStringLiteral("256");
    PictureDisplayFields noPosition;
    noPosition.position = QString();
    PictureDisplayFields negative;
    negative.position = QStringLiteral("-3");
    const Case cases[] = {
        {PrepareTextPicture(blank, glyphs), {}, "字符转换成图片后没有可显示的点，请检查字符、字体和字符点阵"},
        {PrepareTextPicture(empty, glyphs), {}, "输入信息不能为空"},
        {PrepareTextPicture(noFont, glyphs),
         {},
         "本机没有能显示“m”的字体，文字无法画成图片：请安装中文字体，或选择其他字体"},
        {PrepareFilePicture({"x.bmp", "not a picture"}, 0), {}, "无法识别这个图片文件：x.bmp"},
        {PrepareFilePicture(bmp(16, 1), 0), badOffset, "水平偏移应为0～255之间的整数"},
        {PrepareFilePicture(bmp(16, 1), 0), noPosition, "垂直位移应为0～590之间的整数"},
        {PrepareFilePicture(bmp(16, 1), 0), negative, "垂直位移应为0～590之间的整数"},
    };
    // Each refusal must show one message, not stacked over the busy notice, and send nothing.
    for (const Case& c : cases) {
        op.clear();
        StaticPictureSend in;
        in.picture = c.picture;
        in.fields = c.fields;
        EXPECT_FALSE(DownloadStaticPicture(link, op, in));
        EXPECT_EQ(op.messageTexts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_FALSE(op.messages().at(0).overBusyNotice);
    }
    StaticPictureSend in;
    in.picture = PrepareFilePicture(bmp(16, 1), 0);
    // An empty queue passes every picture check and fails only on addressing.
    in.addressing = queueInput({});
    op.clear();
    EXPECT_FALSE(DownloadStaticPicture(link, op, in));
    ASSERT_EQ(op.messages().size(), 1);
    EXPECT_FALSE(op.messages().at(0).overBusyNotice) << "the notice box goes before the queue message";
    EXPECT_TRUE(writes().isEmpty());
    EXPECT_FALSE(link.isOpen());
}

TEST(StaticPictureLimits, FileSizes)
{
    struct Case {
        int w, h;
        const char* refusal;
        int sentWidth;
    };
    // 890 columns go out as 896, 112 bytes a row; 897 wide or 561 high is refused; 500 x 540 is
    // 270000 pixels, over the 265216 cap.
    for (const Case c : {Case{890, 1, "", 896}, Case{897, 1, "图片的宽度不能大于896像素", 0}, Case{16, 560, "", 16},
                         Case{16, 561, "图片的高度不能大于560线", 0},
                         Case{500, 540, "这张图片太大了，图片的最大像素不能大于265216像素", 0}}) {
        const PreparedPicture p = PrepareFilePicture(bmp(c.w, c.h), 0);
        EXPECT_EQ(p.refusal, QString::fromUtf8(c.refusal)) << c.w << "x" << c.h;
        if (p.ok()) {
            EXPECT_EQ(p.raster.width, c.sentWidth);
            EXPECT_EQ(p.data.size(), c.sentWidth / 8 * c.h);
        }
    }
}

TEST(StaticPictureLimits, TextSizes)
{
    const BlockGlyphs glyphs;
    struct Case {
        QString text;
        int d;
        const char* refusal;
    };
    // BlockGlyphs makes a line chars x pixelHeight wide: 56 x 16 = 896 fits and 57 x 16 = 912 does
    // not; one glyph of height 520 covers 520 x 520 = 270400 pixels, over the cap.
    for (const Case& c :
         {Case{QString(56, u'#'), 16, ""}, Case{QString(57, u'#'), 16, "单行字符转换成图片后宽度太大，不能大于896像素"},
          Case{QStringLiteral("#"), 561, "字符转换成图片后图片的高度不能大于560线"},
          Case{QStringLiteral("#"), 520, "字符转换成图片后图片太大了，图片的最大像素不能大于265216像素"}}) {
        TextPictureInput in;
        in.text = c.text;
        in.font.pixelHeight = c.d;
        EXPECT_EQ(PrepareTextPicture(in, glyphs).refusal, QString::fromUtf8(c.refusal)) << c.text.size();
    }
}

// ---- picture messages

TEST_F(PictureLineTest, OneLargeCharacterIsOneCell)
{
    const BlockGlyphs glyphs;
    MessageStripInput strip;
    // The trailing empty lines are dropped, leaving one character and so one cell.
    strip.text = QStringLiteral("#\r\n\r\n");
    MessageSend in;
    in.message = PrepareTextMessage(strip, MessageSize::Large, glyphs);
    // Slot 4 is stored as line [05], so slots count from 0.
    in.slot = 4;
    in.show = false;
    in.addressing = queueInput({"7"});
    const MessageResult r = DownloadPictureMessage(link, op, folder, in);
    ASSERT_TRUE(r.sent);
    const QList<QByteArray> w = writes();
    ASSERT_EQ(w.size(), 2);
    EXPECT_EQ(w.at(0).toHex(), "5a5bff810101000400010107");
    // A large cell is 48 x 48 dots, 288 bytes, followed by 7 more bytes.
    ASSERT_EQ(w.at(1).size(), 288 + 7);
    EXPECT_EQ(w.at(1).left(6).toHex(), "ffffffffffff");
    EXPECT_EQ(w.at(1).mid(288).toHex(), "010101a1f2a1ee");
    onLine();
    EXPECT_EQ(op.messageTexts(), QStringList{QStringLiteral("操作完成！")});
    const QStringList store = MessageStoreLines(folder, MessageSize::Large);
    EXPECT_EQ(store.at(4), QStringLiteral("[05]:#"));
    // The summary lists the whole store from line [01], unrecorded slots included.
    EXPECT_TRUE(r.summary.startsWith(QStringLiteral("[01]:计算机无信息记录(设备端未知)\r\n")));
}

TEST(MessageLimits, Cells)
{
    const BlockGlyphs glyphs;
    struct Case {
        MessageSize size;
        int chars;
        const char* refusal;
    };
    // Limits are 41 characters for large and 94 for small, with the count given in the message
    // even far past the limit.
    for (const Case c :
         {Case{MessageSize::Large, 41, ""}, Case{MessageSize::Large, 42, "大号字不能存入超过41个字符，当前共有42字符"},
          Case{MessageSize::Small, 94, ""}, Case{MessageSize::Small, 95, "小号字不能存入超过94个字符，当前共有95字符"},
          Case{MessageSize::Large, 300, "大号字不能存入超过41个字符，当前共有300字符"}}) {
        MessageStripInput strip;
        strip.text = QString(c.chars, u'#');
        const PreparedMessage m = PrepareTextMessage(strip, c.size, glyphs);
        EXPECT_EQ(m.refusal, QString::fromUtf8(c.refusal)) << c.chars;
        if (m.ok()) {
            // Each character costs its cell, height squared over 8 bytes, plus 2 bytes, and the
            // message adds 5 more: 41 large characters take 41 x 288 + 5 + 82 bytes.
            EXPECT_EQ(m.data.size(), c.chars * StripHeight(c.size) * StripHeight(c.size) / 8 + 5 + 2 * c.chars);
        }
    }
}

TEST(MessageLimits, CharactersNoFontHasAreRefused)
{
    const BlockGlyphs glyphs;
    MessageStripInput strip;
    strip.text = QStringLiteral("##m");
    const PreparedMessage m = PrepareTextMessage(strip, MessageSize::Small, glyphs);
    EXPECT_EQ(m.refusal, QStringLiteral("本机没有能显示“m”的字体，文字无法画成图片：请安装中文字体，或选择其他字体"));
    EXPECT_TRUE(m.data.isEmpty());
}

TEST(MessageLimits, PictureFiles)
{
    struct Case {
        MessageSize size;
        int w, h;
        const char* refusal;
        int cells;
    };
    for (const Case c :
         {Case{MessageSize::Small, 100, 30, "", 4}, Case{MessageSize::Small, 3008, 32, "", 94},
          Case{MessageSize::Large, 2100, 48, "这张图片太大了，图片的最大像素不能大于96256像素", 0},
          Case{MessageSize::Small, 40, 40, "选择小号字符时图片的高度不能大于32像素，当前图片高度为40像素", 0},
          Case{MessageSize::Large, 40, 40, "", 1},
          Case{MessageSize::Large, 10, 60, "选择大号字符时图片的高度不能大于48像素，当前图片高度为60像素", 0}}) {
        const PreparedMessage m = PreparePictureMessage(bmp(c.w, c.h), c.size);
        EXPECT_EQ(m.refusal, QString::fromUtf8(c.refusal)) << c.w << "x" << c.h;
        EXPECT_EQ(m.cells, c.cells);
        if (m.ok()) {
            // Every accepted picture message ends with the same two bytes.
            EXPECT_EQ(m.data.right(2).toHex(), "a1f5");
        }
    }
    // The record gives the size as sent, padded up to whole cells: 100 x 30 becomes 128 x 32.
    EXPECT_EQ(PreparePictureMessage(bmp(100, 30), MessageSize::Small).record, QStringLiteral("(图片128 x 32) pic.bmp"));
    // Full-width letters in the file name are recorded as plain ASCII, and an 8 x 8 picture is
    // recorded as one 32 x 32 cell.
    EXPECT_EQ(PreparePictureMessage({QStringLiteral("ＡＢ.bmp"), bmp(8, 8).bytes}, MessageSize::Small).record,
              QStringLiteral("(图片32 x 32) AB.bmp"));
}

TEST_F(PictureLineTest, RefusedOrUnsentMessagesAreNotRecorded)
{
    const BlockGlyphs glyphs;
    MessageStripInput strip;
    strip.text = QStringLiteral("#");
    MessageSend in;
    in.message = PrepareTextMessage(strip, MessageSize::Small, glyphs);
    in.addressing = queueInput({});
    EXPECT_FALSE(DownloadPictureMessage(link, op, folder, in).sent);
    // A message stopped by addressing is not recorded, and the small store file is not even
    // created.
    EXPECT_FALSE(SettingsFolder::exists(folder.savePath("DXX.TXT")));
    EXPECT_TRUE(writes().isEmpty());
}

} // namespace
