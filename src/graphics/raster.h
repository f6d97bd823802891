#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QtGlobal>

// A picture on its way to a caption machine: W x H pixels, each an integer
// 0x00BBGGRR (red in the low byte). The ink rules compare that whole integer,
// so blue decides first, then green, then red; the order must not change.
struct Raster {
    static constexpr quint32 kWhite = 0xFFFFFF;
    static constexpr quint32 kBlack = 0x000000;

    Raster() = default;
    Raster(int w, int h, quint32 fill = kWhite);

    int width = 0;
    int height = 0;
    std::vector<quint32> pixels; // row after row from the top

    bool isEmpty() const { return width <= 0 || height <= 0; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    quint32 at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    void set(int x, int y, quint32 c)
    {
        if (contains(x, y))
            pixels[size_t(y) * size_t(width) + size_t(x)] = c;
    }
    // The left `w` columns and top `h` rows; white where the source has none.
    Raster cropped(int w, int h) const;
};

// 0xAARRGGBB of the toolkit to 0x00BBGGRR.
constexpr quint32 RasterColour(quint8 r, quint8 g, quint8 b)
{
    return quint32(r) | (quint32(g) << 8) | (quint32(b) << 16);
}

inline constexpr qint32 kPixelThreshold = 0xD64000; // 14 041 088
inline constexpr qint32 kGreyStep = 4096;

// Which pixels become 1 bits.
struct InkRule {
    enum class Kind { NotWhite, BelowThreshold, PureBlack };
    Kind kind = Kind::NotWhite;
    qint32 threshold = kPixelThreshold;

    static InkRule notWhite() { return {Kind::NotWhite, 0}; }
    static InkRule pureBlack() { return {Kind::PureBlack, 0}; }
    static InkRule below(qint32 t) { return {Kind::BelowThreshold, t}; }
    // Picture files of static pictures: the threshold moved by "灰度调整".
    static InkRule forGrey(int grey) { return below(kPixelThreshold + kGreyStep * grey); }

    // PackRows and PackCells test each dot with a copy of these (raster.cpp).
    bool isInk(quint32 colour) const
    {
        const auto c = static_cast<qint32>(colour);
        switch (kind) {
        case Kind::NotWhite: return c < 0xFFFFFF;
        case Kind::BelowThreshold: return c < threshold;
        case Kind::PureBlack: return c == 0;
        }
        return false;
    }
};

// x of the rightmost column holding ink in any row; nullopt without ink.
std::optional<int> FindRightInkEdge(const Raster& r, InkRule rule);

// Static pictures: a width that is no multiple of 16 is resampled up to the
// next multiple; output column x takes source column floor(x * W / W').
Raster StretchToWidth(const Raster& r);
// Message pictures: white columns up to a multiple of h, white rows up to h.
Raster PadToCells(const Raster& r, int h);

// Rows from the top, 8 pixels a byte, leftmost in bit 7. Width must be a multiple of 8.
QByteArray PackRows(const Raster& r, InkRule rule);
// Square h x h cells from the left, each packed like PackRows.
QByteArray PackCells(const Raster& r, int h, InkRule rule);
// The raster as the bits sent would show it: ink black, the rest white.
Raster InkOnly(const Raster& r, InkRule rule);
