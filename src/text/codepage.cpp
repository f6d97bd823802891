#include "text/codepage.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <QStringDecoder>
#include <QStringEncoder>
#endif

namespace cp936 {

namespace {

[[maybe_unused]] qsizetype codePointCount(QStringView text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

// Encodes one code point at a time (a surrogate pair is one), giving '?' for
// each that encodeOne returns nothing for: used where a converter on its own
// would lose or merge characters it cannot hold.
template <typename EncodeOne> QByteArray encodeEachCodePoint(QStringView text, EncodeOne encodeOne)
{
    QByteArray out;
    out.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size();) {
        qsizetype len = 1;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            len = 2;
        const QByteArray code = encodeOne(text.mid(i, len));
        out += code.isEmpty() ? QByteArray(1, '?') : code;
        i += len;
    }
    return out;
}

#ifdef Q_OS_WIN
// Windows converts code page 936 itself (Qt has no GBK converter there without
// ICU). Best-fit guesses are off: a character the code page cannot hold
// becomes '?', as it does on Linux.
constexpr UINT kCodePage = 936;

QByteArray encodeSome(QStringView text, bool* lost)
{
    BOOL usedDefault = FALSE;
    const auto* wide = reinterpret_cast<const wchar_t*>(text.utf16());
    const int length = int(text.size());
    const int size =
        ::WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, wide, length, nullptr, 0, "?", &usedDefault);
    QByteArray out(size, Qt::Uninitialized);
    usedDefault = FALSE;
    ::WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, wide, length, out.data(), size, "?", &usedDefault);
    if (lost)
        *lost = usedDefault;
    return out;
}

// A character that could not be held turns into one '?' per code point, a
// surrogate pair included, as on Linux: those texts go one code point at a time.
QByteArray encodeHeld(QStringView one)
{
    bool lost = false;
    const QByteArray code = encodeSome(one, &lost);
    return lost ? QByteArray() : code;
}
#else
// The converter drops some code points without a trace instead of giving its
// replacement: format characters it counts as ignorable (U+00AD, U+200B and
// the like) and a high surrogate at the end of its input. Encoding them one by
// one with the same converter finds every such gap.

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

#endif

} // namespace

QByteArray encode(const QString& text)
{
#ifdef Q_OS_WIN
    if (text.isEmpty())
        return {};
    bool lost = false;
    const QByteArray whole = encodeSome(text, &lost);
    if (!lost)
        return whole;
    return encodeEachCodePoint(text, encodeHeld);
#else
    QStringEncoder& encoder = threadEncoder();
    const QByteArray whole = encoder.encode(text);
    // Each code point that gave bytes decodes back to exactly one character
    // (the code page has no characters outside the BMP), so equal counts mean
    // nothing was dropped.
    if (decode(whole).size() == codePointCount(text))
        return whole;
    return encodeEachCodePoint(text, [&encoder](QStringView one) { return encoder.encode(one); });
#endif
}

QString decode(const QByteArray& bytes)
{
#ifdef Q_OS_WIN
    if (bytes.isEmpty())
        return {};
    const int size = ::MultiByteToWideChar(kCodePage, 0, bytes.constData(), int(bytes.size()), nullptr, 0);
    QString out(size, Qt::Uninitialized);
    ::MultiByteToWideChar(kCodePage, 0, bytes.constData(), int(bytes.size()), reinterpret_cast<wchar_t*>(out.data()),
                          size);
    return out;
#else
    return threadDecoder().decode(bytes);
#endif
}

} // namespace cp936
