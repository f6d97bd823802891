/*
 * Ask() writes a frame and reads the answer through a SerialLink, twice when agree is set, and
 * keeps each read in Checked.reads. An answer is believed only when every read was whole and free
 * of noise, and both reads match. UnrecognisedText() and ShowUnrecognised() turn those reads into
 * the operator's error message.
 */
#include "maintenance/answercheck.h"

#include "link/seriallink.h"
#include "operator/operator.h"

namespace answercheck {

namespace {

// A message box holds a few lines of it; the rest is only counted.
constexpr qsizetype kShownBytes = 48;

QString spacedHex(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return QStringLiteral("（无）");
    // For example, a 60-byte read shows its first 48 bytes as upper-case pairs, then the total of
    // 60.
    QString text = QString::fromLatin1(bytes.left(kShownBytes).toHex(' ').toUpper());
    if (bytes.size() > kShownBytes)
        text += QStringLiteral(" ……（共 %1 个字节）").arg(bytes.size());
    return text;
}

} // namespace

QString UnrecognisedText(const QList<QByteArray>& reads)
{
    QString text = QStringLiteral("应答无法识别");
    for (qsizetype i = 0; i < reads.size(); ++i) {
        text += QStringLiteral("\r\n");
        // Reads are numbered only when there is more than one.
        text += reads.size() > 1 ? QStringLiteral("第%1次收到：").arg(i + 1) : QStringLiteral("收到：");
        text += spacedHex(reads.at(i));
    }
    return text;
}

void ShowUnrecognised(Operator& op, const QList<QByteArray>& reads)
{
    op.message(UnrecognisedText(reads), QStringLiteral("错误"), Operator::Icon::Critical);
}

Checked Ask(SerialLink& link, const QByteArray& frame, int n, int timeoutMs, bool agree)
{
    Checked c;
    const int asks = agree ? 2 : 1;
    for (int i = 0; i < asks; ++i) {
        if (!link.isOpen() || !link.writeFrame(frame))
            break;
        const SerialLink::Answer a = link.readAnswer(n, timeoutMs);
        // A partial read keeps the bytes that did arrive, so the message can show them.
        c.reads.append(a.whole() ? a.bytes : a.received);
        if (a.noise) {
            c.unrecognised = true;
            return c;
        }
        if (!a.whole()) {
            // A first answer that the second ask does not repeat is none to believe.
            c.unrecognised = i > 0;
            return c;
        }
    }
    // A closed link or a failed write ends the loop early, and the result is then returned with
    // bytes empty and unrecognised false.
    if (c.reads.size() != asks)
        return c;
    if (agree && c.reads.at(0) != c.reads.at(1)) {
        c.unrecognised = true;
        return c;
    }
    c.bytes = c.reads.first();
    return c;
}

} // namespace answercheck
