/*
 * Draws text into rasters through a GlyphPainter, either as a static picture or as a message strip
 * of square cells. Each renderer works out the surface size and the top of each line, collects
 * them in a TextSheet and lets drawSheet apply its ink rule. Helpers turn text into vertical
 * columns and build the list entries whose indexes map to shifts.
 */
#include "graphics/textrender.h"

#include <algorithm>
#include <cmath>

#include "text/codepage.h"

namespace {

// Only CR LF separates lines, so a lone LF stays inside a line; empty text still gives one empty
// line.
QStringList splitLines(const QString& text)
{
    return text.split(QStringLiteral("\r\n"));
}

// Space becomes U+3000 and ASCII 0x21–0x7E move up by 0xFEE0, so 'A' (0x41) becomes U+FF21.
QChar fullWidth(QChar c)
{
    if (c == u' ')
        return QChar(0x3000);
    if (c.unicode() >= 0x21 && c.unicode() <= 0x7E)
        return QChar(char16_t(c.unicode() + 0xFEE0));
    return c;
}

} // namespace

// The first line seeds the result and only a strictly wider line replaces it, so a tie keeps the
// earliest index.
WidestLine MeasureWidestLine(const QStringList& lines, const FontChoice& font, const GlyphPainter& glyphs)
{
    WidestLine widest;
    for (int i = 0; i < lines.size(); ++i) {
        const int w = glyphs.lineWidth(lines.at(i), font);
        if (i == 0 || w > widest.width)
            widest = {w, i};
    }
    return widest;
}

Raster RenderTextPicture(const TextPictureInput& in, const GlyphPainter& glyphs)
{
    const int d = in.font.pixelHeight;
    const QStringList lines = splitLines(in.text);
    const int n = int(lines.size());
    // Height is n·D + (n−1)·S + E; two lines at D = 24, S = 5, E = 0 give 53, computed in qint64
    // so it cannot overflow.
    const qint64 height = qint64(n) * d + qint64(n - 1) * in.spacing + in.extraHeight;
    if (d <= 0 || height <= 0)
        return Raster(0, std::max<qint64>(0, std::min<qint64>(height, kMaxSurfaceSide)));

    const WidestLine widest = MeasureWidestLine(lines, in.font, glyphs);
    const int chars = int(lines.at(widest.index).size());
    const double tpp = in.twipsPerPixel > 0 ? in.twipsPerPixel : 15.0;
    // A margin of 10 × chars / twips per pixel is added; a 200 px widest line of 12 characters at
    // 15 gives 200 + 8 = 208.
    const qint64 width = widest.width + std::llround(10.0 * chars / tpp);
    TextSheet sheet{
        int(std::min<qint64>(width, kMaxSurfaceSide)), int(std::min<qint64>(height, kMaxSurfaceSide)), in.font, {}};
    for (int i = 0; i < n; ++i) {
        // Each line starts at i·(D+S) + V, and the loop stops at the first line that starts at or
        // below the sheet's bottom.
        const qint64 y = qint64(i) * (d + in.spacing) + in.shift;
        if (y >= sheet.height)
            break;
        sheet.lines.push_back({lines.at(i), int(y)});
    }
    return glyphs.drawSheet(sheet, {InkRule::notWhite(), 16, 0});
}

// With H = 48, two lines and Z = −4: 48 / 2 − 4 = 20; splitting always gives at least one line.
int MessageCharacterHeight(const QString& text, int stripHeight, int zoom)
{
    const int n = int(splitLines(text).size());
    return stripHeight / std::max(1, n) + zoom;
}

Raster RenderMessageStrip(const MessageStripInput& in, const GlyphPainter& glyphs)
{
    const int h = in.stripHeight;
    if (h <= 0)
        return Raster();
    const QStringList lines = splitLines(in.text);
    qsizetype longest = 0;
    for (const QString& l : lines)
        longest = std::max(longest, l.size());
    const FontChoice font{in.family, MessageCharacterHeight(in.text, h, in.zoom), in.bold};
    // One H-wide cell per character of the longest line, clamped to 1..1000, so empty text still
    // gives one cell.
    const int cells = int(std::clamp<qsizetype>(longest, 1, kMaxStripCells));
    TextSheet sheet{cells * h, h, font, {}};
    // A zoom that brings the height to 0 or below leaves the sheet without lines.
    if (font.pixelHeight > 0) {
        const int pitch = glyphs.linePitch(font);
        for (int i = 0; i < lines.size(); ++i) {
            // Lines are spaced by the painter's line pitch for this font, not by the strip height.
            const int y = in.shift + i * pitch;
            if (y >= h)
                break;
            sheet.lines.push_back({lines.at(i), y});
        }
    }
    return glyphs.drawSheet(sheet, {InkRule::pureBlack(), h, h});
}

// Lines are padded to equal length; a line whose CP936 encoding is longer than its character count
// is turned to full width so its columns line up. Each column is read from the last line up, so
// "ab" over "cd" gives "ca" and "db".
QString ToVerticalText(const QString& text)
{
    QStringList lines = splitLines(text);
    qsizetype longest = 0;
    for (const QString& l : lines)
        longest = std::max(longest, l.size());
    for (QString& l : lines) {
        l = l.leftJustified(longest, u' ');
        if (cp936::encode(l).size() > l.size())
            for (QChar& c : l)
                c = fullWidth(c);
    }
    QStringList columns;
    for (qsizetype c = 0; c < longest; ++c) {
        QString column;
        for (auto it = lines.crbegin(); it != lines.crend(); ++it)
            column += it->at(c);
        columns << column;
    }
    return columns.join(QStringLiteral("\r\n"));
}

// Index 0 gives −120, 60 gives 0 and 120 gives +120, matching the neutral entry at the middle of
// TextPictureShiftEntries.
int TextPictureShift(int index)
{
    return 2 * index - 120;
}

// Index 20, the neutral entry of MessageShiftEntries, gives 0.
int MessageShift(int index)
{
    return index - 20;
}

// 61 entries; the index is the number of added pixels.
QStringList ExtraHeightEntries()
{
    QStringList e{QStringLiteral("原形")};
    for (int n = 1; n <= 60; ++n)
        e << QStringLiteral("+") + QString::number(n);
    return e;
}

namespace {
// 2·reach + 1 entries, from the furthest up through the neutral entry at index reach to the
// furthest down.
QStringList upDownEntries(int reach)
{
    QStringList e;
    for (int n = reach; n >= 1; --n)
        e << QStringLiteral("上移") + QString::number(n);
    e << QStringLiteral("原形");
    for (int n = 1; n <= reach; ++n)
        e << QStringLiteral("下移") + QString::number(n);
    return e;
}
} // namespace

QStringList TextPictureShiftEntries()
{
    return upDownEntries(60);
}

QStringList MessageShiftEntries()
{
    return upDownEntries(20);
}

// 41 entries, with the neutral entry at index 20.
QStringList ZoomEntries()
{
    QStringList e;
    for (int n = 20; n >= 1; --n)
        e << QStringLiteral("缩小") + QString::number(n);
    e << QStringLiteral("原形");
    for (int n = 1; n <= 20; ++n)
        e << QStringLiteral("放大") + QString::number(n);
    return e;
}
