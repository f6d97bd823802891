// The parsers of what a machine sends back take any bytes: the status report
// (0x84), the static caption read (90 55 09), the one-byte answers of the
// parameter read-out and the hex text of the service reads. Each result stays
// within what its input can give, and wherever the reply format maps bytes to
// characters one to one, the characters encode back to the bytes received.
#include <array>
#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QList>
#include <QString>

#include "text/captioncode.h"
#include "fuzzcheck.h"
#include "link/baudrates.h"
#include "link/seriallink.h"
#include "maintenance/deviceparams.h"
#include "maintenance/statusreport.h"
#include "text/codepage.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");
// Everything of a status report but the address and the scrolling text: labels,
// numbers and names of fixed length.
constexpr qsizetype kReportFixedPart = 1024;

quint8 byteAt(const QByteArray& bytes, qsizetype i)
{
    return i < bytes.size() ? static_cast<quint8>(bytes.at(i)) : 0;
}

// A pair of caption code that stands for exactly one character of code page
// 936 (lead byte 0x81..0xFE) and comes back from that character unchanged.
// Pairs like these are what the machine's fonts show; anything else (a zero
// high byte, an undefined pair) the parsers only have to survive. The answer
// for each of the 65536 pairs is worked out once, by the parser itself.
bool isCharacterPair(quint8 high, quint8 low)
{
    static std::array<qint8, 65536> known{}; // 0 not yet asked, 1 yes, -1 no
    qint8& answer = known[size_t(high) << 8 | low];
    if (answer == 0) {
        QByteArray pair;
        pair.append(static_cast<char>(high));
        pair.append(static_cast<char>(low));
        const QString text = high >= 0x81 && high != 0xFF ? DecodeCaptionPairs(pair) : QString();
        answer = text.size() == 1 && text != QStringLiteral("?") && cp936::encode(text) == pair ? 1 : -1;
    }
    return answer == 1;
}

bool allCharacterPairs(const QByteArray& code)
{
    if (code.size() % 2)
        return false;
    for (qsizetype i = 0; i < code.size(); i += 2) {
        if (!isCharacterPair(byteAt(code, i), byteAt(code, i + 1)))
            return false;
    }
    return true;
}

void statusReport(const QByteArray& reply)
{
    const QByteArray header = reply.left(3);
    const QByteArray body = reply.mid(3);
    const QString address = QString::number(byteAt(reply, 0));
    const QString report = StatusReportText(address, header, body);

    const int n = byteAt(header, 0) * 256 + byteAt(header, 1);
    const QByteArray code = body.left(n);
    // The scrolling text as the report shows it: between the font size line
    // (or the heading) and the character count.
    const int size = byteAt(header, 2);
    const QString before = size <= 1 ? QStringLiteral("滚动信息：") : QStringLiteral(" 的字幕信息") + kCrLf + kCrLf;
    const QString total =
        QStringLiteral("滚动字符总数：") + QString::number(n / 2) + (n % 2 ? QStringLiteral(".5") : QString()) + kCrLf;
    const qsizetype start = report.indexOf(before);
    const qsizetype end = report.lastIndexOf(kCrLf + total);
    require(start >= 0 && end >= start + before.size(), "the status report shows the scrolling text and its count");
    const QString scrolling = report.mid(start + before.size(), end - start - before.size());
    require(scrolling.size() <= code.size() / 2, "a pair of caption code gives at most one character");
    require(report.size() <= kReportFixedPart + address.size() + scrolling.size(),
            "the status report is its fixed lines plus the scrolling text");
    if (!scrolling.isEmpty() && allCharacterPairs(code))
        require(EncodeCaptionText(scrolling) == code, "a scrolling text as read encodes back to its code");
}

void staticCaption(const QByteArray& reply)
{
    // The first byte says how much of the rest is the 4-byte answer (a short
    // one is a reply that did not complete) and whether a text followed.
    const quint8 shape = byteAt(reply, 0);
    const QByteArray info = reply.mid(1, shape & 4 ? 4 : shape & 3);
    const std::optional<QByteArray> text =
        shape & 8 ? std::optional<QByteArray>(reply.mid(1 + info.size())) : std::nullopt;
    const quint8 address = shape;
    const QString result = StaticCaptionText(address, info, text);

    const QString prefix = QStringLiteral("(地址码 ") + QString::number(address) + QStringLiteral(" 的设备)  ");
    require(result.startsWith(prefix), "the static caption read names the machine");
    if (info.size() != 4) {
        require(result == prefix + QStringLiteral("通信错误！"), "an incomplete answer is a communication error");
        return;
    }
    // Each byte of the text gives at most two characters (FF is CR LF).
    require(result.size() <= prefix.size() + 64 + 2 * (text ? text->size() : 0),
            "the static caption read is its heading plus the text");
    const int length = byteAt(info, 2) * 256 + byteAt(info, 3);
    if (byteAt(info, 0) != 1 || length == 0 || length > statusreport::kLargestRead || !text)
        return;
    // A static text as read: lines of character pairs between FF bytes. The
    // encoder sends "ㄅ" (A8 C5) as a line break, typed or not, so a text
    // holding one reads back with a break in its place.
    bool clean = true;
    for (const QByteArray& line : text->split('\xFF')) {
        clean = clean && allCharacterPairs(line);
        for (qsizetype i = 0; clean && i + 1 < line.size(); i += 2)
            clean = !(byteAt(line, i) == 0xA8 && byteAt(line, i + 1) == 0xC5);
    }
    if (!clean)
        return;
    const qsizetype start = result.indexOf(kCrLf + kCrLf);
    require(start >= 0, "the static text follows its heading");
    const QString decoded = result.mid(start + 4);
    require(EncodeCaptionTextWithBreaks(decoded) == *text, "a static text as read encodes back to its code");
}

void parameterAnswers(const QByteArray& reply)
{
    const int version = byteAt(reply, 0);
    const int address = byteAt(reply, 1);
    const int rateIndex = byteAt(reply, 2) % baudrates::kCount;
    const QString shown = VersionText(version);
    require(shown.toInt() == version && (version > 99 || shown.startsWith(u'0')),
            "the version reads back as the byte received");
    const QString found = ParametersFoundText(version, rateIndex, QString::number(address));
    require(found.contains(QStringLiteral("版本号：V") + shown) &&
                found.contains(QString::number(baudrates::rate(rateIndex)) + QStringLiteral(" BPS")) &&
                found.contains(QStringLiteral("地址码：") + QString::number(address) + QStringLiteral(" (十进制)")),
            "the read-out message shows version, rate and address");
}

void replyText(const QByteArray& reply)
{
    const QString text = SerialLink::toReplyText(reply);
    require(text.size() == 2 * reply.size() && text == text.toUpper(), "reply text is two hex digits a byte");
    require(QByteArray::fromHex(text.toLatin1()) == reply, "reply text reads back as the bytes received");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the parser, the rest is the reply.
    const QByteArray reply(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    switch (data[0] % 4) {
    case 0: statusReport(reply); break;
    case 1: staticCaption(reply); break;
    case 2: parameterAnswers(reply); break;
    case 3: replyText(reply); break;
    }
    return 0;
}
