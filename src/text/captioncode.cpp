#include "text/captioncode.h"

#include <algorithm>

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

// code: the code page bytes of one character, one or two of them.
void appendCharacter(QByteArray& out, QByteArrayView code)
{
    if (code.size() == 2) {
        out += code;
        return;
    }
    const auto c = static_cast<unsigned char>(code.at(0));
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

// The whole text goes through one converter; its output is then taken apart
// character by character (every code point gives one or two bytes).
QByteArray mapCharacters(const QString& text, bool breakMarkers)
{
    const QByteArrayView markerCode("\xA8\xC5", 2); // kBreakMarker
    const QByteArray code = cp936::encode(text);
    QByteArray out;
    out.reserve(code.size() * 2);
    for (qsizetype i = 0; i < code.size();) {
        const int len = cp936::characterLength(code.at(i));
        const QByteArrayView character(code.constData() + i, std::min<qsizetype>(len, code.size() - i));
        if (breakMarkers && character == markerCode)
            out += kBreakByte;
        else
            appendCharacter(out, character);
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

qsizetype CaptionLengthLowerBound(const QString& text)
{
    return trimTrailingBlanks(text).size();
}
