#include "graphics/glyphs.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QtEndian>

namespace {

QFont qtFont(const FontChoice& f)
{
    QFont font(f.family);
    font.setPixelSize(std::max(1, f.pixelHeight));
    font.setBold(f.bold);
    // Anti-aliased edges would be ink for one rule and paper for another.
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias));
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

// A toolkit pixel 0xAARRGGBB as a raster colour 0x00BBGGRR.
quint32 rasterColour(QRgb c)
{
    return qbswap(quint32(c)) >> 8;
}

class QtGlyphPainter : public GlyphPainter {
public:
    int lineWidth(const QString& line, const FontChoice& font) const override
    {
        if (font.pixelHeight <= 0)
            return 0;
        std::lock_guard lock(m_mutex);
        return metrics(font).horizontalAdvance(line);
    }

    int linePitch(const FontChoice& font) const override { return std::max(0, font.pixelHeight); }

    void draw(Raster& r, int x, int y, const QString& line, const FontChoice& font) const override
    {
        if (x >= r.width)
            return;
        std::lock_guard lock(m_mutex);
        const std::vector<Placed> placed = place({{line, y}}, r.width - x, r.height, font);
        if (placed.empty())
            return;
        const int width = placed.front().width;
        paint(placed, width, r.height);
        for (int ty = 0; ty < r.height; ++ty) {
            const QRgb* row = m_scratch.data() + size_t(ty) * size_t(width);
            for (int ix = 0; ix < width; ++ix)
                if ((row[ix] & 0xFFFFFF) != 0xFFFFFF)
                    r.set(x + ix, ty, rasterColour(row[ix]));
        }
        releaseLargeScratch();
    }

    // All lines on one reused sheet no wider than the lines reach, read
    // once for the cut and once into the raster.
    Raster drawSheet(const TextSheet& sheet, const SheetCut& cut) const override
    {
        const int height = std::max(0, sheet.height);
        std::lock_guard lock(m_mutex);
        const std::vector<Placed> placed = place(sheet.lines, sheet.width, height, sheet.font);
        int reach = 0;
        for (const Placed& p : placed)
            reach = std::max(reach, p.width);
        paint(placed, reach, height);
        // Found from the right, each row only as far as the ink found so
        // far; then the rows are copied up to the cut as raster colours.
        const QRgb* sheetPixels = m_scratch.data();
        int found = -1;
        for (int y = 0; y < height; ++y) {
            const QRgb* row = sheetPixels + size_t(y) * size_t(reach);
            for (int x = reach - 1; x > found; --x)
                if (cut.edge.isInk(rasterColour(row[x]))) {
                    found = x;
                    break;
                }
        }
        Raster out(0, height);
        out.width = std::max(0, cut.widthFor(found >= 0 ? std::optional<int>(found) : std::nullopt));
        out.pixels.resize(size_t(out.width) * size_t(height));
        const int copied = std::min(out.width, reach);
        quint32* to = out.pixels.data();
        for (int y = 0; y < height; ++y) {
            const QRgb* row = sheetPixels + size_t(y) * size_t(reach);
            for (int x = 0; x < copied; ++x)
                to[x] = rasterColour(row[x]);
            std::fill(to + copied, to + out.width, Raster::kWhite);
            to += out.width;
        }
        releaseLargeScratch();
        return out;
    }

    QString missingCharacters(const QString& text, const FontChoice& font) const override
    {
        std::lock_guard lock(m_mutex);
        QString missing;
        // The metrics' engine is the family with the system's fallbacks
        // behind it, so a character is missing only when none of them has it.
        const QFontMetrics& fm = metrics(font);
        for (const char32_t c : text.toUcs4()) {
            const QChar::Category category = QChar::category(c);
            if (QChar::isSpace(c) || category == QChar::Other_Control || category == QChar::Other_Format)
                continue;
            const QString one = QString::fromUcs4(&c, 1);
            if (!missing.contains(one) && !fm.inFontUcs4(c))
                missing += one;
        }
        return missing;
    }

private:
    struct Placed {
        QString text;
        int top = 0;
        int width = 0; // columns the line may ink, from 0
    };

    // What draw() inks of a line: from a cell height above the cell (a
    // glyph shifted upwards keeps its lower part) to a cell height below
    // it, and a cell height past its advance; never outside the sheet.
    std::vector<Placed> place(const std::vector<TextSheet::Line>& lines, int width, int height,
                              const FontChoice& font) const
    {
        std::vector<Placed> placed;
        if (font.pixelHeight <= 0 || width <= 0)
            return placed;
        const QFontMetrics& fm = metrics(font);
        for (const TextSheet::Line& line : lines) {
            if (line.text.isEmpty() || line.top >= height)
                continue;
            const int w = std::min(fm.horizontalAdvance(line.text) + font.pixelHeight, width);
            if (w > 0)
                placed.push_back({line.text, line.top, w});
        }
        return placed;
    }

