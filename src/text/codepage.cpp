#include "text/codepage.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace cp936 {

namespace {

qsizetype codePointCount(QStringView text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

// The converter drops some code points without a trace instead of giving its
// replacement: format characters it counts as ignorable (U+00AD, U+200B and
// the like) and a high surrogate at the end of its input. Encoding them one by
// one with the same converter finds every such gap.
QByteArray encodeEachCodePoint(QStringEncoder& encoder, QStringView text)
{
    QByteArray out;
    out.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size();) {
        qsizetype len = 1;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            len = 2;
        const QByteArray code = encoder.encode(text.mid(i, len));
        out += code.isEmpty() ? QByteArray(1, '?') : code;
        i += len;
    }
    return out;
}

// Making a converter costs far more than most texts take to convert, and every
// frame and file goes through here: one pair per thread, reused. Stateless
// converters carry nothing from one call into the next.
QStringEncoder& threadEncoder()
{
    thread_local QStringEncoder encoder("GBK", QStringConverter::Flag::Stateless);
    return encoder;
}

QStringDecoder& threadDecoder()
{
    thread_local QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
    return decoder;
}

} // namespace

QByteArray encode(const QString& text)
{
    QStringEncoder& encoder = threadEncoder();
    const QByteArray whole = encoder.encode(text);
    // Each code point that gave bytes decodes back to exactly one character
    // (the code page has no characters outside the BMP), so equal counts mean
    // nothing was dropped.
    if (decode(whole).size() == codePointCount(text))
        return whole;
    return encodeEachCodePoint(encoder, text);
}

QString decode(const QByteArray& bytes)
{
    return threadDecoder().decode(bytes);
}

} // namespace cp936
