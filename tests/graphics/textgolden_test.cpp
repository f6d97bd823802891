// Text pictures and message strips drawn with the installed fonts, pinned
// byte for byte: each row of the table is drawn and prepared for sending, and
// a digest of the raster's pixels (colour values included) and of the packed
// bytes must stay what the line-by-line renderer made when the table was
// written. A change to the rasteriser that moves one dot fails here.
//
// The digests belong to the fonts and FreeType of the build machine; a row
// whose font is missing is skipped. To write the table anew (only ever for a
// change of fonts, never to make a renderer pass), run with
// CAPTIONDESK_PRINT_DIGESTS=1 and copy the printed rows.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFontDatabase>

#include "graphics/picturemessage.h"
#include "graphics/staticpicture.h"
#include "graphics/textrender.h"

namespace {

const char* const kZen = "WenQuanYi Zen Hei";
const char* const kSharp = "WenQuanYi Zen Hei Sharp"; // embedded bitmaps
const char* const kSans = "DejaVu Sans";
const char* const kSerif = "Liberation Serif";

void addRaster(QCryptographicHash& h, const Raster& r)
{
    const qint32 size[2] = {r.width, r.height};
    h.addData(QByteArrayView(reinterpret_cast<const char*>(size), sizeof size));
    h.addData(
        QByteArrayView(reinterpret_cast<const char*>(r.pixels.data()), qsizetype(r.pixels.size() * sizeof(quint32))));
}

QString digestOf(const Raster& drawn, const QByteArray& data, const QString& refusal)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    addRaster(h, drawn);
    h.addData(data);
    h.addData(refusal.toUtf8());
    return QString::fromLatin1(h.result().toHex().left(24));
}

bool installed(const char* family)
{
    return QFontDatabase::families().contains(QString::fromUtf8(family));
}

bool printing()
{
    return qEnvironmentVariableIsSet("CAPTIONDESK_PRINT_DIGESTS");
}

QString repeated(const QString& line, int times, const QString& join = QStringLiteral("\r\n"))
{
    return QStringList(times, line).join(join);
}

// Texts shared by both tables; the longer ones reach past the 2048-dot surface.
QString textOf(const char* key)
{
    const QString k = QString::fromUtf8(key);
    if (k == "8x28")
        return repeated(QString(28, u'中'), 8); // the 896 x 296 picture
    if (k == "wide")
        return QString(70, u'国') + QStringLiteral("gjpqy");
    if (k == "tall")
        return repeated(QStringLiteral("字幕Ag"), 70);
    if (k == "mixed")
        return QStringLiteral("字幕机 CaptionDesk 2024\r\n（全角）ÄÖÜ ßfi gjpqy\r\n\r\n末行 |_|");
    if (k == "blank lines")
        return QStringLiteral("\r\n\r\n");
    if (k == "spaces")
        return QStringLiteral("   \r\n ");
    if (k == "stacked marks") // accents far above and below their cell, cut where a line's reach ends
        return QStringLiteral("x") + QString(12, QChar(0x0301)) + QString(12, QChar(0x0323)) + QStringLiteral("\r\n") +
               QStringLiteral("y") + QString(12, QChar(0x0302));
    if (k == "empty")
        return {};
    return k; // the key is the text
}

struct PictureCase {
    const char* text;
    const char* family;
    int dots;
    bool bold;
    int extra, shift, spacing;
    double twips;
    const char* digest;
};