    // The lines in black on white, width x height, on the scratch pixels
    // (0xAARRGGBB, row after row). The font is the one metrics() chose last.
    void paint(const std::vector<Placed>& placed, int width, int height) const
    {
        const size_t size = size_t(std::max(0, width)) * size_t(height);
        if (m_scratch.size() < size)
            m_scratch.resize(size);
        std::fill_n(m_scratch.begin(), size, 0xFFFFFFFFu);
        QImage sheet(reinterpret_cast<uchar*>(m_scratch.data()), width, height, qsizetype(width) * 4,
                     QImage::Format_RGB32);
        if (placed.empty() || sheet.isNull())
            return;
        const int d = m_choice.pixelHeight;
        // The em box of d rows starts at the line's top; the baseline
        // divides it in the font's own ascent : descent proportion.
        const double ascent = m_metrics->ascent();
        const double total = std::max(1, m_metrics->ascent() + m_metrics->descent());
        const int baseline = int(std::lround(d * ascent / total));
        QPainter p(&sheet);
        p.setFont(m_font);
        p.setPen(Qt::black);
        for (const Placed& line : placed) {
            const int below = std::min(2 * d, height - line.top);
            p.setClipRect(QRect(0, line.top - d, line.width, d + below));
            p.drawText(0, line.top + baseline, line.text);
        }
    }

    // A picture's sheet is kept for the next one; a huge one is not.
    void releaseLargeScratch() const
    {
        if (m_scratch.size() > kKeptScratchPixels)
            std::vector<quint32>().swap(m_scratch);
    }
    static constexpr size_t kKeptScratchPixels = size_t(1) << 20;

    // One font at a time: a picture is drawn line by line in the same font,
    // and looking the font up again for every line costs more than drawing it.
    const QFontMetrics& metrics(const FontChoice& font) const
    {
        if (!m_metrics || font.family != m_choice.family || font.pixelHeight != m_choice.pixelHeight ||
            font.bold != m_choice.bold) {
            m_choice = font;
            m_font = qtFont(font);
            m_metrics = std::make_unique<QFontMetrics>(m_font);
        }
        return *m_metrics;
    }

    mutable std::mutex m_mutex;
    mutable FontChoice m_choice;
    mutable QFont m_font;
    mutable std::unique_ptr<QFontMetrics> m_metrics;
    mutable std::vector<quint32> m_scratch;
};

} // namespace

Raster GlyphPainter::drawSheet(const TextSheet& sheet, const SheetCut& cut) const
{
    Raster surface(sheet.width, sheet.height);
    for (const TextSheet::Line& line : sheet.lines)
        draw(surface, 0, line.top, line.text, sheet.font);
    return surface.cropped(cut.widthFor(FindRightInkEdge(surface, cut.edge)), surface.height);
}

QString GlyphPainter::missingCharacters(const QString&, const FontChoice&) const
{
    return {};
}

QString MissingCharactersRefusal(const QString& missing)
{
    return QStringLiteral("本机没有能显示“%1”的字体，文字无法画成图片：请安装中文字体，或选择其他字体")
        .arg(missing.left(10));
}

const GlyphPainter& SystemGlyphs()
{
    static const QtGlyphPainter painter;
    return painter;
}

QStringList InstalledFontFamilies()
{
    return QFontDatabase::families();
}

QStringList PictureEditorFontOrder(const QStringList& families)
{
    QStringList nonAscii, ascii, vertical;
    for (const QString& name : families) {
        const QChar first = name.isEmpty() ? QChar() : name.front();
        if (first.unicode() > u'~')
            nonAscii << name;
        else if (first == u'@')
            vertical << name;
        else
            ascii << name;
    }
    return nonAscii + ascii + vertical;
}

int DefaultChineseFontIndex(const QStringList& families)
{
    if (families.isEmpty())
        return -1;
    for (int i = 0; i < families.size(); ++i) {
        if (QFontDatabase::writingSystems(families.at(i)).contains(QFontDatabase::SimplifiedChinese))
            return i;
    }
    return 0;
}

QStringList MessageEditorFontOrder(const QStringList& families)
{
    QStringList sorted = families;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return sorted;
}
