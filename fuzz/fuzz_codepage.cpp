// Code page 936: every code point of any text gives bytes (one or two, '?' for
// the unrepresentable), the same whether the text is encoded whole or one
// character at a time, and what is not '?' decodes back to itself. The caption
// code built on it keeps two bytes per character.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringView>

#include "text/captioncode.h"
#include "text/codepage.h"

namespace {

// One character encoded alone, and one character's code decoded alone: both
// are pure functions of a small domain, but each call builds a converter.
// Computed once per character by the module itself, then remembered, keyed by
// the character's UTF-16 units or the code's bytes.
constexpr qsizetype kMemoLimit = 1 << 18;

QByteArray encodedAlone(QStringView character)
{
    static QHash<quint32, QByteArray> seen;
    const quint32 key = character.size() == 2 ? (quint32(character[0].unicode()) << 16) | character[1].unicode()
                                              : character[0].unicode();
    if (const auto it = seen.constFind(key); it != seen.constEnd())
        return *it;
    const QByteArray code = cp936::encode(character.toString());
    if (seen.size() < kMemoLimit)
        seen.insert(key, code);
    return code;
}

QString decodedAlone(QByteArrayView piece)
{
    static QHash<quint32, QString> seen;
    const auto byte = [&](qsizetype i) { return quint32(static_cast<quint8>(piece[i])); };
    const quint32 key = piece.size() == 2 ? 0x10000 | (byte(0) << 8) | byte(1) : byte(0);
    if (const auto it = seen.constFind(key); it != seen.constEnd())
        return *it;
    const QString text = cp936::decode(piece.toByteArray());
    if (seen.size() < kMemoLimit)
        seen.insert(key, text);
    return text;
}

void checkText(const QString& text)
{
    const QByteArray code = cp936::encode(text);
    qsizetype at = 0;
    for (qsizetype i = 0; i < text.size();) {
        qsizetype len = 1;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            len = 2;
        const QStringView character = QStringView(text).mid(i, len);
        i += len;
        if (at >= code.size())
            abort(); // a character gave no bytes
        const int n = cp936::characterLength(code.at(at));
        if (at + n > code.size())
            abort(); // a character's code cut short
        const QByteArrayView piece(code.constData() + at, n);
        at += n;
        if (encodedAlone(character) != piece)
            abort(); // whole and one by one differ
        if (piece != "?" && decodedAlone(piece) != character)
            abort(); // no round trip
    }
    if (at != code.size())
        abort(); // bytes left over

    EncodeCaptionTextWithBreaks(text);
    const QByteArray caption = EncodeCaptionText(text);
    if (caption.size() < CaptionLengthLowerBound(text))
        abort(); // the length check before encoding would refuse a text that fits
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // The bytes as a file's content, and the same bytes as raw UTF-16 with
    // every surrogate mistake there is.
    checkText(cp936::decode(bytes));
    checkText(QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2));
    // A decoded file saved again reads back the same.
    const QString once = cp936::decode(cp936::encode(cp936::decode(bytes)));
    if (cp936::decode(cp936::encode(once)) != once)
        abort();
    return 0;
}
