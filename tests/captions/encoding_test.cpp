/*
 * Table-driven checks of the two caption byte encoders and of the combined brightness/background
 * byte. Each row feeds one text to both encoders. The plain encoder turns line breaks into blanks
 * and drops trailing breaks and spaces. The break-keeping encoder writes FF for every break,
 * trailing ones included.
 */
#include <gtest/gtest.h>

#include "text/captioncode.h"
#include "protocol/colourbyte.h"

namespace {

struct EncodeCase {
    const char* name;
    QString text;
    const char* plain;  // EncodeCaptionText, hex
    const char* breaks; // EncodeCaptionTextWithBreaks, hex
};

class EncodeTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeTest, GivesCaptionCode)
{
    const EncodeCase& c = GetParam();
    // Both sides are turned into spaced upper-case hex, so a mismatch prints readable byte pairs.
    EXPECT_EQ(EncodeCaptionText(c.text).toHex(' ').toUpper(), QByteArray::fromHex(c.plain).toHex(' ').toUpper());
    EXPECT_EQ(EncodeCaptionTextWithBreaks(c.text).toHex(' ').toUpper(),
              QByteArray::fromHex(c.breaks).toHex(' ').toUpper());
}

// The A8 C5 pair that straddles these two characters equals the bytes of the typed break marker ㄅ,
// yet both encoders must leave it alone; only a whole ㄅ becomes FF.
const QString kParenThenC5 = QStringLiteral("(排"); // A3 A8, then 排 C5 C5

// A half-width character becomes A3 followed by its code plus 0x80: 'A' (0x41) gives A3 C1 and
// 0x11 gives A3 91. Characters outside the code page give A3 BF, the same as '?', and tab, euro
// and low controls give the blank A1 A1.
INSTANTIATE_TEST_SUITE_P(
    Table, EncodeTest,
    ::testing::Values(EncodeCase{"empty", QString(), "", ""},
                      EncodeCase{"twoSpacesKept", QStringLiteral("  "), "A1A1A1A1", "A1A1A1A1"},
                      EncodeCase{"loneBreak", QStringLiteral("\r\n"), "A1A1", "FF"},
                      EncodeCase{"trailingSpacesTrimmed", QStringLiteral("AB  "), "A3C1A3C2", "A3C1A3C2"},
                      EncodeCase{"leadingSpaceKept", QStringLiteral(" AB"), "A1A1A3C1A3C2", "A1A1A3C1A3C2"},
                      EncodeCase{"innerBreak", QStringLiteral("A\r\nB"), "A3C1A1A1A3C2", "A3C1FFA3C2"},
                      EncodeCase{"trailingBreak", QStringLiteral("A\r\n"), "A3C1", "A3C1FF"},
                      EncodeCase{"breaksThenSpace", QStringLiteral("A\r\n\r\n "), "A3C1", "A3C1FFFF"},
                      EncodeCase{"digitAndQuestionMark", QStringLiteral("1?"), "A3B1A3BF", "A3B1A3BF"},
                      EncodeCase{"doubleByte", QStringLiteral("中"), "D6D0", "D6D0"},
                      EncodeCase{"neighboursEndingA8AndStartingC5", kParenThenC5, "A3A8C5C5", "A3A8C5C5"},
                      EncodeCase{"typedMarkerIsABreak", QStringLiteral("AㄅB"), "A3C1A8C5A3C2", "A3C1FFA3C2"},
                      EncodeCase{"missingFromCodePage", QStringLiteral("A😀"), "A3C1A3BF", "A3C1A3BF"},
                      EncodeCase{"tabIsABlank", QStringLiteral("A\tB"), "A3C1A1A1A3C2", "A3C1A1A1A3C2"},
                      EncodeCase{"euroIsABlank", QStringLiteral("€1"), "A1A1A3B1", "A1A1A3B1"},
                      EncodeCase{"lowControlIsABlank", QString(QChar(0x01)) + "A", "A1A1A3C1", "A1A1A3C1"},
                      EncodeCase{"controlAbove0x10", QString(QChar(0x11)), "A391", "A391"},
                      EncodeCase{"loneSurrogate", QString(QChar(0xD800)), "A3BF", "A3BF"}),
    [](const auto& info) { return std::string(info.param.name); });

// For brightness 0 to 3 the expected byte is brightness × 32 plus background, so 2 and 16 give 64
// + 16 = 0x50. From brightness 4 up the rows expect fixed bytes: 5 gives 0x4D with background 0
// and with 16.
TEST(BrightnessBackgroundByte, CombinesOrUsesFixedLooks)
{
    struct {
        int brightness, background;
        quint8 expected;
    } cases[] = {{0, 0, 0x00},  {2, 16, 0x50}, {2, 15, 0x4F}, {3, 16, 0x70}, {4, 3, 0x6D}, {5, 0, 0x4D},
                 {5, 16, 0x4D}, {6, 9, 0x71},  {7, 1, 0x51},  {8, 2, 0x72},  {9, 16, 0x52}};
    for (const auto& c : cases)
        EXPECT_EQ(BrightnessBackgroundByte(c.brightness, c.background), c.expected)
            << c.brightness << "/" << c.background;
}

} // namespace
