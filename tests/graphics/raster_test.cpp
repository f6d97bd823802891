/*
 * Checks the pixel layer on its own: the InkRule kinds that decide which colours count as ink, the
 * packing of a Raster into one bit per dot, and the width helpers. The ink tests pin each rule at
 * the exact colour where it flips. The packing tests rebuild the expected bytes with a reference
 * loop and compare them with PackRows and PackCells. The width tests cover stretching and padding
 * to cell sizes, and finding the rightmost ink column.
 */
#include <gtest/gtest.h>

#include "graphics/raster.h"

namespace {

// Builds a colour with the same value in all three channels, so one number stands for a grey
// level.
quint32 grey(int v)
{
    return RasterColour(quint8(v), quint8(v), quint8(v));
}

TEST(InkRule, GreyThresholdFollowsTheAdjustment)
{
    struct Case {
        int g, lastInk;
    };
    // lastInk is the brightest grey still counted as ink for adjustment g. For example, g 0 gives
    // 213, so grey 213 is ink and 214 is not; each case checks both sides of that edge.
    for (const Case c : {Case{0, 213}, Case{50, 216}, Case{-650, 172}, Case{650, 253}}) {
        const InkRule rule = InkRule::forGrey(c.g);
        EXPECT_TRUE(rule.isInk(grey(c.lastInk))) << "g " << c.g;
        EXPECT_FALSE(rule.isInk(grey(c.lastInk + 1))) << "g " << c.g;
    }
}

TEST(InkRule, BlueDecidesBeforeRed)
{
    // Pure red counts as ink but pure blue does not, so a full red channel alone does not lift a
    // pixel out of ink the way a full blue one does.
    const InkRule rule = InkRule::below(kPixelThreshold);
    EXPECT_TRUE(rule.isInk(RasterColour(255, 0, 0)));  // pure red: blue and green are 0
    EXPECT_FALSE(rule.isInk(RasterColour(0, 0, 255))); // pure blue
}

TEST(InkRule, NotWhiteAndPureBlack)
{
    // One step below white in a single channel is already ink for notWhite, and one unit of red is
    // enough to fail pureBlack.
    EXPECT_TRUE(InkRule::notWhite().isInk(RasterColour(255, 255, 254)));
    EXPECT_FALSE(InkRule::notWhite().isInk(Raster::kWhite));
    EXPECT_TRUE(InkRule::pureBlack().isInk(Raster::kBlack));
    EXPECT_FALSE(InkRule::pureBlack().isInk(RasterColour(1, 0, 0)));
}

TEST(Packing, LeftmostPixelInBitSeven)
{
    Raster r(16, 1);
    r.set(0, 0, Raster::kBlack);
    // A 16-dot row packs into two bytes, most significant bit first: column 0 is 0x80 of the first
    // byte and column 15 is 0x01 of the second.
    EXPECT_EQ(PackRows(r, InkRule::notWhite()).toHex(), "8000");
    Raster s(16, 1);
    s.set(15, 0, Raster::kBlack);
    EXPECT_EQ(PackRows(s, InkRule::notWhite()).toHex(), "0001");
}

TEST(Packing, CellsOneAfterAnother)
{
    Raster r(64, 32);
    for (int y = 0; y < 32; ++y)
        r.set(32, y, Raster::kBlack); // first column of the right cell
    // With 32-dot cells, the 64x32 raster holds two cells of 32 rows x 4 bytes each, giving 128
    // bytes per cell and 256 in all. The left cell comes first and is blank; each row of the right
    // cell starts with column 32 in bit 7.
    const QByteArray packed = PackCells(r, 32, InkRule::notWhite());
    ASSERT_EQ(packed.size(), 256);
    EXPECT_EQ(packed.left(128), QByteArray(128, '\0'));
    for (int y = 0; y < 32; ++y)
        EXPECT_EQ(packed.mid(128 + y * 4, 4).toHex(), "80000000") << y;
}

TEST(Packing, CellsNarrowerThanAByteKeepTheirPaddingClear)
{
    Raster r(8, 4);
    for (int y = 0; y < 4; ++y)
        r.set(4, y, Raster::kBlack); // first column of the right cell
    // A 4-dot cell row still takes a whole byte, so 2 cells x 4 rows make 8 bytes. The left cell's
    // bytes stay 00, which shows its four spare low bits do not pick up column 4 of the
    // neighbouring cell.
    const QByteArray packed = PackCells(r, 4, InkRule::notWhite());
    ASSERT_EQ(packed.size(), 8);
    EXPECT_EQ(packed.toHex(), "0000000080808080");
}

// Packing tests each dot with its own copy of the rules; every rule, on the
// colours at their edges, lights exactly the dots isInk names, rows and
// cells alike, for widths and cell sizes that are no multiple of 8 and a
// strip lower than its cells.
TEST(Packing, BitsAreTheRulesDots)
{
    // The colours sit on either side of each rule's edge, including kPixelThreshold and the value
    // just below it, plus values with the top byte set.
    const quint32 colours[] = {Raster::kWhite,           0xFFFFFE,   Raster::kBlack, 1, quint32(kPixelThreshold - 1),
                               quint32(kPixelThreshold), 0x80000000, 0xFFFFFFFF};
    const InkRule rules[] = {InkRule::notWhite(), InkRule::pureBlack(), InkRule::below(kPixelThreshold),
                             InkRule::forGrey(-3)};
    Raster r(37, 11);
    for (size_t i = 0; i < r.pixels.size(); ++i)
        r.pixels[i] = colours[(i * 7 + i / 5) % std::size(colours)];
    // Reference packing: each row of w dots becomes ceil(w/8) bytes, filled from bit 7 down. Bits
    // past w stay 0, and rows at or below r.height add zero bytes, which matters because 11 rows
    // is less than either cell height.
    auto expected = [&](InkRule rule, int x0, int w, int rows) {
        QByteArray bytes;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < w; x += 8) {
                quint8 b = 0;
                for (int bit = 0; bit < 8 && x + bit < w; ++bit)
                    if (y < r.height && rule.isInk(r.at(x0 + x + bit, y)))
                        b |= quint8(0x80 >> bit);
                bytes.append(static_cast<char>(b));
            }
        return bytes;
    };
    for (const InkRule rule : rules) {
        SCOPED_TRACE(int(rule.kind));
        EXPECT_EQ(PackRows(r, rule).toHex(), expected(rule, 0, r.width, r.height).toHex());
        // 37 columns make 3 whole cells of 12 and 2 of 16; the 1 or 5 leftover columns form no
        // cell. A 12-dot cell row takes 2 bytes, so each such cell is 24 bytes.
        for (const int h : {12, 16}) {
            QByteArray cells;
            for (int c = 0; c < r.width / h; ++c)
                cells += expected(rule, c * h, h, h);
            EXPECT_EQ(PackCells(r, h, rule).toHex(), cells.toHex()) << h;
        }
    }
}

