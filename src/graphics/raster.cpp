#include "graphics/raster.h"

#include <algorithm>

Raster::Raster(int w, int h, quint32 fill)
    : width(std::max(0, w))
    , height(std::max(0, h))
    , pixels(size_t(std::max(0, w)) * size_t(std::max(0, h)), fill)
{
}

Raster Raster::cropped(int w, int h) const
{
    Raster out(w, h);
    const int cw = std::min(w, width);
    const int ch = std::min(h, height);
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x)
            out.pixels[size_t(y) * size_t(out.width) + size_t(x)] = at(x, y);
    return out;
}

std::optional<int> FindRightInkEdge(const Raster& r, InkRule rule)
{
    for (int x = r.width - 1; x >= 0; --x)
        for (int y = 0; y < r.height; ++y)
            if (rule.isInk(r.at(x, y)))
                return x;
    return std::nullopt;
}

Raster StretchToWidth(const Raster& r)
{
    if (r.width % 16 == 0)
        return r;
    const int wide = (r.width + 15) / 16 * 16;
    Raster out(wide, r.height);
    for (int x = 0; x < wide; ++x) {
        const int source = int(qint64(x) * r.width / wide);
        for (int y = 0; y < r.height; ++y)
            out.pixels[size_t(y) * size_t(wide) + size_t(x)] = r.at(source, y);
    }
    return out;
}

Raster PadToCells(const Raster& r, int h)
{
    if (h <= 0)
        return r;
    const int wide = std::max(h, (r.width + h - 1) / h * h);
    return r.cropped(wide, h);
}

namespace {

// The padding bits of a span whose width is no multiple of 8 stay clear; they
// never take dots of the next cell.
void packSpan(QByteArray& out, const Raster& r, int y, int x0, int w, InkRule rule)
{
    const int end = std::min(x0 + w, r.width);
    for (int x = 0; x < w; x += 8) {
        quint8 b = 0;
        for (int bit = 0; bit < 8; ++bit) {
            const int px = x0 + x + bit;
            if (px < end && rule.isInk(r.at(px, y)))
                b |= quint8(0x80 >> bit);
        }
        out.append(static_cast<char>(b));
    }
}

} // namespace

QByteArray PackRows(const Raster& r, InkRule rule)
{
    QByteArray out;
    out.reserve(qsizetype(r.width + 7) / 8 * r.height);
    for (int y = 0; y < r.height; ++y)
        packSpan(out, r, y, 0, r.width, rule);
    return out;
}

QByteArray PackCells(const Raster& r, int h, InkRule rule)
{
    QByteArray out;
    if (h <= 0)
        return out;
    const int cells = r.width / h;
    out.reserve(qsizetype(cells) * h * ((h + 7) / 8));
    for (int c = 0; c < cells; ++c)
        for (int y = 0; y < h; ++y) {
            if (y < r.height)
                packSpan(out, r, y, c * h, h, rule);
            else
                out.append(QByteArray((h + 7) / 8, '\0'));
        }
    return out;
}

Raster InkOnly(const Raster& r, InkRule rule)
{
    Raster out(r.width, r.height);
    for (size_t i = 0; i < r.pixels.size(); ++i)
        out.pixels[i] = rule.isInk(r.pixels[i]) ? Raster::kBlack : Raster::kWhite;
    return out;
}
