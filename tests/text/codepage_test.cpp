#include <gtest/gtest.h>

#include <QCryptographicHash>

#include "text/codepage.h"

namespace {

QString fromCodePoint(char32_t cp)
{
    return QString::fromUcs4(&cp, 1);
}

// Every character of the Basic Multilingual Plane but the surrogates, in order.
QString WholeBasicPlane()
{
    QString all;
    all.reserve(0x10000);
    for (char32_t cp = 0; cp < 0x10000; ++cp) {
        if (cp < 0xD800 || cp > 0xDFFF)
            all += QChar(char16_t(cp));
    }
    return all;
}

// Code points the converter alone drops without a trace: format characters it
// treats as ignorable, and a high surrogate at the end of the text.
TEST(CodePageEncode, DroppedCharactersBecomeQuestionMarks)
{
    struct Range {
        char32_t first, last;
    };
    const Range ranges[] = {
        {0x00AD, 0x00AD}, {0x034F, 0x034F},   {0x061C, 0x061C},   {0x115F, 0x1160},   {0x17B4, 0x17B5},
        {0x180B, 0x180F}, {0x200B, 0x200F},   {0x202A, 0x202E},   {0x2060, 0x206F},   {0x3164, 0x3164},
        {0xD800, 0xDBFF}, {0xDC00, 0xDFFF},   {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},
        {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
    };
    for (const Range& r : ranges) {
        for (char32_t cp = r.first; cp <= r.last; ++cp) {
            // Surrogates stand alone; QString::fromUcs4 would replace them.
            const QString c = cp < 0x10000 ? QString(QChar(char16_t(cp))) : fromCodePoint(cp);
            ASSERT_EQ(cp936::encode(c), QByteArray("?")) << std::hex << uint(cp);
            ASSERT_EQ(cp936::encode("a" + c + "b"), QByteArray("a?b")) << std::hex << uint(cp);
        }
    }
}

TEST(CodePageEncode, KnownCodes)
{
    struct Case {
        QString text;
        QByteArray bytes;
    } cases[] = {
        {QStringLiteral("中"), "\xD6\xD0"},
        {QStringLiteral("€"), "\x80"},
        {QString(QChar(0xF8F5)), "\xFF"}, // the other single byte above ASCII
        {QStringLiteral("A中\r\n"), "A\xD6\xD0\r\n"},
        {fromCodePoint(0x1F600), "?"},                           // a pair is one character
        {QString(QChar(0xD800)) + "A", "?A"},                    // lone high surrogate inside
        {"A" + QString(QChar(0xDC00)), "A?"},                    // lone low surrogate at the end
        {QString(QChar(0xDC00)) + QString(QChar(0xD800)), "??"}, // swapped pair
        {QStringLiteral("中\u00AD文"), "\xD6\xD0?\xCE\xC4"},
        {QString(), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cp936::encode(c.text).toHex(' '), c.bytes.toHex(' ')) << c.text.toStdString();
}

// Every character of the Basic Multilingual Plane gives bytes: '?' alone, or a
// code that walks as one character and decodes back to the character itself.
TEST(CodePageEncode, WholeBasicPlaneRoundTrips)
{
    const QString all = WholeBasicPlane();
    const QByteArray code = cp936::encode(all);
    qsizetype at = 0;
    for (const QChar c : all) {
        ASSERT_LT(at, code.size()) << std::hex << unsigned(c.unicode());
        const int len = cp936::characterLength(code.at(at));
        const QByteArray one = code.mid(at, len);
        at += len;
        if (one == "?" && c != u'?')
            continue;
        ASSERT_EQ(cp936::decode(one), QString(c))
            << std::hex << unsigned(c.unicode()) << " " << one.toHex().constData();
        // The whole text and the character alone give the same code.
        ASSERT_EQ(cp936::encode(QString(c)), one) << std::hex << unsigned(c.unicode());
    }
    EXPECT_EQ(at, code.size());
}

// The code of every character of the Basic Multilingual Plane, as one digest:
// both editions (Qt's converter on Linux, the system's on Windows) must send
// the machines the very same bytes for every character.
TEST(CodePageEncode, WholeBasicPlaneGivesTheSameBytesOnEverySystem)
{
    const QString all = WholeBasicPlane();
    const QByteArray code = cp936::encode(all);
    EXPECT_EQ(code.size(), 87428);
    EXPECT_EQ(QCryptographicHash::hash(code, QCryptographicHash::Sha256).toHex().toStdString(),
              "8a401a65f1dcdc17ac2acbe254f1bd1421fa8578458f1fb7b2ba1d8512e03b27");
}

// One converter serves every call on a thread: what a call leaves unfinished
// must not reach into the next.
TEST(CodePageDecode, AnUnfinishedCharacterDoesNotReachTheNextCall)
{
    const QString first = cp936::decode("A\xD6");
    EXPECT_TRUE(first.startsWith(u'A')) << first.toStdString();
    EXPECT_NE(cp936::decode("\xD0"), QStringLiteral("中")); // D6 D0 is 中 only within one call
    EXPECT_EQ(cp936::decode("B"), QStringLiteral("B"));
    EXPECT_EQ(cp936::encode(QString(QChar(0xD800))), "?");
    EXPECT_EQ(cp936::encode(QString(QChar(0xDC00)) + "A"), "?A");
}

} // namespace
