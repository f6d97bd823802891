// Text drawn as pictures, with square blocks in place of a font: whatever the
// text and the editors' parameters, no drawing surface is larger than its cap
// (2048 pixels a side for static pictures, 200 cells for message strips), and
// what the preparations accept has the size and byte count the frames announce.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QString>

#include "fuzzbytes.h"
#include "fuzzcheck.h"
#include "graphics/picturemessage.h"
#include "graphics/raster.h"
#include "graphics/staticpicture.h"
#include "graphics/textrender.h"

namespace {

// Every character advances one square cell of the font's height; '#' fills
// it pure black, '+' dark grey, anything else draws nothing. Remembers the
// largest surface it was given.
class BlockGlyphs : public GlyphPainter {
public:
    int lineWidth(const QString& line, const FontChoice& font) const override
    {
        return int(std::clamp<qint64>(qint64(line.size()) * font.pixelHeight, 0, 1 << 24));
    }
    int linePitch(const FontChoice& font) const override { return font.pixelHeight; }
    void draw(Raster& r, int x, int y, const QString& line, const FontChoice& font) const override
    {
        widest = std::max(widest, r.width);
        tallest = std::max(tallest, r.height);
        const int d = font.pixelHeight;
        if (d <= 0)
            return;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const qint64 left = x + qint64(i) * d;
            if (left >= r.width)
                break;
            const QChar c = line.at(i);
            if (c != u'#' && c != u'+')
                continue;
            const quint32 colour = c == u'#' ? Raster::kBlack : RasterColour(0x40, 0x40, 0x40);
            for (qint64 py = std::max<qint64>(y, 0); py < std::min<qint64>(qint64(y) + d, r.height); ++py)
                for (qint64 px = std::max<qint64>(left, 0); px < std::min<qint64>(left + d, r.width); ++px)
                    r.set(int(px), int(py), colour);
        }
    }
    mutable int widest = 0;
    mutable int tallest = 0;
};

QString textFrom(const QByteArray& bytes)
{
    // A small alphabet so that lines, ink and blanks all come up often.
    static const char16_t kLetters[] = {u'#', u'+', u' ', u'a', u'字', u'\r', u'\n', u'#'};
    QString text;
    for (char b : bytes) {
        const auto v = static_cast<quint8>(b);
        if (v == 0xFF)
            text += QStringLiteral("\r\n");
        else
            text += QChar(kLetters[v % 8]);
    }
    return text;
}

void textPicture(Bytes& in)
{
    TextPictureInput t;
    // Dot sizes up to the field's 515 and beyond; most inputs take small ones,
    // as a surface at the cap costs 16 MB and a scan of 4 M pixels.
    const quint8 dots = in.next();
    t.font.pixelHeight = dots < 248 ? dots % 68 - 4 : 64 + (dots - 248) * 66;
    t.extraHeight = in.inRange(0, 60);
    t.shift = 2 * in.inRange(-60, 60);
    t.spacing = in.inRange(0, 16);
    t.twipsPerPixel = in.inRange(0, 30);
    t.text = textFrom(in.rest().left(64)); // longer only hits the same caps at more cost
    BlockGlyphs glyphs;
    const PreparedPicture p = PrepareTextPicture(t, glyphs);
    require(glyphs.widest <= kMaxSurfaceSide && glyphs.tallest <= kMaxSurfaceSide,
            "a text picture is drawn on a surface within the cap");
    const Raster& r = p.raster;
    require(r.width <= kMaxSurfaceSide && r.height <= kMaxSurfaceSide && r.width % 16 == 0,
            "a text picture is a multiple of 16 wide and within the cap");
    if (p.ok()) {
        require(r.width > 0 && r.width <= kStaticMaxWidth && r.height <= kStaticMaxHeight &&
                    qint64(r.width) * r.height <= kStaticMaxPixels,
                "an accepted text picture fits the machine");
        require(p.data.size() == qsizetype(r.width / 8) * r.height, "text picture data is width/8 x height");
        require(FindRightInkEdge(r, InkRule::notWhite()).value_or(-1) >= r.width - 16,
                "a text picture ends within 16 columns of its last ink");
    }
}

void textMessage(Bytes& in)
{
    MessageStripInput s;
    const MessageSize size = in.next() & 1 ? MessageSize::Small : MessageSize::Large;
    s.zoom = in.inRange(-20, 20);
    s.shift = in.inRange(-20, 20);
    s.bold = in.next() & 1;
    s.text = textFrom(in.rest().left(256)); // enough to pass the 200-cell cap
    BlockGlyphs glyphs;
    const PreparedMessage m = PrepareTextMessage(s, size, glyphs);
    const int h = StripHeight(size);
    require(glyphs.widest <= kMaxStripCells * h && glyphs.tallest <= h,
            "a message strip is drawn on at most its cap of cells");
    if (m.strip.width > 0)
        require(m.strip.height == h && m.strip.width % h == 0 && m.strip.width <= kMaxStripCells * h,
                "a message strip is whole cells within the cap");
    if (m.ok()) {
        require(m.cells >= 1 && m.cells <= MaxMessageCells(size), "a message has at least one and at most its cells");
        require(m.data.size() == qsizetype(m.cells) * h * (h / 8) + 5 + 2 * m.cells,
                "message data is the packed cells and the cell text");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Bytes in(data, size);
    if (in.next() % 2 == 0)
        textPicture(in);
    else
        textMessage(in);
    return 0;
}