// Text picture rows: text, font, dots, bold, E, V, S, twips per pixel, digest.
const PictureCase kPictures[] = {
    {"8x28", kZen, 32, true, 5, 0, 5, 15, "233b7437552cddd4525c05c9"},
    {"8x28", kSharp, 32, false, 5, 0, 5, 15, "357d0a0b34261749e7844ef9"},
    {"8x28", kZen, 32, true, 0, -40, 0, 15, "c65a90384bf4c0aa4252017e"},
    {"8x28", kZen, 32, true, 60, 120, 5, 15, "e7343540edd384b843a3e791"},
    {"mixed", kZen, 16, false, 0, 0, 5, 15, "75cb9a75f5d8b5a9eb98ed16"},
    {"mixed", kZen, 24, true, 3, -7, 0, 15, "e329202a88e7cc28a362eae3"},
    {"mixed", kSans, 20, false, 0, 0, 0, 15, "b21a6c010411ad84b342fde5"},
    {"mixed", kSans, 40, true, 0, 9, 2, 12, "374803df1bbccaa02ba58179"},
    {"mixed", kSerif, 40, false, 1, 0, -12, 15, "092342c2d64f055a863f7743"},
    {"mixed", kSerif, 9, false, 0, 0, 1, 15, "e277399ce0025ca2a0c9a747"},
    {"mixed", kSharp, 12, false, 0, 3, 0, 15, "31ca2753960b9a80c2417dc8"},
    {"Wfj", kSerif, 64, false, 0, 0, 5, 1000, "c86c6a3d6d91e30413af6860"},
    {"Wfj", kSans, 64, true, 0, -70, 5, 15, "447577b55984bdf5f7b91bf8"},
    {"gjpqy\r\nÅÉ", kSerif, 48, false, 0, 0, 0, 15, "343cec30d24c573982af6e86"},
    {"一口I", kZen, 8, false, 0, 0, 5, 15, "a770a6d3d9af25c2100e2ef4"},
    {"一口I", kZen, 1, false, 0, 0, 5, 15, "baf46f259d73bb26c474580c"},
    {"一口I", kZen, 200, true, 0, 0, 5, 15, "b918a89b2dc7598176471124"},
    {"一口I", kZen, 0, false, 0, 0, 5, 15, "c258cbbd3ae78a7ab41bc432"},
    {"wide", kZen, 32, false, 0, 0, 5, 15, "7db670b0fb8b7d86e31f4a4f"},
    {"tall", kZen, 32, false, 0, 0, 5, 15, "1d1ec944e224d3310f635986"},
    {"tall", kSans, 24, false, 2, 2, 0, 15, "865184bf799f0cd9ec764833"},
    {"stacked marks", kSans, 16, false, 0, 60, 40, 15, "433e15523d61c6e1573bf77d"},
    {"stacked marks", kSans, 16, false, 0, 60, 40, 1, "433e15523d61c6e1573bf77d"},
    {"blank lines", kZen, 32, false, 0, 0, 5, 15, "a475b7a2aced209920057678"},
    {"spaces", kZen, 32, false, 0, 0, 5, 15, "0e3953324ffad02af1a5e183"},
    {"empty", kZen, 32, false, 0, 0, 5, 15, "496be0ad336baa6032fca9b2"},
    {"\r\n", kZen, 32, false, 0, 0, 5, 15, "991ad9009256d3aef72368de"},
};

struct StripCase {
    const char* text;
    const char* family;
    MessageSize size;
    int zoom, shift;
    bool bold;
    const char* digest;
};

// Message strip rows: text, font, size, Z, V, bold, digest.
const StripCase kStrips[] = {
    {"8x28", kZen, MessageSize::Large, 0, 0, false, "82a697760915697a2a63895c/dcd24958"},
    {"8x28", kZen, MessageSize::Small, 10, -5, true, "0013769ee347a092bb5a019a/60c6e7c7"},
    {"mixed", kZen, MessageSize::Large, 0, 0, true, "ac84090c57cc09a963745baf/f61db0bc"},
    {"mixed", kSans, MessageSize::Small, -3, 4, false, "71419aba82585acd255f7044/58a95aa7"},
    {"mixed", kSerif, MessageSize::Large, 20, -20, false, "e9cca8351cebb51b439944d9/74c6bc0d"},
    {"mixed", kSharp, MessageSize::Small, 0, 0, false, "7923908b01e2049768c472a4/16e8b1d5"},
    {"gjpqy\r\nÅÉ", kSerif, MessageSize::Large, 5, 0, false, "7c695b3c05d75f44aedbf3f0/2d7566dd"},
    {"一口I", kZen, MessageSize::Large, -20, 20, false, "6c31b115a4eff8e1899ffefb/2555ae04"},
    {"一口I", kZen, MessageSize::Small, -31, 0, false, "40a4acacdf580c290dca9ccb/c0b9d7c5"},
    {"一口I", kZen, MessageSize::Small, -40, 0, false, "ff0e3f8a1376f1bfde82e629/af5570f5"},
    {"wide", kZen, MessageSize::Large, 0, 0, false, "80be4a3648476db976d3a428/651df987"},
    {"tall", kZen, MessageSize::Small, 0, 0, false, "ff0e3f8a1376f1bfde82e629/af5570f5"},
    {"stacked marks", kSans, MessageSize::Large, -8, 30, false, "4d1d9206e86f3d9cfa05a31e/378f7947"},
    {"spaces", kZen, MessageSize::Large, 0, 0, false, "a141268683d93eb99b37cba4/af5570f5"},
    {"empty", kZen, MessageSize::Large, 0, 0, false, "a141268683d93eb99b37cba4/af5570f5"},
};

