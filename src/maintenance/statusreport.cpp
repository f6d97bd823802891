/*
 * Reads back one machine's display state and its static caption over the serial link and turns the
 * raw replies into report text. ReadDeviceStatus checks the address and sends the status command.
 * It then reads a 3-byte header giving the scrolling text length N and a size byte, reads N text
 * bytes plus a fixed block, and hands them to StatusReportText. Get_JzZm reads a 4-byte info reply
 * and, for a text caption, its bytes; StaticCaptionText formats them. Both open the port
 * themselves and close it on every path where it opened, and caption characters go through
 * pairText's code page 936 decoding.
 */
#include "maintenance/statusreport.h"

#include "link/addressing.h"
#include "link/seriallink.h"
#include "maintenance/answercheck.h"
#include "operator/operator.h"
#include "protocol/framebuilder.h"
#include "text/codepage.h"

namespace {

// Indexed by the low five bits of a look byte or by a block byte directly; BackgroundName guards
// the 0..16 range, so indexes 17 to 31 give empty text.
const char16_t* const kBackgrounds[17] = {
    u" ⒈蓝透明背景A", u" ⒉蓝透明背景B", u" ⒊蓝透明背景C", u" ⒋蓝透明背景D", u" ⒌绿透明背景A",  u" ⒍绿透明背景B",
    u" ⒎绿透明背景C", u" ⒏绿透明背景D", u" ⒐灰透明背景A", u" ⒑灰透明背景B", u" ⒒灰透明背景C",  u" ⒓灰透明背景D",
    u" ⒔蓝背景覆盖",  u" ⒕绿背景覆盖",  u" ⒖灰背景覆盖",  u" ⒗黑背景覆盖",  u" ⒘无背景全透明",
};
// lookLines masks its index with 3, and StatusReportText indexes it only after checking that the
// byte is at most 3.
const char16_t* const kBrightness[4] = {u"最亮", u"较亮", u"较暗", u"最暗"};
// Indexed only after the block byte at offset 7 has been checked to be at most 3.
const char16_t* const kDisplayItems[4] = {u"全部关闭", u"仅显示滚动", u"仅显示静止信息", u"全部显示"};

// Every report line ends with this pair; an extra one makes the blank line between sections.
const QString kCrLf = QStringLiteral("\r\n");

// The machine's answer to a read-back that names a machine that is not there.
const char16_t* const kNoMachine1 = u"指定的设备不存在或没连接，请检查指定地址码是否有误或通信异常，请重试！1";
// The trailing digit tells which step failed: 1 when the 3-byte header did not arrive, 2 when the
// body did not arrive whole.
const char16_t* const kNoMachine2 = u"指定的设备不存在或没连接，请检查指定地址码是否有误或通信通信异常，请重试！2";

// Decodes one caption character from its high and low byte. A zero high byte means a single-byte
// character, and a 00 00 pair adds nothing. Otherwise both bytes go to the code page 936 decoder,
// and anything that is not exactly one valid character becomes "?", so a bad pair takes one place
// in the text.
QString pairText(quint8 high, quint8 low)
{
    if (high == 0)
        return low == 0 ? QString() : cp936::decode(QByteArray(1, static_cast<char>(low)));
    QByteArray pair;
    pair.append(static_cast<char>(high));
    pair.append(static_cast<char>(low));
    const QString text = cp936::decode(pair);
    if (text.size() != 1 || text.at(0) == QChar::ReplacementCharacter)
        return QStringLiteral("?");
    return text;
}

// Formats a look byte: the low five bits pick the background, bits 5 and 6 pick the brightness,
// and a set bit 7 leaves the brightness line out. Example: 0x45 gives background 5 and brightness
// index 2, while 0xC5 gives the same background and no brightness line. emptyAfter adds a blank
// line only when the brightness line was written.
QString lookLines(const QString& effectLabel, const QString& brightnessLabel, quint8 look, bool emptyAfter)
{
    QString text = effectLabel + BackgroundName(look & 0x1F) + kCrLf;
    if (!(look & 0x80)) {
        text += brightnessLabel + QString::fromUtf16(kBrightness[(look >> 5) & 3]) + kCrLf;
        if (emptyAfter)
            text += kCrLf;
    }
    return text;
}

// Bytes up to 21 show one less than their value, so 1 shows 0 and 21 shows 20. Bytes 22 to 25 map
// to the fixed counts 30, 40, 50 and 100, and anything higher shows the non-stop text.
QString scrollCountText(int c)
{
    if (c <= 21)
        return QString::number(c - 1);
    switch (c) {
    case 22: return QStringLiteral("30");
    case 23: return QStringLiteral("40");
    case 24: return QStringLiteral("50");
    case 25: return QStringLiteral("100");
    default: return QStringLiteral("不停滚动");
    }
}

// Picks the remark after the intermission seconds from the scroll count c, the intermission u and
// the block byte s. Below 26, u of 0 says intermission is off, s of 0 with a nonzero u says it was
// cancelled, and otherwise nothing is added. From 26 up, which scrollCountText shows as non-stop,
// any u is reported as having no effect.
QString intermissionSuffix(int c, int u, int s)
{
    if (c < 26) {
        if (u == 0)
            return QStringLiteral("，间歇功能无效");
        return s == 0 ? QStringLiteral("，但现已被取消了间歇功能") : QString();
    }
    return u > 0 ? QStringLiteral("，但由于滚动次数设置了不停滚动，所以间歇功能无效")
                 : QStringLiteral("，间歇功能无效");
}

} // namespace

