/*
 * Tests the save-file side of the picture features and the picture decoder. PictureFilesTest gives
 * each test a fresh temporary SettingsFolder: read() goes through the folder's save path, while
 * put() writes under savefiles directly so a test can plant a file for a loader to find. The first
 * tests round-trip the picture editor settings, the editor text and the thirty-line message
 * stores. A table then drives the field checks. The rest feed DecodePicture hand-built, broken or
 * truncated BMP, GIF, PNG and ICO bytes and check what is refused, with which message, and what
 * colour each pixel becomes.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include "graphics/picturechecks.h"
#include "graphics/picturefile.h"
#include "graphics/picturemessage.h"
#include "graphics/picturesettings.h"
#include "graphics/staticpicture.h"
#include "settings/settingsfolder.h"
#include "support/files.h"
#include "support/picturefilekinds.h"
#include "text/codepage.h"

namespace {

class PictureFilesTest : public ::testing::Test {
protected:
    // Reads through SettingsFolder::savePath, so it sees exactly the file the code under test
    // wrote.
    QByteArray read(const char* name) { return fileBytes(folder.savePath(QString::fromLatin1(name))); }
    void put(const char* name, const QByteArray& bytes)
    {
        // Writes straight into the savefiles subfolder without going through SettingsFolder; the
        // ASSERT aborts only this helper, so callers carry on after a failed write.
        ASSERT_TRUE(writeFileBytes(dir.path() + "/savefiles/" + name, bytes));
    }
    QTemporaryDir dir;
    SettingsFolder folder{dir.path()};
};

TEST_F(PictureFilesTest, PictureSettingsRoundTrip)
{
    PictureEditorSettings s;
    s.dots = QStringLiteral("48");
    s.font = 3;
    s.shift = 0;
    s.bold = false;
    s.grey = QStringLiteral("-7");
    ASSERT_TRUE(SavePictureEditorSettings(folder, s));
    // Eleven CRLF-separated lines with no trailing CRLF; fields the test left untouched are
    // written with their default values.
    EXPECT_EQ(read("jz_pic_cs.txt"), "48\r\n5\r\n3\r\n0\r\n0\r\n0\r\n8\r\n150\r\n16\r\n-7\r\n1");
    // count is how many lines were accepted, here all 11.
    const PictureEditorSettingsRead r = LoadPictureEditorSettings(folder, 4);
    EXPECT_EQ(r.count, 11);
    PictureEditorSettings back;
    // Applying copies back the fields that were set, so the reloaded values must equal the saved
    // ones.
    ApplyPictureEditorSettings(r, back);
    EXPECT_EQ(back.dots, s.dots);
    EXPECT_EQ(back.font, 3);
    EXPECT_FALSE(back.bold);
    EXPECT_EQ(back.grey, s.grey);
}

TEST_F(PictureFilesTest, ABadLineStopsLoadingAndKeepsWhatWasSet)
{
    // A valid eleven-line file; each case spoils exactly one line of a copy of it.
    const QList<QByteArray> good{"48", "5", "1", "60", "0", "1", "8", "150", "16", "50", "1"};
    struct Case {
        int line; // 0-based
        const char* value;
    };
    // Most values sit just past a limit, for example 515 where the dot-size check accepts up to
    // 514, or 700 for a grey value limited to 650.
    const Case cases[] = {{0, "abc"}, {0, "515"}, {1, "17"},  {2, "4"},  {3, "121"}, {4, "61"},
                          {5, "2"},   {6, "x"},   {7, "591"}, {8, "-1"}, {9, "700"}, {10, "10"}};
    for (const Case& c : cases) {
        QList<QByteArray> lines = good;
        lines[c.line] = c.value;
        QByteArray file;
        for (int i = 0; i < lines.size(); ++i)
            file += lines[i] + (i + 1 < lines.size() ? "\r\n" : "");
        put("jz_pic_cs.txt", file);
        EXPECT_EQ(LoadPictureEditorSettings(folder, 4).count, c.line) << c.line << " " << c.value;
    }
    put("jz_pic_cs.txt", "48\r\n5\r\n1");
    // A file with only three lines is rejected as a whole rather than partly applied.
    EXPECT_EQ(LoadPictureEditorSettings(folder, 4).count, 0) << "a short file changes nothing";
}

TEST_F(PictureFilesTest, PictureTextKeepsEvenAnEmptyEditor)
{
    // Without a saved file, the editor shows its default prompt text.
    EXPECT_EQ(LoadPictureEditorText(folder), QStringLiteral("在这里输入图文字符信息"));
    ASSERT_TRUE(SavePictureEditorText(folder, QStringLiteral("台标\r\n第二行")));
    // The text is stored in code page 936 with its CRLF kept as written.
    EXPECT_EQ(read("pic_char.txt"), cp936::encode(QStringLiteral("台标\r\n第二行")));
    EXPECT_EQ(LoadPictureEditorText(folder), QStringLiteral("台标\r\n第二行"));
    // Saving an empty editor still writes the file, but with no bytes.
    ASSERT_TRUE(SavePictureEditorText(folder, QString()));
    EXPECT_EQ(read("pic_char.txt"), QByteArray());
    // An empty file loads as the default prompt, just as a missing one does.
    EXPECT_EQ(LoadPictureEditorText(folder), QStringLiteral("在这里输入图文字符信息"));
}

QByteArray storeFile(const std::function<QString(int)>& text, int lines)
{
    QStringList out;
    for (int k = 1; k <= lines; ++k)
        out << QStringLiteral("[%1]:").arg(k, 2, 10, QLatin1Char('0')) + text(k);
    return cp936::encode(out.join("\r\n"));
}

TEST_F(PictureFilesTest, MessageStoreIsAlwaysThirtyLines)
{
    // The text given to every slot that has never been recorded.
    const auto unknown = [](int) { return QStringLiteral("计算机无信息记录(设备端未知)"); };
    RecordMessage(folder, MessageSize::Small, 1, QStringLiteral("你好 世界"));
    // Recording into slot 1 of the small store creates all 30 lines, slot 1 holding the text and
    // the rest the unknown marker.
    EXPECT_EQ(read("DXX.TXT"), storeFile([&](int k) { return k == 1 ? QStringLiteral("你好 世界") : unknown(k); }, 30));
    // Small messages go to DXX.TXT only; the large store DXD.TXT is not created.
    EXPECT_EQ(read("DXD.TXT"), kMissingFile);

    // A second record changes only its own slot and keeps slot 1.
    RecordMessage(folder, MessageSize::Small, 5, QStringLiteral("五"));
    EXPECT_EQ(read("DXX.TXT"),
              storeFile(
                  [&](int k) {
                      return k == 1 ? QStringLiteral("你好 世界") : k == 5 ? QStringLiteral("五") : unknown(k);
                  },
                  30));

    // A short file keeps its lines and gains the missing ones; a long one is cut at 30.
    put("DXD.TXT", storeFile([](int k) { return QString::number(k); }, 3));
    RecordMessage(folder, MessageSize::Large, 5, QStringLiteral("x"));
    EXPECT_EQ(
        read("DXD.TXT"),
        storeFile([&](int k) { return k <= 3   ? QString::number(k)
                                      : k == 5 ? QStringLiteral("x")
                                               : unknown(k); }, 30));
    // A 33-line store comes back cut to 30 lines after one record.
    put("DXD.TXT", storeFile([](int k) { return QString::number(k); }, 33));
    // The file keeps all 40 characters, but the returned summary holds only the first 30 of them.
    const QString summary = RecordMessage(folder, MessageSize::Large, 30, QString(40, u'长'));
    EXPECT_EQ(read("DXD.TXT"), storeFile([](int k) { return k == 30 ? QString(40, u'长') : QString::number(k); }, 30));
    EXPECT_TRUE(summary.endsWith(QStringLiteral("[30]:") + QString(30, u'长')));
}

TEST(PictureFieldChecks, Table)
{
    // One row per check: an empty message means the text must be accepted, otherwise message and
    // reset give the expected warning and the replacement text put back into the field.
    struct Case {
        FieldCheck (*check)(const QString&);
        const char* text;
        const char* message; // "" accepted
        const char* reset;
    };
    // The rows probe each check at its limit and one step past: 514 and 515 dots, 60000 and 60001
    // seconds, -650 to 650 for grey, 590 and 591 for position, 364 and 365 for static text.
    const Case cases[] = {
        {CheckPictureDotSize, "", "", ""},
        {CheckPictureDotSize, "514", "", ""},
        {CheckPictureDotSize, "515", "字符原形最大点阵不能超过512*512，最大像素不能超过265216", "32"},
        {CheckPictureDotSize, "ab", "输入应为数字", "32"},
        {CheckPictureDisplayTime, "60000", "", ""},
        {CheckPictureDisplayTime, "60001", "定时时间不能大于60000秒(16.6小时)", "0"},
        {CheckPictureDisplayTime, "1.5", "定时时间必须为十进制数", "0"},
        {CheckGreyAdjustment, "-", "", ""},
        {CheckGreyAdjustment, "+", "", ""},
        {CheckGreyAdjustment, "-7", "", ""},
        {CheckGreyAdjustment, "650", "", ""},
        {CheckGreyAdjustment, "700", "数值应在-650～650之间", ""},
        {CheckGreyAdjustment, "-651", "数值应在-650～650之间", ""},
        {CheckGreyAdjustment, "x", "输入应为-650～650之间的十进制数字", ""},
        {CheckGreyAdjustment, "5x", "输入应为-650～650之间的十进制数字", ""},
        {CheckPicturePosition, "590", "", ""},
        {CheckPicturePosition, "591", "Pal制式取值范围最大值为590，Ntsc制式取值范围最大值为490", "70"},
        {CheckPicturePosition, "a", "输入应为数字", "70"},
        {CheckStaticTextDotSize, "364", "", ""},
        {CheckStaticTextDotSize, "365", "字符原形最大点阵不能超过360*360，最大像素不能超过133120", "32"},
        {CheckStaticTextDotSize, "q", "输入应为数字", "32"},
    };
    for (const Case& c : cases) {
        const FieldCheck v = c.check(QString::fromUtf8(c.text));
        // An empty C string marks a row that must be accepted.
        EXPECT_EQ(v.accepted, *c.message == 0) << c.text;
        if (!v.accepted) {
            EXPECT_EQ(v.message, QString::fromUtf8(c.message)) << c.text;
            EXPECT_EQ(v.replacement, QString::fromUtf8(c.reset)) << c.text;
            EXPECT_EQ(v.title, QStringLiteral("错误"));
        }
    }
    // A lone sign or an empty field counts as grey 0, which is why "-" and "+" pass the check
    // above.
    EXPECT_EQ(GreyValue(QStringLiteral("-")), 0);
    EXPECT_EQ(GreyValue(QString()), 0);
    EXPECT_EQ(GreyValue(QStringLiteral("-7")), -7);
}

// ---- picture files that are not what they claim

QByteArray encoded(const QImage& img, const char* format)
{
    // Encodes an image into memory in the given format, so tests can build picture files without
    // touching disk.
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    return bytes;
}

std::optional<Raster> decode(const QByteArray& bytes)
{
    // Decodes under the file limits and a fixed name, keeping only the raster; a refused picture
    // gives an empty optional.
    return DecodePicture({QStringLiteral("f.bmp"), bytes}, FilePictureLimits).raster;
}

TEST(PictureDecoding, BrokenFilesAreRefusedWithTheirName)
{
    QImage img(64, 64, QImage::Format_RGB32);
    img.fill(Qt::black);
    const QByteArray whole = encoded(img, "BMP");
    // An empty file, a BMP cut after 20 bytes, and plain text are each refused with the same
    // message that names the file.
    for (const QByteArray& bytes : {QByteArray(), whole.left(20), QByteArray("just some text\r\n")}) {
        const PictureLoad load = DecodePicture({QStringLiteral("f.bmp"), bytes}, FilePictureLimits);
        EXPECT_FALSE(load.raster);
        EXPECT_EQ(load.refusal, QStringLiteral("无法识别这个图片文件：f.bmp"));
    }
}

TEST(PictureDecoding, DeclaredSizeIsJudgedBeforeDecoding)
{
    // A 54-byte header declaring 10000 x 10000 pixels and no pixel data.
    QByteArray bmp =
        QByteArray::fromHex("424d00000000000000003600000028000000000000000000000001001800000000000000000013"
                            "0b0000130b00000000000000000000");
    // Writes a 32-bit value in little-endian order; offsets 18 and 22 are the width and height
    // fields of the BMP info header.
    auto put32 = [&](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            bmp[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    put32(18, 10000);
    put32(22, 10000);
    int asked = 0;
    // The limits callback must be asked exactly once, with the size the header declares, even
    // though no pixel data follows.
    const PictureLoad load = DecodePicture({QStringLiteral("huge.bmp"), bmp}, [&](int w, int h) {
        ++asked;
        EXPECT_EQ(w, 10000);
        EXPECT_EQ(h, 10000);
        return FilePictureLimits(w, h);
    });
    EXPECT_EQ(asked, 1);
    // The width of 10000 exceeds 896, so the picture is refused on its declared size alone.
    EXPECT_EQ(load.refusal, QStringLiteral("图片的宽度不能大于896像素"));
}

TEST(PictureDecoding, AGifDrawsOnItsWholeScreenWhateverItDeclared)
{
    // The decoder declares the first frame's height (1) but decodes the whole
    // screen: judged after decoding, and never decoded past the pixel cap.
    struct Case {
        int screenWidth;
        int screenHeight;
        QString refusal;
    };
    // At 800 x 600 the decoded screen is judged and fails on height; at 800 x 6000 (4.8 million
    // pixels) decoding stops at the pixel cap and the file counts as unreadable.
    const Case cases[] = {
        {800, 600, QStringLiteral("图片的高度不能大于560线")},
        {800, 6000, QStringLiteral("无法识别这个图片文件：tall.gif")}, // 4.8 M pixels
    };
    for (const Case& c : cases) {
        QByteArray gif = QByteArray::fromHex("474946383961000000008000"
                                             "00ffffff000000"                     // screen, 2 colours
                                             "2c00000000010001000002024c01003b"); // a 1 x 1 frame
        // Bytes 6 to 9 of a GIF are the logical screen width and height, little-endian.
        gif[6] = char(c.screenWidth & 0xFF);
        gif[7] = char(c.screenWidth >> 8);
        gif[8] = char(c.screenHeight & 0xFF);
        gif[9] = char(c.screenHeight >> 8);
        const PictureLoad load = DecodePicture({QStringLiteral("tall.gif"), gif}, FilePictureLimits);
        EXPECT_FALSE(load.raster) << c.screenHeight;
        EXPECT_EQ(load.refusal, c.refusal) << c.screenHeight;
    }
}

TEST(PictureDecoding, PaletteAndTransparency)
{
    QImage indexed(2, 1, QImage::Format_Indexed8);
    // Palette index 0 is white and index 1 black, so the decoder must look colours up rather than
    // use the indices.
    indexed.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    indexed.setPixel(0, 0, 1);
    indexed.setPixel(1, 0, 0);
    auto r = decode(encoded(indexed, "BMP"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->at(0, 0), Raster::kBlack);
    EXPECT_EQ(r->at(1, 0), Raster::kWhite);

    QImage alpha(3, 1, QImage::Format_ARGB32);
    alpha.setPixel(0, 0, qRgba(0, 0, 0, 0));   // invisible black
    alpha.setPixel(1, 0, qRgba(0, 0, 0, 255)); // black
    alpha.setPixel(2, 0, qRgba(0, 0, 0, 128)); // half covered
    r = DecodePicture({QStringLiteral("a.png"), encoded(alpha, "PNG")}, FilePictureLimits).raster;
    ASSERT_TRUE(r);
    // A fully transparent pixel becomes white whatever its colour.
    EXPECT_EQ(r->at(0, 0), Raster::kWhite);
    EXPECT_EQ(r->at(1, 0), Raster::kBlack);
    // The half-covered black pixel is expected at 127, which is 255 minus its alpha of 128, as if
    // black were laid over white.
    EXPECT_EQ(r->at(2, 0), RasterColour(127, 127, 127));

    // GIF89a, 1 x 1, colour 0 black and transparent, the pixel colour 0.
    const QByteArray gif =
        QByteArray::fromHex("47494638396101000100800000000000ffffff21f90401000000002c00000000010001000002024401003b");
    r = DecodePicture({QStringLiteral("t.gif"), gif}, FilePictureLimits).raster;
    ASSERT_TRUE(r);
    // The GIF's transparent colour also turns white, although that colour is black.
    EXPECT_EQ(r->at(0, 0), Raster::kWhite);
}

// An icon of one image, 2 x 1 pixels: the left pixel black under a set mask
// bit (transparent), the right one black and shown. Rows are one row here.
QByteArray iconWithMask(int bits, const QByteArray& colourRow, QList<QRgb> palette = {})
{
    // Appends a little-endian value of the given width in bytes.
    auto le = [](QByteArray& b, quint32 v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b.append(char((v >> (8 * i)) & 0xFF));
    };
    QByteArray row = colourRow;
    // Pads the colour row to a multiple of 4 bytes, as bitmap rows require.
    while (row.size() % 4)
        row.append('\0');
    // The AND mask row: its first bit is set, marking the left pixel transparent, padded to 4
    // bytes.
    const QByteArray mask = QByteArray::fromHex("80000000");
    QByteArray image;
    le(image, 40, 4);
    le(image, 2, 4);
    le(image, 2, 4); // colours and mask
    le(image, 1, 2);
    le(image, quint32(bits), 2);
    le(image, 0, 4);
    // The image data size is one colour row plus one mask row.
    le(image, quint32(row.size() + mask.size()), 4);
    le(image, 0, 4);
    le(image, 0, 4);
    // The palette size; zero for depths that store colours directly.
    le(image, quint32(palette.size()), 4);
    le(image, 0, 4);
    for (QRgb c : palette)
        le(image, c & 0xFFFFFF, 4);
    image += row + mask;
    QByteArray file;
    // The icon directory header: reserved 0, type 1 for an icon, one image.
    le(file, 0, 2);
    le(file, 1, 2);
    le(file, 1, 2);
    // The directory entry: width 2, height 1, no colour count, a reserved byte, then planes, bit
    // depth, the data size and offset 22, which is the 6-byte header plus the 16-byte entry.
    file.append(char(2));
    file.append(char(1));
    file.append(char(0));
    file.append(char(0));
    le(file, 1, 2);
    le(file, quint32(bits), 2);
    le(file, quint32(image.size()), 4);
    le(file, 22, 4);
    return file + image;
}

QByteArray pngIcon()
{
    QImage img(2, 1, QImage::Format_ARGB32);
    img.setPixel(0, 0, qRgba(0, 0, 0, 0));
    img.setPixel(1, 0, qRgba(0, 0, 0, 255));
    const QByteArray png = encoded(img, "PNG");
    // The same directory layout, but the image data is a whole PNG whose transparent left pixel
    // comes from its alpha channel, not from a mask.
    QByteArray file = QByteArray::fromHex("000001000100") + QByteArray::fromHex("0201000001002000");
    for (quint32 v : {quint32(png.size()), quint32(22)})
        for (int i = 0; i < 4; ++i)
            file.append(char((v >> (8 * i)) & 0xFF));
    return file + png;
}

// Whatever depth an icon is stored in, a pixel its mask (or alpha) leaves
// transparent is white on the machine, not a lit dot.
TEST(PictureDecoding, AnIconsTransparentPixelsAreWhite)
{
    const struct Case {
        const char* name;
        QByteArray file;
    } cases[] = {
        {"24 bits", iconWithMask(24, QByteArray(6, '\0'))},
        {"32 bits without alpha", iconWithMask(32, QByteArray(8, '\0'))},
        {"32 bits with alpha", iconWithMask(32, QByteArray::fromHex("00000000000000FF"))},
        {"8 bits", iconWithMask(8, QByteArray(2, '\0'), {qRgb(0, 0, 0), qRgb(255, 255, 255)})},
        {"1 bit", iconWithMask(1, QByteArray(1, '\0'), {qRgb(0, 0, 0), qRgb(255, 255, 255)})},
        {"PNG inside", pngIcon()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = DecodePicture({QStringLiteral("i.ico"), c.file}, FilePictureLimits).raster;
        ASSERT_TRUE(r);
        ASSERT_EQ(r->width, 2);
        // Every depth must give a white left pixel and a black right one.
        EXPECT_EQ(r->at(0, 0), Raster::kWhite);
        EXPECT_EQ(r->at(1, 0), Raster::kBlack);
    }
}

// Every path that loads a picture file reads it through ReadPictureFile and
// decodes it for a static picture (or logo) and for a message.
TEST(PictureDecoding, EveryKindOfFileIsLoadedOrRefusedWhole)
{
    QTemporaryDir dir;
    // Each kind from the support helper is a path in dir, labelled, with whether it should load as
    // a picture.
    for (const PictureFileKind& kind : makePictureFileKinds(dir.path())) {
        QString problem;
        const auto file = ReadPictureFile(kind.path, &problem);
        // Reading must succeed exactly for regular files no larger than kMaxPictureFileBytes;
        // directories and other non-files fail at read time.
        const bool regular = QFileInfo(kind.path).isFile() && QFileInfo(kind.path).size() <= kMaxPictureFileBytes;
        EXPECT_EQ(bool(file), regular) << kind.label << ": " << problem.toStdString();
        if (!file)
            continue;
        const PreparedPicture still = PrepareFilePicture(*file, 0);
        const PreparedMessage message = PreparePictureMessage(*file, MessageSize::Large);
        EXPECT_EQ(still.ok(), kind.loads) << kind.label << ": " << still.refusal.toStdString();
        EXPECT_EQ(message.ok(), kind.loads) << kind.label;
        // A readable file that is not a picture must be refused for both uses, naming the file and
        // leaving no data to send.
        if (!kind.loads) {
            const QString refusal = QStringLiteral("无法识别这个图片文件：") + QFileInfo(kind.path).fileName();
            EXPECT_EQ(still.refusal, refusal) << kind.label;
            EXPECT_TRUE(still.data.isEmpty() && message.data.isEmpty()) << kind.label;
        }
    }
}

TEST(PictureDecoding, EveryPrefixOfAPictureIsRefusedOrDecodesToTheWhole)
{
    QTemporaryDir dir;
    for (const PictureFileKind& kind : makePictureFileKinds(dir.path())) {
        if (!kind.loads)
            continue;
        const QByteArray whole = fileBytes(kind.path);
        const auto full = decode(whole);
        ASSERT_TRUE(full) << kind.label;
        // Decodes every truncation of the file; each must be refused or give exactly the pixels of
        // the whole, never a partial picture.
        for (qsizetype n = 0; n < whole.size(); ++n) {
            const auto part = decode(whole.left(n));
            if (part) {
                EXPECT_EQ(part->pixels, full->pixels) << kind.label << " cut after " << n << " bytes";
            }
        }
    }
}

TEST(PictureDecoding, StandardInputIsReadUpToTheCap)
{
    // Exactly the cap is accepted and read in full; one byte more is refused with the size
    // message.
    for (const qint64 size : {kMaxPictureFileBytes, kMaxPictureFileBytes + 1}) {
        QBuffer stream;
        stream.setData(QByteArray(size, 'x'));
        stream.open(QIODevice::ReadOnly);
        QString problem;
        const auto file = ReadPictureStream(stream, QStringLiteral("stdin"), &problem);
        EXPECT_EQ(bool(file), size <= kMaxPictureFileBytes) << size;
        if (file) {
            EXPECT_EQ(file->bytes.size(), size);
        } else {
            EXPECT_EQ(problem, QStringLiteral("larger than 32 MB"));
        }
    }
}

} // namespace