// The installed fonts drawn line by line, each line on its own raster of the
// whole text (GlyphPainter's own drawSheet), as they were drawn before the
// one-sheet painter.
class LineByLine final : public GlyphPainter {
public:
    int lineWidth(const QString& line, const FontChoice& font) const override
    {
        return SystemGlyphs().lineWidth(line, font);
    }
    int linePitch(const FontChoice& font) const override { return SystemGlyphs().linePitch(font); }
    void draw(Raster& r, int x, int y, const QString& line, const FontChoice& font) const override
    {
        SystemGlyphs().draw(r, x, y, line, font);
    }
};

std::string rowName(int index, const char* text, const char* family)
{
    std::string name = "row" + std::to_string(index) + "_" + text + "_" + family;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

TEST(TextGolden, PicturesDrawAsBefore)
{
    int index = 0;
    for (const PictureCase& c : kPictures) {
        SCOPED_TRACE(rowName(index++, c.text, c.family));
        if (!installed(c.family)) {
            std::printf("skipped: %s not installed\n", c.family);
            continue;
        }
        TextPictureInput in;
        in.text = textOf(c.text);
        in.font = {QString::fromUtf8(c.family), c.dots, c.bold};
        in.extraHeight = c.extra;
        in.shift = c.shift;
        in.spacing = c.spacing;
        in.twipsPerPixel = c.twips;
        const Raster drawn = RenderTextPicture(in);
        const PreparedPicture p = PrepareTextPicture(in);
        EXPECT_EQ(p.raster.pixels, drawn.pixels);
        const Raster lineByLine = RenderTextPicture(in, LineByLine());
        EXPECT_EQ(lineByLine.width, drawn.width);
        EXPECT_TRUE(lineByLine.pixels == drawn.pixels) << "the sheet and the lines one by one differ";
        const QString digest = digestOf(drawn, p.data, p.refusal);
        if (printing())
            std::printf("%s %dx%d\n", qPrintable(digest), drawn.width, drawn.height);
        EXPECT_EQ(digest, QString::fromLatin1(c.digest)) << drawn.width << "x" << drawn.height;
    }
}

TEST(TextGolden, StripsDrawAsBefore)
{
    int index = 0;
    for (const StripCase& c : kStrips) {
        SCOPED_TRACE(rowName(index++, c.text, c.family));
        if (!installed(c.family)) {
            std::printf("skipped: %s not installed\n", c.family);
            continue;
        }
        MessageStripInput in;
        in.text = textOf(c.text);
        in.family = QString::fromUtf8(c.family);
        in.stripHeight = StripHeight(c.size);
        in.zoom = c.zoom;
        in.shift = c.shift;
        in.bold = c.bold;
        const Raster drawn = RenderMessageStrip(in);
        const PreparedMessage m = PrepareTextMessage(in, c.size);
        const Raster lineByLine = RenderMessageStrip(in, LineByLine());
        EXPECT_EQ(lineByLine.width, drawn.width);
        EXPECT_TRUE(lineByLine.pixels == drawn.pixels) << "the sheet and the lines one by one differ";
        const QString digest =
            digestOf(drawn, m.data, m.refusal) + QStringLiteral("/") + digestOf(m.strip, {}, {}).left(8);
        if (printing())
            std::printf("%s %dx%d\n", qPrintable(digest), drawn.width, drawn.height);
        EXPECT_EQ(digest, QString::fromLatin1(c.digest)) << drawn.width << "x" << drawn.height;
    }
}

} // namespace