QString BackgroundName(int index)
{
    return index >= 0 && index < 17 ? QString::fromUtf16(kBackgrounds[index]) : QString();
}

// Steps two bytes at a time; the i + 1 bound stops before an odd last byte, so 5 bytes give two
// characters.
QString DecodeCaptionPairs(const QByteArray& bytes)
{
    QString text;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        text += pairText(static_cast<quint8>(bytes.at(i)), static_cast<quint8>(bytes.at(i + 1)));
    return text;
}

// Header bytes 0 and 1 give N, high byte first, and byte 2 gives the font size. The body holds the
// N text bytes followed by the settings block, which p and p2 read by block offset. Both readers
// return 0 past the end, so a short header or body shows zeros instead of reading out of range.
QString StatusReportText(const QString& addressText, const QByteArray& header, const QByteArray& body)
{
    auto h = [&](int i) { return i < header.size() ? static_cast<quint8>(header.at(i)) : 0; };
    // Example: header bytes 01 2C give N = 300.
    const int n = h(0) * 256 + h(1);
    const int size = h(2);
    const QByteArray block = body.mid(n);
    auto p = [&](int k) { return k < block.size() ? static_cast<quint8>(block.at(k)) : 0; };
    // Two-byte block values are high byte first: bytes 00 3C at offsets 13 and 14 give 60.
    auto p2 = [&](int k) { return p(k) * 256 + p(k + 1); };
    auto line = [](const QString& label, int value) { return label + QString::number(value) + kCrLf; };

    QString r = QString(10, u' ') + QStringLiteral("以下是地址码为 ") + addressText + QStringLiteral(" 的字幕信息") +
                kCrLf + kCrLf;
    const QString scrolling = DecodeCaptionPairs(body.left(n));
    // Size bytes 0 and 1 add a font line and a label before the text; any other value prints the
    // text bare.
    if (size == 0 || size == 1) {
        r += QStringLiteral("滚动字体尺寸：") + (size == 0 ? QStringLiteral("大号") : QStringLiteral("小号")) + kCrLf;
        r += QStringLiteral("滚动信息：") + scrolling + kCrLf;
    } else {
        r += scrolling + kCrLf;
    }
    // N counts bytes and a character takes two, so N = 7 shows 3.5.
    r += QStringLiteral("滚动字符总数：") + QString::number(n / 2) + (n % 2 ? QStringLiteral(".5") : QString()) + kCrLf;
    r += kCrLf;

    const int c = p(0);
    const int u = p2(13);
    r += QStringLiteral("滚动次数：") + scrollCountText(c) + kCrLf;
    r += QStringLiteral("滚动间歇时间：") + QString::number(u) + QStringLiteral("秒") +
         intermissionSuffix(c, u, p(38)) + kCrLf;
    r += line(QStringLiteral("滚动垂直位置："), p2(1));
    // Out-of-range brightness or display-item bytes leave their line out instead of indexing past
    // the table.
    if (p(3) <= 3)
        r += QStringLiteral("字符亮度：") + QString::fromUtf16(kBrightness[p(3)]) + kCrLf;
    r += QStringLiteral("滚动背景条效果：") + BackgroundName(p(4)) + kCrLf;
    r += line(QStringLiteral("滚动背景条上端高度："), p(5));
    r += line(QStringLiteral("滚动背景条下端高度："), p(6));
    if (p(7) <= 3)
        r += QStringLiteral("字幕显示项：") + QString::fromUtf16(kDisplayItems[p(7)]) + kCrLf;
    r += line(QStringLiteral("滚动速度："), p(8));
    // The offset byte is shown divided by 5, so 25 shows 5; the added kCrLf closes the scrolling
    // section with a blank line.
    r += line(QStringLiteral("滚动条水平偏移："), p(9) / 5) + kCrLf;
    // A zero time at offsets 19 and 20 shows the keep-displayed text instead of 0 seconds.
    r += QStringLiteral("开机显示静止信息时间：") +
         (p2(19) != 0 ? QString::number(p2(19)) + QStringLiteral("秒") : QStringLiteral("保持显示")) + kCrLf + kCrLf;

    // Width is in units of 8 pixels, so 4 at offset 21 gives 32; a height of 481 or more shows the
    // invalid text instead of a size.
    r += QStringLiteral("台标图文尺寸：") +
         (p2(22) < 481 ? QString::number(p(21) * 8) + QStringLiteral(" x ") + QString::number(p2(22))
                       : QStringLiteral("无效")) +
         kCrLf;
    r += line(QStringLiteral("台标水平偏移："), p(24));
    r += line(QStringLiteral("台标图文垂直位置："), p2(25));
    r += lookLines(QStringLiteral("台标图文背景效果："), QStringLiteral("台标亮度："), p(27), true);

    r += QStringLiteral("静止信息尺寸（像素）：") + QString::number(p(28) * 8) + QStringLiteral(" x ") +
         QString::number(p2(29)) + kCrLf;
    r += line(QStringLiteral("静止信息水平偏移："), p(31));
    r += line(QStringLiteral("静止信息垂直位置："), p2(32));
    r += lookLines(QStringLiteral("静止信息背景效果："), QStringLiteral("静止信息亮度："), p(34), false);
    return r;
}

