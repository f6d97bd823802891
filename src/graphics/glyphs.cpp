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
        if (font.pixelHeight <= 0 || line.isEmpty() || x >= r.width || y >= r.height)
            return;
        std::lock_guard lock(m_mutex);
        const QFontMetrics& fm = metrics(font);
        const QFont& f = m_font;
        // The em box of pixelHeight rows starts at y; the baseline divides it
        // in the font's own ascent : descent proportion.
        const double ascent = fm.ascent();
        const double total = std::max(1, fm.ascent() + fm.descent());
        const int baseline = int(std::lround(font.pixelHeight * ascent / total));
        const int slack = font.pixelHeight;
        const int w = std::min(fm.horizontalAdvance(line) + slack, r.width - x);
        const int h = std::min(font.pixelHeight + slack, r.height - y);
        if (w <= 0 || h <= 0)
            return;
        // Drawn a little above the cell too, so a glyph shifted upwards keeps its lower part.
        QImage img(w, h + slack, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QPainter p(&img);
            p.setFont(f);
            p.setPen(Qt::black);
            p.drawText(0, slack + baseline, line);
        }
        for (int iy = 0; iy < img.height(); ++iy) {
            const int ty = y + iy - slack;
            if (ty < 0 || ty >= r.height)
                continue;
            const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(iy));
            for (int ix = 0; ix < w; ++ix) {
                const QRgb c = row[ix];
                if ((c & 0xFFFFFF) != 0xFFFFFF)
                    r.set(x + ix, ty, RasterColour(quint8(qRed(c)), quint8(qGreen(c)), quint8(qBlue(c))));
            }
        }
    }

private:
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
};

} // namespace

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
