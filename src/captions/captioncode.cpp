/*
 * Turns caption text into the bytes the machine takes. Each character goes through the code page
 * 936 encoder; two-byte codes pass as they are, and single bytes are widened to two-byte forms.
 * Trailing blanks are trimmed first. The break-keeping variant swaps each CR LF for a marker
 * character before trimming, and writes that marker as a single byte instead of encoding it.
 */
#include "captions/captioncode.h"

#include "text/codepage.h"

namespace {

// Stands in for CR LF while a static text is trimmed and mapped.
constexpr char16_t kBreakMarker = u'\u3105'; // ㄅ, A8 C5
constexpr char kBreakByte = char(0xFF);

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\r' || c == u'\n';
}

QString trimTrailingBlanks(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && isBlank(text.at(end - 1)))
        --end;
    // A text of blanks only is kept whole.
    return end == 0 ? text : text.left(end);
}

void appendCharacter(QByteArray& out, const QString& character)
{
    QByteArray code = cp936::encode(character);
    if (code.size() != 1 && code.size() != 2)
        code = QByteArray(1, '?'); // unrepresentable (the encoder may give nothing at all)
    if (code.size() == 2) {
        out += code;
        return;
    }
    const auto c = static_cast<unsigned char>(code.at(0));
    // Single-byte codes: a space becomes A1 A1, a lone CR or LF becomes one A1, and bytes 0x11 to
    // 0x7F become A3 followed by the byte plus 0x80. For example 'A' (0x41) gives A3 C1, and the
    // '?' fallback (0x3F) gives A3 BF. Anything else becomes A1 A1.
    if (c == 0x20) {
        out += "\xA1\xA1";
    } else if (c == 0x0D || c == 0x0A) {
        out += '\xA1';
    } else if (c > 0x10 && c < 0x80) {
        out += '\xA3';
        out += static_cast<char>(c + 0x80);
    } else {
        out += "\xA1\xA1";
    }
}

QByteArray mapCharacters(const QString& text, bool breakMarkers)
{
    QByteArray out;
    // Each QChar yields at most two bytes, and a surrogate pair of two QChars yields at most two
    // as well, so this reservation covers the output.
    out.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size();) {
        qsizetype len = 1;
        // A well-formed surrogate pair is encoded as one character. An unpaired surrogate is
        // passed to the encoder on its own.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            len = 2;
        if (breakMarkers && text.at(i) == QChar(kBreakMarker))
            out += kBreakByte;
        else
            appendCharacter(out, text.mid(i, len));
        i += len;
    }
    return out;
}

} // namespace

QByteArray EncodeCaptionText(const QString& text)
{
    return mapCharacters(trimTrailingBlanks(text), false);
}

QByteArray EncodeCaptionTextWithBreaks(const QString& text)
{
    QString marked = text;
    marked.replace(QStringLiteral("\r\n"), QString(QChar(kBreakMarker)));
    return mapCharacters(trimTrailingBlanks(marked), true);
}