TEST(Widths, StretchAndPad)
{
    Raster r(100, 30);
    r.set(99, 0, Raster::kBlack);
    // Width 100 is stretched to 112, the next multiple of 16, while 96 stays 96. The source's last
    // column lands on the new last column, 111.
    const Raster stretched = StretchToWidth(r);
    EXPECT_EQ(stretched.width, 112);
    EXPECT_EQ(stretched.height, 30);
    EXPECT_EQ(stretched.at(111, 0), Raster::kBlack); // the last column stays at the edge
    // Padding to 48-dot cells rounds the width 100 up to 144 (3 x 48) and the height 30 up to 48.
    // The original dots keep their place at the top left and everything added is white.
    const Raster padded = PadToCells(r, 48);
    EXPECT_EQ(padded.width, 144);
    EXPECT_EQ(padded.height, 48);
    EXPECT_EQ(padded.at(99, 0), Raster::kBlack);
    EXPECT_EQ(padded.at(100, 0), Raster::kWhite);
    EXPECT_EQ(padded.at(0, 47), Raster::kWhite);
    EXPECT_EQ(StretchToWidth(Raster(96, 2)).width, 96);
}

TEST(Widths, RightInkEdge)
{
    Raster r(40, 3);
    // An all-white raster has no edge. The dark grey at column 17 is the edge under notWhite but
    // does not count under pureBlack.
    EXPECT_FALSE(FindRightInkEdge(r, InkRule::notWhite()));
    r.set(17, 2, RasterColour(10, 10, 10));
    EXPECT_EQ(FindRightInkEdge(r, InkRule::notWhite()), 17);
    EXPECT_FALSE(FindRightInkEdge(r, InkRule::pureBlack()));
}

} // namespace
