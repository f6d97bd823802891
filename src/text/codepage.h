#pragma once

#include <QByteArray>
#include <QString>

// Code page 936 (GBK), the encoding of every settings file, help text and
// caption the machines understand.
namespace cp936 {

// Every code point gives bytes: two for a double-byte character, one for
// ASCII, the euro sign (0x80) and U+F8F5 (0xFF), and '?' (0x3F) for one the code page cannot
// represent (a lone surrogate and a pair outside the Basic Multilingual Plane
// included). One converter serves the whole text.
QByteArray encode(const QString& text);
QString decode(const QByteArray& bytes);

// Length of the code of one character at the start of encoded bytes: 1 for
// bytes up to 0x80 and for 0xFF (U+F8F5), 2 for a lead byte. Walks encode()'s
// output character by character.
inline int characterLength(char firstByte)
{
    const auto b = static_cast<unsigned char>(firstByte);
    return b <= 0x80 || b == 0xFF ? 1 : 2;
}

} // namespace cp936
