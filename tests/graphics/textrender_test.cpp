/*
 * Checks text layout against the BlockGlyphs painter rather than real fonts. It covers the width
 * and height of text pictures, how a negative shift cuts the top, and how a message strip sizes
 * its glyphs and cells. It also covers the vertical-text rewrite, the option lists behind the
 * editors' shift, height and zoom choices, and the order in which each editor lists font families.
 */
#include "fakeglyphs.h"

#include <gtest/gtest.h>

#include "graphics/textrender.h"

namespace {

// Builds a picture input from pixel height d, extra height e, shift v and line spacing s, with a
// spacing of 5 when none is given.
TextPictureInput picture(const QString& text, int d, int e = 0, int v = 0, int s = 5)
{
    TextPictureInput in;
    in.text = text;
    in.font.pixelHeight = d;
    in.extraHeight = e;
    in.shift = v;
    in.spacing = s;
    return in;
}

// Width rounds the last ink column up to a multiple of 16, so ink in column 16 already needs 32.
// No ink, or a height of zero or less, gives width 0.
TEST(TextPicture, WidthIsLastInkColumnRoundedTo16)
{
    const BlockGlyphs glyphs;
    EXPECT_EQ(RenderTextPicture(picture("#", 16), glyphs).width, 16); // ink up to column 15
    EXPECT_EQ(RenderTextPicture(picture("#", 17), glyphs).width, 32); // ink in column 16
    EXPECT_EQ(RenderTextPicture(picture("  ", 16), glyphs).width, 0);
    EXPECT_EQ(RenderTextPicture(picture("#", 0), glyphs).width, 0);
    EXPECT_EQ(RenderTextPicture(picture("#", -5), glyphs).width, 0);
}

TEST(TextPicture, Heights)
{
    const BlockGlyphs glyphs;
    struct Case {
        const char* text;
        int e, s, height;
    };
    // One line is 16 + e. "#\r\n" counts as two lines, giving 16 + 3 + 16 + 9 = 44, so the
    // trailing line break still adds a line with its spacing.
    for (const Case c : {Case{"#", 3, 9, 16 + 3}, Case{"#\r\n", 3, 9, 16 + 3 + 16 + 9}, Case{"#\r\n#", 0, 0, 32}})
        EXPECT_EQ(RenderTextPicture(picture(c.text, 16, c.e, 0, c.s), glyphs).height, c.height) << c.text;
}

TEST(TextPicture, NegativeShiftCutsTheTop)
{
    const BlockGlyphs glyphs;
    // A shift of -4 keeps the height at 16 but moves the ink up, so only rows 0 to 11 are black.
    const Raster r = RenderTextPicture(picture("#", 16, 0, -4), glyphs);
    ASSERT_EQ(r.height, 16);
    EXPECT_EQ(r.at(0, 0), Raster::kBlack);
    EXPECT_EQ(r.at(0, 11), Raster::kBlack);
    EXPECT_EQ(r.at(0, 12), Raster::kWhite);
}

TEST(MessageStrip, CharacterHeightAndCells)
{
    BlockGlyphs glyphs;
    MessageStripInput in;
    in.text = QStringLiteral("##\r\n#");
    // Zoom 3 asks the glyphs for 24 + 3 = 27 dots. Because the ink runs to column 53, past one
    // 48-dot cell, the strip is two cells wide: 96.
    in.zoom = 3;
    const Raster r = RenderMessageStrip(in, glyphs);
    EXPECT_EQ(glyphs.lastHeight, 24 + 3);
    EXPECT_EQ(r.height, 48);
    EXPECT_EQ(r.width, 96); // ink up to column 53
}

TEST(MessageStrip, NothingPureBlackGivesOneBlankCell)
{
    const BlockGlyphs glyphs;
    // Neither text leaves any pure-black dot, yet the strip still comes out as one blank 32x32
    // cell rather than empty.
    for (const char* text : {"   ", "ggg"}) {
        MessageStripInput in;
        in.text = QString::fromUtf8(text);
        in.stripHeight = 32;
        const Raster r = RenderMessageStrip(in, glyphs);
        EXPECT_EQ(r.width, 32) << text;
        EXPECT_EQ(r.height, 32) << text;
    }
    MessageStripInput shrunk;
    shrunk.text = QStringLiteral("#");
    // With the default 48-dot strip, zoom -48 leaves no glyph height, and the result is still one
    // 48-dot cell.
    shrunk.zoom = -48; // no height left: nothing drawn, nothing crashes
    EXPECT_EQ(RenderMessageStrip(shrunk, glyphs).width, 48);
}

TEST(VerticalText, Examples)
{
    struct Case {
        const char16_t* in;
        const char16_t* out;
    };
    // Input lines become output columns with the last line on the left. A line too short for a row
    // leaves a space in its place, as in the second case. In the last case the A comes out as
    // full-width Ａ.
    for (const Case c :
         {Case{u"AB\r\nCD", u"CA\r\nDB"}, Case{u"ABC\r\nD", u"DA\r\n B\r\n C"}, Case{u"中文\r\nAB", u"A中\r\nB文"},
          Case{u"中\r\nA", u"A中"}, Case{u"中A\r\nB", u"B中\r\n Ａ"}}) {
        EXPECT_EQ(ToVerticalText(QString::fromUtf16(c.in)), QString::fromUtf16(c.out))
            << QString::fromUtf16(c.in).toStdString();
    }
}

TEST(Entries, ListsAndShifts)
{
    // The 121 shift entries map index 0 to -120 and index 61 to 2, and entry 60 is the unshifted
    // one.
    EXPECT_EQ(TextPictureShiftEntries().size(), 121);
    EXPECT_EQ(TextPictureShiftEntries().at(60), QStringLiteral("原形"));
    EXPECT_EQ(TextPictureShift(0), -120);
    EXPECT_EQ(TextPictureShift(61), 2);
    EXPECT_EQ(ExtraHeightEntries().size(), 61);
    EXPECT_EQ(ZoomEntries().first(), QStringLiteral("缩小20"));
    EXPECT_EQ(MessageShift(40), 20);
}

TEST(FontLists, Groups)
{
    const QStringList installed{"Zeta", "@宋体", "黑体", "Alpha", "@Mincho", "宋体"};
    // The picture editor lists CJK names first, then Latin names, then names starting with @, each
    // group in its input order. The message editor sorts without regard to case.
    EXPECT_EQ(PictureEditorFontOrder(installed), (QStringList{"黑体", "宋体", "Zeta", "Alpha", "@宋体", "@Mincho"}));
    EXPECT_EQ(MessageEditorFontOrder({"beta", "Alpha", "Gamma"}), (QStringList{"Alpha", "beta", "Gamma"}));
}

} // namespace