// Returns the parsed address when the field holds one. When CheckAddressField accepts a field that
// AddressFieldValue could not read, a refusal naming the 0 to 255 range is shown instead, so every
// nullopt comes with a message.
std::optional<quint8> ReadBackAddress(Operator& op, const QString& addressText)
{
    if (const auto address = AddressFieldValue(addressText))
        return address;
    // An empty field is let through while the operator types; a read-back then
    // would guess a machine. The field's own words tell what it takes.
    FieldCheck verdict = CheckAddressField(addressText);
    if (verdict.accepted)
        verdict = FieldCheck::refuse(QStringLiteral("地址码必须为0-255的十进制数"));
    op.message(verdict.message, verdict.title, verdict.icon);
    return std::nullopt;
}

std::optional<StatusRead> ReadDeviceStatus(SerialLink& link, Operator& op, const QString& addressText)
{
    const auto address = ReadBackAddress(op, addressText);
    if (!address)
        return std::nullopt;
    // The broadcast address is refused before the port is opened, so nothing is sent.
    if (*address == protocol::kAllMachines) {
        op.message(QStringLiteral("这个操作不能为广播地址，只能指定特定设备，请修改指定地址码！"), QString(),
                   Operator::Icon::Critical);
        return std::nullopt;
    }
    op.busyNotice(QStringLiteral("正在读取..."));
    // Each failure after the busy notice hides it, shows the message and closes the port, in that
    // order; the returned nullopt lets callers write return failure(...).
    auto failure = [&](const char16_t* text) {
        op.hideNotice();
        op.message(QString::fromUtf16(text), QString(), Operator::Icon::Critical);
        link.closePort();
        return std::nullopt;
    };
    // A port that did not open is not closed; only the notice is hidden.
    if (!link.openPort(op)) {
        op.hideNotice();
        return std::nullopt;
    }
    StatusRead read;
    // A failed write leaves header empty, so the size check below handles it like a missing reply.
    if (link.writeFrame(protocol::frameHeader(*address, protocol::Command::ReadStatus, {0xFE})))
        read.header = link.readReplyPart(3, statusreport::kStatusReplyMs);
    if (read.header.size() != 3)
        return failure(kNoMachine1);
    const int n = static_cast<quint8>(read.header.at(0)) * 256 + static_cast<quint8>(read.header.at(1));
    auto unrecognised = [&](const QByteArray& received) {
        op.hideNotice();
        answercheck::ShowUnrecognised(op, {received});
        link.closePort();
        return std::nullopt;
    };
    // A machine's scrolling text fits its caption memory: a longer one is a
    // header made of noise, and reading its body would only wait on the noise.
    if (n > statusreport::kMaxScrollTextBytes)
        return unrecognised(read.header);
    // Waits for N text bytes plus the settings block. A noisy answer is reported as unrecognised
    // together with the header and everything received.
    const SerialLink::Answer body = link.readAnswer(n + statusreport::kBlockBytes, statusreport::kStatusReplyMs);
    if (body.noise)
        return unrecognised(read.header + body.received);
    // A body that came up short without noise is treated as no machine.
    if (!body.whole())
        return failure(kNoMachine2);
    read.body = body.bytes;
    read.report = StatusReportText(addressText, read.header, read.body);
    op.hideNotice();
    link.closePort();
    return read;
}

