#pragma once

#include "graphics/glyphs.h"

// Glyphs without a font: every character advances pixelHeight columns and
// fills its square cell: '#' pure black, 'g' dark grey, anything else nothing.
// 'm' stands for a character no installed font has.
class BlockGlyphs : public GlyphPainter {
public:
    int lineWidth(const QString& line, const FontChoice& font) const override
    {
        return int(line.size()) * font.pixelHeight;
    }
    int linePitch(const FontChoice& font) const override { return font.pixelHeight; }
    void draw(Raster& r, int x, int y, const QString& line, const FontChoice& font) const override
    {
        lastHeight = font.pixelHeight;
        for (int i = 0; i < line.size(); ++i) {
            const QChar c = line.at(i);
            if (c != u'#' && c != u'g')
                continue;
            const quint32 colour = c == u'#' ? Raster::kBlack : RasterColour(0x40, 0x40, 0x40);
            for (int dy = 0; dy < font.pixelHeight; ++dy)
                for (int dx = 0; dx < font.pixelHeight; ++dx)
                    r.set(x + i * font.pixelHeight + dx, y + dy, colour);
        }
    }
    QString missingCharacters(const QString& text, const FontChoice&) const override
    {
        return text.contains(u'm') ? QStringLiteral("m") : QString();
    }
    mutable int lastHeight = 0;
};
