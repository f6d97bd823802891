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
    const int cw = std::min(out.width, width);
    const int ch = std::min(out.height, height);
    for (int y = 0; y < ch; ++y) {
        const auto from = pixels.begin() + ptrdiff_t(y) * width;
        std::copy(from, from + cw, out.pixels.begin() + ptrdiff_t(y) * out.width);
    }
    return out;
}

Raster StretchToWidth(const Raster& r)
{
    if (r.width % 16 == 0)
        return r;
    const int wide = (r.width + 15) / 16 * 16;
    std::vector<int> source(size_t(wide), 0);
    for (int x = 0; x < wide; ++x)
        source[size_t(x)] = int(qint64(x) * r.width / wide);
    Raster out(wide, r.height);
    auto to = out.pixels.begin();
    for (int y = 0; y < r.height; ++y) {
        const auto row = r.pixels.begin() + ptrdiff_t(y) * r.width;
        for (const int x : source)
            *to++ = row[x];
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

// Calls `pack` with the rule as a plain test of one pixel, so the loops over
// the pixels are made once for each kind of rule. Each test is InkRule::isInk.
template <typename Pack> void withInkTest(InkRule rule, Pack&& pack)
{
    switch (rule.kind) {
    case InkRule::Kind::NotWhite: pack([](quint32 c) { return static_cast<qint32>(c) < 0xFFFFFF; }); return;
    case InkRule::Kind::BelowThreshold:
        pack([t = rule.threshold](quint32 c) { return static_cast<qint32>(c) < t; });
        return;
    case InkRule::Kind::PureBlack: pack([](quint32 c) { return c == 0; }); return;
    }
}

// `width` dots from `row` into bytes at `out`, of which the first `present`
// exist. The padding bits of a span whose width is no multiple of 8 stay
// clear; they never take dots of the next cell.
template <typename Ink> char* packSpan(char* out, const quint32* row, int present, int width, const Ink& ink)
{
    int x = 0;
    for (; x + 8 <= present; x += 8) {
        quint8 b = 0;
        for (int bit = 0; bit < 8; ++bit)
            b |= quint8(ink(row[x + bit]) ? 0x80 >> bit : 0);
        *out++ = static_cast<char>(b);
    }
    for (; x < width; x += 8) {
        quint8 b = 0;
        for (int bit = 0; bit < 8 && x + bit < present; ++bit)
            b |= quint8(ink(row[x + bit]) ? 0x80 >> bit : 0);
        *out++ = static_cast<char>(b);
    }
    return out;
}

} // namespace

std::optional<int> FindRightInkEdge(const Raster& r, InkRule rule)
{
    std::optional<int> right;
    withInkTest(rule, [&](const auto& ink) {
        // Row by row from the right, each row only as far as the ink found so far.
        int found = -1;
        for (int y = 0; y < r.height; ++y) {
            const quint32* row = r.pixels.data() + size_t(y) * size_t(r.width);
            for (int x = r.width - 1; x > found; --x)
                if (ink(row[x])) {
                    found = x;
                    break;
                }
        }
        if (found >= 0)
            right = found;
    });
    return right;
}

QByteArray PackRows(const Raster& r, InkRule rule)
{
    const int rowBytes = (r.width + 7) / 8;
    QByteArray out(qsizetype(rowBytes) * r.height, Qt::Uninitialized);
    withInkTest(rule, [&](const auto& ink) {
        char* to = out.data();
        for (int y = 0; y < r.height; ++y)
            to = packSpan(to, r.pixels.data() + size_t(y) * size_t(r.width), r.width, r.width, ink);
    });
    return out;
}

QByteArray PackCells(const Raster& r, int h, InkRule rule)
{
    if (h <= 0)
        return {};
    const int cells = r.width / h;
    const int rowBytes = (h + 7) / 8;
    QByteArray out(qsizetype(cells) * h * rowBytes, '\0');
    withInkTest(rule, [&](const auto& ink) {
        char* to = out.data();
        for (int c = 0; c < cells; ++c)
            for (int y = 0; y < h; ++y) {
                if (y < r.height)
                    packSpan(to, r.pixels.data() + size_t(y) * size_t(r.width) + size_t(c) * size_t(h), h, h, ink);
                to += rowBytes;
            }
    });
    return out;
}

Raster InkOnly(const Raster& r, InkRule rule)
{
    Raster out(r.width, r.height);
    for (size_t i = 0; i < r.pixels.size(); ++i)
        out.pixels[i] = rule.isInk(r.pixels[i]) ? Raster::kBlack : Raster::kWhite;
    return out;
}
