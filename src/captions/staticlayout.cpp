/*
 * Wraps a static text into screen lines for its font size and measures it against the 480-line
 * screen and the machine's dot buffer. WrapStaticText only computes; LayoutStaticText tells the
 * operator and withholds the text only when the buffer would overflow.
 */
#include "captions/staticlayout.h"

#include <algorithm>

#include <QStringList>

#include "captions/captionlists.h"
#include "operator/operator.h"

StaticLayout WrapStaticText(const QString& text, int mode, int lineSpacing)
{
    const bool large = FontSizeOf(static_cast<SendMode>(mode)) == protocol::FontSize::Large;
    const int lineLimit = large ? 16 : 24;

    QString t = text;
    // One trailing line break is dropped so it adds no empty last line.
    if (t.size() > 1 && t.endsWith(QStringLiteral("\r\n")))
        t.chop(2);
    // Runs of up to four line breaks shrink to one.
    t.replace(QStringLiteral("\r\n\r\n"), QStringLiteral("\r\n"));
    t.replace(QStringLiteral("\r\n\r\n"), QStringLiteral("\r\n"));

    StaticLayout layout;
    QString& out = layout.wrapped;
    int count = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c == u'\r') {
            out += QStringLiteral("\r\n");
            ++i; // the LF of the pair
            count = 0;
            continue;
        }
        // A wrap starts the new line with the current character, so the count restarts at 1.
        if (++count > lineLimit) {
            out += QStringLiteral("\r\n");
            count = 1;
        }
        out += c;
    }

    const QStringList lines = out.split(QStringLiteral("\r\n"));
    const int breaks = static_cast<int>(lines.size()) - 1;
    layout.lines = breaks + 1;
    for (const QString& line : lines)
        layout.longestLine = std::max(layout.longestLine, static_cast<int>(line.size()));

    const int glyphRows = large ? 48 : 32;
    // Example: 20 large characters wrap to 16 and 4; with lineSpacing 5, scanLines is 2*48+5 = 101
    // and dotBytes 16*(2*288+6*5) = 9696.
    layout.scanLines = (breaks + 1) * glyphRows + breaks * lineSpacing;
    layout.tooTall = layout.scanLines > kStaticScreenLines;
    const int perLine = large ? 288 : 128;
    const int bytesPerRow = large ? 6 : 4;
    layout.dotBytes =
        qint64(layout.longestLine) * (qint64(breaks + 1) * perLine + qint64(bytesPerRow) * breaks * lineSpacing);
    layout.tooBig = layout.dotBytes > kStaticBufferBytes;
    return layout;
}

QString LayoutStaticText(const QString& text, int mode, int lineSpacing, Operator& op)
{
    const StaticLayout layout = WrapStaticText(text, mode, lineSpacing);
    // Too tall only warns; the text still goes out unless it is also too big.
    if (layout.tooTall)
        op.message(QStringLiteral("输入的字符加上行距结果扫描线大于480，请调整输入字符行数或行距"), QString(),
                   Operator::Icon::Critical);
    if (layout.tooBig) {
        op.message(QStringLiteral("输入的字符加上行距所占的点阵数据超出设备缓存容量，请调整输入字符或行距"), QString(),
                   Operator::Icon::Critical);
        return {};
    }
    return layout.wrapped;
}
