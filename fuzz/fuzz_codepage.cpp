// Code page 936: every code point of any text gives bytes (one or two, '?' for
// the unrepresentable), the same whether the text is encoded whole or one
// character at a time, and what is not '?' decodes back to itself. The caption
// code built on it keeps two bytes per character.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QString>

#include "captions/captioncode.h"
#include "text/codepage.h"

namespace {

void checkText(const QString& text)
{
    const QByteArray code = cp936::encode(text);
    qsizetype at = 0;
    for (qsizetype i = 0; i < text.size();) {
        qsizetype len = 1;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            len = 2;
        const QString character = text.mid(i, len);
        i += len;
        if (at >= code.size())
            abort(); // a character gave no bytes
        const int n = cp936::characterLength(code.at(at));
        const QByteArray piece = code.mid(at, n);
        at += n;
        if (piece.size() != n || cp936::encode(character) != piece)
            abort(); // whole and one by one differ
        if (piece != "?" && cp936::decode(piece) != character)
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
