// The installed font path, pinned to one CJK font: glyphs land inside their
// cell, come out without grey edges, and have the shape of the character.
#include <gtest/gtest.h>

#include <QFontDatabase>

#include "graphics/textrender.h"

namespace {

// Every test in this file draws with this one family.
const QString kFont = QStringLiteral("WenQuanYi Zen Hei");

// Where the font must be there (the Windows edition's run, whose fonts folder
// is set up with it), its absence is a failure, not a reason to skip.
bool FontRequired()
{
    // Only the exact value 1 makes a missing font count as a failure.
    return qEnvironmentVariableIntValue("CAPTIONDESK_REQUIRE_FONTS") == 1;
}

// FAIL() is fatal and returns from the enclosing function, so a required font that is missing
// never reaches GTEST_SKIP; otherwise the test is skipped.
#define SKIP_OR_FAIL_WITHOUT_FONT()                                                                                    \
    do {                                                                                                               \
        if (!QFontDatabase::families().contains(kFont)) {                                                              \
            if (FontRequired())                                                                                        \
                FAIL() << kFont.toStdString()                                                                          \
                       << " is not among the fonts Qt found: " << QFontDatabase::families().join(", ").toStdString();  \
            GTEST_SKIP() << "font not installed";                                                                      \
        }                                                                                                              \
    } while (false)

// The bounds start outside any raster so that the first ink dot sets all four; an all-white raster
// keeps them there with count 0.
struct Ink {
    int top = 1 << 30, bottom = -1, left = 1 << 30, right = -1;
    int count = 0;
    bool grey = false;
};

// Every non-white dot counts as ink, and grey records whether any of those dots is something other
// than pure black.
Ink inkOf(const Raster& r)
{
    Ink ink;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            const quint32 c = r.at(x, y);
            if (c == Raster::kWhite)
                continue;
            ink.grey = ink.grey || c != Raster::kBlack;
            ++ink.count;
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
        }
    return ink;
}

// The test parameter is the font's pixel height, used both to render and as the expected picture
// height.
class RealFont : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { SKIP_OR_FAIL_WITHOUT_FONT(); }
    // Draws text in kFont at the parameter's pixel height, not bold.
    Raster picture(const char16_t* text) const
    {
        TextPictureInput in;
        in.text = QString::fromUtf16(text);
        in.font = {kFont, GetParam(), false};
        return RenderTextPicture(in);
    }
};

TEST_P(RealFont, CharactersStayInTheirCellWithoutGrey)
{
    const int d = GetParam();
    // Each picture must be exactly d rows tall, have some width, and use only black and white.
    for (const char16_t* text : {u"一", u"口", u"I"}) {
        const Raster r = picture(text);
        ASSERT_EQ(r.height, d);
        ASSERT_GT(r.width, 0);
        const Ink ink = inkOf(r);
        EXPECT_FALSE(ink.grey) << "anti-aliased edges";
        EXPECT_GE(ink.top, 0);
        EXPECT_LT(ink.bottom, d);
    }
    const Ink one = inkOf(picture(u"一"));
    // With d 32, 一 must span fewer than 8 rows and more than 16 columns.
    EXPECT_LT(one.bottom - one.top, d / 4) << "一 is one flat stroke";
    EXPECT_GT(one.right - one.left, d / 2);
    const Ink mouth = inkOf(picture(u"口"));
    EXPECT_GT(mouth.bottom - mouth.top, d / 2) << "口 is a box";
    const Raster box = picture(u"口");
    // The centre of 口's ink box must be white, which holds only if the box is drawn as an outline.
    const int middle = (mouth.top + mouth.bottom) / 2;
    const int centre = (mouth.left + mouth.right) / 2;
    EXPECT_EQ(box.at(centre, middle), Raster::kWhite) << "口 is hollow";
    const Ink bar = inkOf(picture(u"I"));
    EXPECT_GT(bar.bottom - bar.top, d / 2);
    EXPECT_LT(bar.right - bar.left, d / 3) << "I is narrow";
}

TEST(RealFontStrips, OneCellPerCharacter)
{
    SKIP_OR_FAIL_WITHOUT_FONT();
    // At both strip heights the strip is one square cell per visible character, so three cells;
    // the trailing spaces add none.
    for (int h : {48, 32}) {
        MessageStripInput in;
        in.text = QStringLiteral("一口I      ");
        in.family = kFont;
        in.stripHeight = h;
        const Raster r = RenderMessageStrip(in);
        EXPECT_EQ(r.height, h);
        EXPECT_EQ(r.width, 3 * h);
        EXPECT_FALSE(inkOf(r).grey);
    }
}

TEST(RealFontCoverage, OnlyCharactersNoFontHasAreMissing)
{
    SKIP_OR_FAIL_WITHOUT_FONT();
    const FontChoice font{kFont, 32, false};
    // Spaces and line breaks are not drawn; a character outside every
    // installed font (a private-use code point) is named once.
    EXPECT_EQ(SystemGlyphs().missingCharacters(QStringLiteral("欢迎光临 CaptionDesk\r\n一口"), font), QString());
    // Both copies of U+E000 are reported as a single character, while the characters around them
    // are not reported.
    EXPECT_EQ(SystemGlyphs().missingCharacters(QStringLiteral("一\uE000口\uE000"), font), QStringLiteral("\uE000"));
}

// Runs every RealFont test at 16, 32 and 64 dots.
INSTANTIATE_TEST_SUITE_P(Dots, RealFont, ::testing::Values(16, 32, 64));

} // namespace