// Byte 0 of the info is 1 for text. Bytes 2 and 3 give the text length or, for a graphic, the row
// count, and byte 1 gives the width in units of 8. The checks run in order: info size, zero
// length, graphic format, oversize text, missing text bytes; only then is the text decoded.
// Example: info 02 04 00 20 reports 32 x 32 and 128 bytes in total.
QString StaticCaptionText(quint8 address, const QByteArray& info, const std::optional<QByteArray>& text)
{
    const QString prefix = QStringLiteral("(地址码 ") + QString::number(address) + QStringLiteral(" 的设备)  ");
    const QString commError = prefix + QStringLiteral("通信错误！");
    if (info.size() != 4)
        return commError;
    auto b = [&](int i) { return static_cast<quint8>(info.at(i)); };
    const int rowsOrLength = b(2) * 256 + b(3);
    if (rowsOrLength == 0)
        return prefix + QStringLiteral("无静止字幕！");
    if (b(0) != 1) {
        return prefix + QStringLiteral("图形格式：") + QString::number(b(1) * 8) + QStringLiteral(" x ") +
               QString::number(rowsOrLength) + QStringLiteral("  总字节数：") + QString::number(b(1) * rowsOrLength);
    }
    if (rowsOrLength > statusreport::kLargestRead)
        return prefix + QStringLiteral("静止字幕信息长度为%1字节，超出可读取的范围！").arg(rowsOrLength);
    if (!text)
        return commError;
    QString decoded;
    const QByteArray& t = *text;
    for (qsizetype i = 0; i < t.size();) {
        const auto byte = static_cast<quint8>(t.at(i));
        // 0xFF is a line break taking one byte and every other character takes two, so the stream
        // is walked here instead of through DecodeCaptionPairs.
        if (byte == 0xFF) {
            decoded += kCrLf;
            ++i;
        } else if (i + 1 < t.size()) {
            decoded += pairText(byte, static_cast<quint8>(t.at(i + 1)));
            i += 2;
        } else {
            break; // a lone last byte makes no character
        }
    }
    // Width byte 0x20 gives the 32x32 heading; any other value gives 48x48.
    const QString heading =
        b(1) == 0x20 ? QStringLiteral("字幕为32x32点阵,信息内容是：") : QStringLiteral("字幕为48x48点阵,信息内容是：");
    return prefix + heading + kCrLf + kCrLf + decoded;
}

// Reads the text bytes only for a text caption whose length is 1 to kLargestRead, which is the
// same rule StaticCaptionText uses to decide what it reports.
StaticCaptionRead Get_JzZm(SerialLink& link, Operator& op, quint8 address)
{
    StaticCaptionRead read;
    if (link.openPort(op)) {
        if (link.writeFrame(protocol::frameHeader(address, protocol::Command::FontDownloadStart, {0x55, 0x09})))
            read.info = link.readReplyPart(4, statusreport::kStaticReplyMs);
        const int length = read.info.size() == 4
                               ? static_cast<quint8>(read.info.at(2)) * 256 + static_cast<quint8>(read.info.at(3))
                               : 0;
        const bool isText = read.info.size() == 4 && read.info.at(0) == 1;
        if (isText && length > 0 && length <= statusreport::kLargestRead) {
            QByteArray bytes = link.readReplyBytes(length, statusreport::kStaticReplyMs);
            if (!bytes.isEmpty())
                read.text = bytes;
        } else if ((!isText || length == 0) && read.info.size() == 4 &&
                   !link.replyEnded(statusreport::kStaticReplyMs)) {
            read.info.clear(); // a picture's answer, or an empty caption's, is its 4 bytes alone
        }
        link.closePort();
    }
    read.result = StaticCaptionText(address, read.info, read.text);
    // Besides a result ending in the communication error text, a text caption with no bytes read
    // also counts as an error unless it is empty. So a length beyond kLargestRead is flagged even
    // though its message names the size.
    read.communicationError = read.result.endsWith(QStringLiteral("通信错误！")) ||
                              (read.info.size() == 4 && read.info.at(0) == 1 && !read.text &&
                               !read.result.endsWith(QStringLiteral("无静止字幕！")));
    return read;
}
