/*
 * Splits the PC-to-machine byte stream into frames and describes them in words. feed() appends
 * bytes to a buffer, realigns it on the sync pair, and asks measure() whether a whole frame is in.
 * measure() uses the layout table for the header length and queue count position, and
 * payloadLength() for the data behind the queue. Bytes that fit no frame collect in a junk buffer
 * and go out as one Junk item just before the next frame, or when flush() ends the stream.
 * DescribeFrame and DescribeItem turn items into one line, with an optional ValueNames callback
 * that adds list entries beside coded values.
 */
#include "protocol/framedecoder.h"

#include "link/baudrates.h"
#include "protocol/framelayouts.h"
#include "text/codepage.h"

namespace {

using protocol::Command;
using protocol::kStaticCaptionQuery;
using protocol::kSync0;
using protocol::kSync1;

// One table row per command. headerLength counts from the first sync byte, and countOffset is the
// header offset of the queue count.
struct Layout {
    Command command;
    int headerLength;
    int countOffset;    // -1: no queue
    const char* name;   // for developers' logs
    const char* zhName; // in the window's words
};

// Header lengths, queue count positions and names of every command the PC sends.
constexpr Layout kLayouts[] = {
    {Command::ReadVersion, 6, -1, "ReadVersion", "读版本号"},
    {Command::WriteAddress, 6, -1, "WriteAddress", "修改设备地址"},
    {Command::ReadAddress, 6, -1, "ReadAddress", "读地址码"},
    {Command::DisplayItems, 7, 6, "DisplayItems", "显示项目"},
    {Command::VideoSource, 6, 5, "VideoSource", "视频选择"},
    {Command::DeviceControl, 6, 5, "DeviceControl", "设备控制"},
    {Command::SetBaudRate, 6, -1, "SetBaudRate", "修改波特率"},
    {Command::CaptionSwitch, 6, 5, "CaptionSwitch", "字幕开关"},
    {Command::CaptionDataRead, 10, -1, "CaptionDataRead", "读字幕数据"},
    {Command::ScrollParameters, 5, 4, "ScrollParameters", "滚动参数"},
    {Command::ScrollText, 6, 4, "ScrollText", "滚动字幕"},
    {Command::StaticText, 16, 4, "StaticText", "静止字幕"},
    {Command::AutoClose, 8, 4, "AutoClose", "定时关闭"},
    {Command::GlyphWrite, 6, -1, "GlyphWrite", "写字模"},
    {Command::PowerOnScroll, 10, 8, "PowerOnScroll", "开机滚动"},
    {Command::PictureMessage, protocol::PictureMessageHeader::kLength, protocol::PictureMessageHeader::kQueueCountAt,
     "PictureMessage", "滚动图文短信"},
    {Command::ReadStatus, 5, -1, "ReadStatus", "读当前字幕信息"},
    {Command::StaticPicture, protocol::StaticPictureHeader::kLength, protocol::StaticPictureHeader::kQueueCountAt,
     "StaticPicture", "静止图文"},
    {Command::DiagnosticRead, 5, -1, "DiagnosticRead", "诊断读取"},
    {Command::StaticPictureDisplay, 11, 10, "StaticPictureDisplay", "显示静止图文"},
    {Command::FontDownloadStart, 5, -1, "FontDownloadStart", "字库下载开始"},
    {Command::FontBlock, 5, -1, "FontBlock", "字库数据块"},
};

// How the scroll parameters carry list indices: the repeat count's index
// plus 2, the offset's times 4; the yellow-green and yellow characters go out
// as brightness 3 and 2 over the bar ⒕ (13).
constexpr int kScrollCountBias = 2;
// An offset byte that is a multiple of 4 names list index offset / 4, so 12 gives index 3; any
// other offset shows its code alone.
constexpr int kOffsetStep = 4;
// Over this bar, brightness 3 may also be list index 4 and brightness 2 index 5 (see
// scrollParameterFields).
constexpr int kColouredCharacterBar = 13;
// The power-on list: eight saved entries and "取消退出", then the same unsaved.
constexpr int kUnsavedPowerOnEntries = 9;

// FontDownloadStart 55 09 reads the static caption back.
constexpr const char* kStaticCaptionName = "ReadStaticCaption";
constexpr const char* kStaticCaptionZhName = "读静止字幕";

// Linear search. A command missing from the table gives nullptr, which makes isKnownCommand false,
// headerLength fall back to 4 and queueCountOffset to -1.
const Layout* layoutOf(Command command)
{
    for (const Layout& l : kLayouts) {
        if (l.command == command)
            return &l;
    }
    return nullptr;
}

// Built as one two-byte array so that indexOf and startsWith match the pair as a unit, not either
// byte alone.
QByteArray syncPair()
{
    const char pair[] = {static_cast<char>(kSync0), static_cast<char>(kSync1)};
    return QByteArray(pair, 2);
}

// Reads out of range, including a negative index, give 0, so describing short headers or payloads
// yields zeros instead of reading past the data.
quint8 byteAt(const QByteArray& bytes, qsizetype i)
{
    return i >= 0 && i < bytes.size() ? static_cast<quint8>(bytes.at(i)) : 0;
}

// Payload length announced by the header; -1 while the payload's own first
// bytes are still needed to know it (ScrollText carries its text length there).
qsizetype payloadLength(const DecodedFrame& f, const QByteArray& payloadSoFar)
{
    switch (f.command()) {
    case Command::ScrollParameters: return 13;
    // ScrollText payload: byte 0 is the size, bytes 1–2 the text length high byte first, then the
    // text. For 00 00 1A the payload is 3 + 26 = 29 bytes. measure() passes at most these three
    // bytes in.
    case Command::ScrollText:
        if (payloadSoFar.size() < 3)
            return -1;
        return 3 + byteAt(payloadSoFar, 1) * 256 + byteAt(payloadSoFar, 2);
    // StaticText and PowerOnScroll take their length from a header word, the picture commands from
    // their header structs. Commands not listed carry no payload.
    case Command::StaticText: return f.word(11);
    case Command::GlyphWrite: return 288;
    case Command::PowerOnScroll: return f.word(6);
    case Command::PictureMessage: return protocol::PictureMessageHeader::read(f).dataBytes();
    case Command::StaticPicture: return protocol::StaticPictureHeader::read(f).dataBytes();
    case Command::FontBlock: return 4096;
    default: return 0;
    }
}

// Addresses as decimals joined by commas: queue bytes 01 0C give "1,12".
QString queueText(const QByteArray& queue)
{
    QStringList parts;
    for (char c : queue)
        parts << QString::number(static_cast<quint8>(c));
    return parts.join(',');
}

// FF bytes mark line breaks. They become newlines before cp936 decoding and then the two
// characters \n, so a caption stays on one line. Text over 40 characters is cut and ends in an
// ellipsis.
QString captionText(const QByteArray& code)
{
    QByteArray bytes = code;
    bytes.replace('\xFF', "\n");
    QString text = cp936::decode(bytes);
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    if (text.size() > 40)
        text = text.left(40) + QStringLiteral("…");
    return '"' + text + '"';
}

// One phrase in the wording asked for.
QString say(Wording w, const char* english, const char* chinese)
{
    return w == Wording::Chinese ? QString::fromUtf8(chinese) : QString::fromUtf8(english);
}

QString hexByte(quint8 b)
{
    // Two upper-case hex digits, zero-padded: 10 gives "0A".
    return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
}

QString byteCount(Wording w, qsizetype n)
{
    return say(w, "%1 bytes", "%1 字节").arg(n);
}

QString sizeName(Wording w, quint8 size)
{
    return size == 0   ? say(w, "large", "大号")
           : size == 1 ? say(w, "small", "小号")
                       : say(w, "size%1", "尺寸%1").arg(size);
}

// Codes 0 to 7 are a mask (1 scroll, 2 static, 4 logo), codes 8 to 17 index kFunctions at code -
// 8, and higher codes show as the bare number.
QString displayCodeName(Wording w, quint8 code)
{
    struct Function {
        const char* english;
        const char* chinese;
    };
    static const Function kFunctions[] = {{"cancel intermission", "取消间歇滚动"},
                                          {"scroll and intermission off", "关滚动及其间歇功能"},
                                          {"resume intermission", "恢复间歇滚动"},
                                          {"code 11", "代码 11"},
                                          {"static off", "关闭静止字幕"},
                                          {"static on", "打开静止字幕"},
                                          {"logo off", "关闭台标/角标"},
                                          {"logo on", "打开台标/角标"},
                                          {"scroll on", "打开滚动"},
                                          {"scroll without stop", "不停滚动"}};
    // Code 5 sets bits 1 and 4: "items scroll+logo" in English, "打开滚动、台标" in Chinese. Code 0 gives
    // "items none".
    if (code <= 7) {
        QStringList on;
        if (code & 1)
            on << say(w, "scroll", "滚动");
        if (code & 2)
            on << say(w, "static", "静止");
        if (code & 4)
            on << say(w, "logo", "台标");
        if (on.isEmpty())
            return say(w, "items none", "全部关闭");
        return say(w, "items ", "打开").append(on.join(w == Wording::Chinese ? QStringLiteral("、") : "+"));
    }
    // Code 12 gives kFunctions[4], "static off".
    if (code <= 17)
        return say(w, kFunctions[code - 8].english, kFunctions[code - 8].chinese);
    return say(w, "code %1", "代码 %1").arg(code);
}

QString pictureKindName(Wording w, quint8 kind)
{
    switch (kind) {
    case 0: return say(w, "logo", "台标");
    case 1: return say(w, "temporary", "临时图文");
    case 2: return say(w, "power-on", "开机图文");
    default: return say(w, "kind%1", "类型%1").arg(kind);
    }
}

// The operator's value beside a code: "次数 22（30次）"; the code alone where
// no list names it.
QString withValue(Wording w, const QString& coded, const QString& value)
{
    // No list name leaves the coded phrase alone; otherwise the name is appended in brackets of
    // the wording's style.
    if (value.isEmpty())
        return coded;
    return coded + (w == Wording::Chinese ? QStringLiteral("（") + value + QStringLiteral("）")
                                          : QStringLiteral(" (") + value + ')');
}

// No callback or a negative index gives an empty name. A negative index comes from a repeat count
// below 2, after the bias is taken off.
QString nameOf(const ValueNames& names, CodedValue value, int index)
{
    return names && index >= 0 ? names(value, index) : QString();
}

QStringList scrollParameterFields(const QByteArray& p, Wording w, const ValueNames& names)
{
    // Payload bytes: 0 count, 1–2 vertical position, 3 brightness, 4 bar, 5 and 6 heights above
    // and below, 7 speed, 8 offset, 9 video in its low nibble, 10 save flag and fallback, 11–12
    // pause seconds.
    const int count = byteAt(p, 0);
    const int brightness = byteAt(p, 3);
    const int bar = byteAt(p, 4);
    const int offset = byteAt(p, 8);
    // Bit 0 of byte 10 is the save flag and the bits above it are the fallback: 0x0F gives
    // fallback 7, save 1.
    const int fallback = byteAt(p, 10) >> 1;
    // The two coloured characters go out as a plain brightness over the bar
    // ⒕: such a pair may be either.
    QString brightnessName = nameOf(names, CodedValue::ScrollBrightness, brightness);
    // Both names are joined with "or" only when the list names both indices; otherwise only the
    // plain brightness name shows.
    if (bar == kColouredCharacterBar && (brightness == 2 || brightness == 3)) {
        const QString coloured = nameOf(names, CodedValue::ScrollBrightness, brightness == 3 ? 4 : 5);
        if (!brightnessName.isEmpty() && !coloured.isEmpty())
            brightnessName += say(w, " or ", "或") + coloured;
    }
    // The count's list index is count - 2: 22 names index 20.
    return {withValue(w, say(w, "count %1", "次数 %1").arg(count),
                      nameOf(names, CodedValue::ScrollCount, count - kScrollCountBias)),
            say(w, "vpos %1", "垂直位置 %1").arg(byteAt(p, 1) * 256 + byteAt(p, 2)),
            withValue(w, say(w, "brightness %1", "亮度 %1").arg(brightness), brightnessName),
            withValue(w, say(w, "bar %1", "背景条 %1").arg(bar), nameOf(names, CodedValue::ScrollBar, bar)),
            say(w, "above %1", "上部高度 %1").arg(byteAt(p, 5)),
            say(w, "below %1", "下部高度 %1").arg(byteAt(p, 6)),
            withValue(w, say(w, "speed %1", "速度 %1").arg(byteAt(p, 7)),
                      nameOf(names, CodedValue::ScrollSpeed, byteAt(p, 7))),
            withValue(w, say(w, "offset %1", "水平偏移 %1").arg(offset),
                      offset % kOffsetStep == 0 ? nameOf(names, CodedValue::ScrollOffset, offset / kOffsetStep)
                                                : QString()),
            withValue(w, say(w, "video %1", "视频 %1").arg(byteAt(p, 9) & 0x0F),
                      nameOf(names, CodedValue::VideoSource, byteAt(p, 9) & 0x0F)),
            withValue(w, say(w, "fallback %1", "无视频 %1").arg(fallback),
                      nameOf(names, CodedValue::NoVideoFallback, fallback)),
            say(w, "save %1", "保存 %1").arg(byteAt(p, 10) & 1),
            say(w, "pause %1", "间歇 %1 秒").arg(byteAt(p, 11) * 256 + byteAt(p, 12))};
}

// The frame's fields as phrases: joined by blanks for developers, by commas in the window.
QStringList fields(const DecodedFrame& f, Wording w, const ValueNames& names)
{
    const QByteArray& p = f.payload;
    switch (f.command()) {
    case Command::WriteAddress: return {say(w, "new address %1", "新地址码 %1").arg(f.at(5))};
    // The power-on list index is the mask itself when the save byte is set, or mask + 9 when it is
    // clear: save 0, code 4 gives index 13. Without a name there, the code's own wording is used.
    case Command::DisplayItems: {
        // A mask 0..7 is an entry of the power-on list: saved ones first, the
        // unsaved ones after the first "取消退出".
        if (f.at(5) <= 7) {
            const QString entry =
                nameOf(names, CodedValue::PowerOnEntry, f.at(5) + (f.at(4) ? 0 : kUnsavedPowerOnEntries));
            if (!entry.isEmpty())
                return {entry};
        }
        // A saved choice is one of the power-on list's "（保存）" entries.
        return {displayCodeName(w, f.at(5)) + (f.at(4) ? say(w, " (saved)", "（保存）") : QString())};
    }
    case Command::VideoSource: return {say(w, "source %1", "视频源 %1").arg(f.at(4))};
    // Control code 5 is a restart and 6 deletes the power-on captions; other codes show as
    // numbers.
    case Command::DeviceControl:
        return {f.at(4) == 5   ? say(w, "restart", "设备重启")
                : f.at(4) == 6 ? say(w, "delete power-on captions", "删除开机字幕")
                               : say(w, "code %1", "代码 %1").arg(f.at(4))};
    // An index within baudrates::kCount shows its rate; any larger index shows as the bare index.
    case Command::SetBaudRate:
        return {f.at(5) < baudrates::kCount ? say(w, "rate %1", "波特率 %1").arg(baudrates::rate(f.at(5)))
                                            : say(w, "rate index %1", "波特率序号 %1").arg(f.at(5))};
    case Command::CaptionSwitch:
        return {f.at(4) == 0 ? say(w, "captions off", "关闭字幕") : say(w, "captions on", "恢复字幕")};
    // A payload shorter than the 13 bytes gives no fields at all, rather than zero-filled ones.
    case Command::ScrollParameters:
        if (p.size() < 13)
            return {};
        return scrollParameterFields(p, w, names);
    // Header byte 5 selects refresh (0) or append (1). The byte count leaves out the three leading
    // payload bytes, and the text starts after them.
    case Command::ScrollText:
        return {f.at(5) == 0   ? say(w, "refresh", "刷新")
                : f.at(5) == 1 ? say(w, "append", "追加")
                               : say(w, "kind?", "类型?"),
                sizeName(w, byteAt(p, 0)), byteCount(w, p.size() - 3) + ' ' + captionText(p.mid(3))};
    case Command::StaticText:
        return {sizeName(w, f.at(5)),
                say(w, "spacing %1", "行距 %1").arg(f.at(6)),
                say(w, "offset %1", "水平偏移 %1").arg(f.at(7)),
                say(w, "vpos %1", "垂直位置 %1").arg(f.word(8)),
                say(w, "look %1", "外观 %1").arg(hexByte(f.at(10))),
                say(w, "power-on %1", "开机 %1").arg(f.at(13)),
                say(w, "close %1 s", "%1 秒后关闭").arg(f.word(14)),
                byteCount(w, p.size()) + ' ' + captionText(p)};
    case Command::AutoClose:
        return {say(w, "after %1 s close %2", "%1 秒后关闭%2")
                    .arg(f.word(5))
                    .arg(f.at(7) == 1 ? say(w, "scrolling", "滚动") : say(w, "static", "静止"))};
    case Command::GlyphWrite:
        // Header bytes 4–5 are shown together as four hex digits.
        return {say(w, "code %1", "编码 %1").arg(QString::fromLatin1(f.header.mid(4, 2).toHex().toUpper()))};
    case Command::PowerOnScroll:
        // The caption text starts after the first four payload bytes, which are not counted.
        return {sizeName(w, f.at(5)), byteCount(w, p.size() - 4) + ' ' + captionText(p.mid(4))};
    case Command::PictureMessage: {
        const auto m = protocol::PictureMessageHeader::read(f);
        // The slot byte is zero-based and is shown plus one.
        QStringList out{sizeName(w, m.size), say(w, "slot %1", "第 %1 条").arg(m.slot + 1),
                        say(w, "cells %1", "%1 格").arg(m.cells)};
        if (m.show)
            out << say(w, "show now", "立即显示");
        return out;
    }
    case Command::StaticPicture: {
        const auto s = protocol::StaticPictureHeader::read(f);
        // The width goes out in bytes of eight dots: 4 bytes and height 32 give "32x32".
        return {pictureKindName(w, s.kind) + ' ' + QStringLiteral("%1x%2").arg(s.widthBytes * 8).arg(s.height),
                say(w, "at %1,%2", "位置 %1,%2").arg(s.offset).arg(s.position),
                say(w, "look %1", "外观 %1").arg(hexByte(s.look)), say(w, "power-on %1", "开机 %1").arg(s.powerOn),
                say(w, "time %1 s", "显示 %1 秒").arg(s.seconds)};
    }
    case Command::StaticPictureDisplay:
        return {pictureKindName(w, f.at(8)), say(w, "at %1,%2", "位置 %1,%2").arg(f.at(4)).arg(f.word(5)),
                say(w, "look %1", "外观 %1").arg(hexByte(f.at(7)))};
    case Command::DiagnosticRead: return {say(w, "selector %1", "选择 %1").arg(f.at(4))};
    case Command::FontBlock: return {say(w, "block %1", "第 %1 块").arg(f.at(4))};
    default: return {};
    }
}

} // namespace

// Looks in the header only, so offsets into the queue or payload read 0.
quint8 DecodedFrame::at(int offset) const
{
    return byteAt(header, offset);
}

bool DecodedFrame::reaches(quint8 machineAddress) const
{
    if (address() != 255)
        return address() == machineAddress;
    // The address is cast to char because QByteArray holds char; addresses above 127 still match
    // their byte.
    return queue.isEmpty() || queue.contains(static_cast<char>(machineAddress));
}

// Pending frame bytes and junk are dropped, not emitted.
void FrameDecoder::reset()
{
    m_buf.clear();
    m_junk.clear();
}

// A run of junk bytes becomes a single item, and the buffer is emptied so no byte is reported
// twice.
void FrameDecoder::emitJunk(QList<Item>& out)
{
    if (m_junk.isEmpty())
        return;
    Item item;
    item.kind = Item::Kind::Junk;
    item.bytes = m_junk;
    out.append(item);
    m_junk.clear();
}

// Done sets f and total, the frame's byte count. More means the buffer is too short to tell yet.
// Unknown means the command byte is not in the table.
FrameDecoder::Need FrameDecoder::measure(DecodedFrame& f, qsizetype& total) const
{
    if (m_buf.size() < 4)
        return Need::More;
    const auto command = static_cast<Command>(byteAt(m_buf, 3));
    if (!framelayout::isKnownCommand(command))
        return Need::Unknown;
    // A header longer than four bytes needs byte 4 first, because headerLength depends on it for
    // FontDownloadStart.
    if (framelayout::headerLength(command, 0) > 4 && m_buf.size() < 5)
        return Need::More;
    const int hl = framelayout::headerLength(command, byteAt(m_buf, 4));
    if (m_buf.size() < hl)
        return Need::More;
    f.header = m_buf.left(hl);
    // The video test sends VideoSource without its queue count: five bytes,
    // and the next frame's sync bytes right behind them.
    if (command == Command::VideoSource && byteAt(m_buf, 5) == kSync0) {
        if (m_buf.size() < 7)
            return Need::More;
        if (byteAt(m_buf, 6) == kSync1) {
            f.header = m_buf.left(5);
            total = 5;
            return Need::Done;
        }
    }
    const int countAt = framelayout::queueCountOffset(command);
    // The queue count is a single header byte, so a queue has at most 255 addresses.
    const qsizetype n = countAt >= 0 ? f.at(countAt) : 0;
    if (m_buf.size() < hl + n)
        return Need::More;
    f.queue = m_buf.mid(hl, n);
    // Only the first three payload bytes, or fewer if they have not come yet, are passed on; that
    // is all payloadLength needs.
    qsizetype payload = payloadLength(f, m_buf.mid(hl + n, 3));
    if (payload < 0)
        return Need::More;
    if (m_buf.size() < hl + n + payload)
        return Need::More;
    f.payload = m_buf.mid(hl + n, payload);
    total = hl + n + payload;
    return Need::Done;
}

QList<FrameDecoder::Item> FrameDecoder::feed(const QByteArray& bytes)
{
    QList<Item> out;
    m_buf += bytes;
    while (!m_buf.isEmpty()) {
        // The front is out of step when its first byte is not the first sync byte, or when a
        // second byte is present and is not the second sync byte.
        if (byteAt(m_buf, 0) != kSync0 || (m_buf.size() >= 2 && byteAt(m_buf, 1) != kSync1)) {
            // Resynchronise on the next sync pair; a lone first sync byte at the end may start one.
            qsizetype next = m_buf.indexOf(syncPair(), 1);
            // Without a later pair, a trailing first sync byte stays in the buffer, since the next
            // bytes may complete it; everything before goes to junk.
            if (next < 0)
                next = m_buf.endsWith(static_cast<char>(kSync0)) ? m_buf.size() - 1 : m_buf.size();
            m_junk += m_buf.left(next);
            m_buf.remove(0, next);
            continue;
        }
        // Junk is released only once a full sync pair is at the front, so a junk run is reported
        // before the frame that ends it.
        if (m_buf.size() >= 2)
            emitJunk(out);
        DecodedFrame f;
        qsizetype total = 0;
        const Need need = measure(f, total);
        // Bytes stay buffered until a later feed() or flush() completes them.
        if (need == Need::More)
            break;
        // Only one byte is dropped. The next pass then finds the front out of step and skips ahead
        // to the following sync pair.
        if (need == Need::Unknown) {
            m_junk += m_buf.left(1);
            m_buf.remove(0, 1);
            continue;
        }
        Item item;
        item.kind = Item::Kind::Frame;
        item.frame = f;
        // The item keeps exactly the frame's bytes; anything behind them stays in the buffer for
        // the next pass.
        item.bytes = m_buf.left(total);
        m_buf.remove(0, total);
        out.append(item);
    }
    return out;
}

QList<FrameDecoder::Item> FrameDecoder::flush()
{
    QList<Item> out;
    // A five-byte video test frame has no queue count and counts as complete here, though
    // measure() would keep waiting for more.
    if (m_buf.size() == 5 && static_cast<Command>(byteAt(m_buf, 3)) == Command::VideoSource &&
        m_buf.startsWith(syncPair())) {
        emitJunk(out);
        Item item;
        item.kind = Item::Kind::Frame;
        item.frame.header = m_buf;
        item.bytes = m_buf;
        out.append(item);
        m_buf.clear();
        return out;
    }
    // Fewer than four bytes lack a command byte. They join pending junk and go out together as one
    // Junk item.
    if (m_buf.size() < 4) {
        // Not even a command byte: nothing to call a frame.
        m_junk += m_buf;
        m_buf.clear();
        emitJunk(out);
        return out;
    }
    // Junk goes out before the truncated item, keeping arrival order.
    emitJunk(out);
    Item item;
    item.kind = Item::Kind::Truncated;
    item.bytes = m_buf;
    const auto command = static_cast<Command>(byteAt(m_buf, 3));
    const int hl = framelayout::headerLength(command, byteAt(m_buf, 4));
    item.frame.header = m_buf.left(hl);
    const int countAt = framelayout::queueCountOffset(command);
    // The queue count is read only if it arrived. Queue and payload take whatever bytes follow,
    // and are empty when there are none.
    const qsizetype n = countAt >= 0 && m_buf.size() > countAt ? byteAt(m_buf, countAt) : 0;
    item.frame.queue = m_buf.mid(hl, n);
    item.frame.payload = m_buf.mid(hl + n);
    out.append(item);
    m_buf.clear();
    return out;
}

namespace framelayout {

bool isKnownCommand(Command command)
{
    return layoutOf(command) != nullptr;
}

// FontDownloadStart with the static caption query is 6 bytes long. An unknown command counts as 4
// bytes: sync pair, address and command.
int headerLength(Command command, quint8 firstParam)
{
    if (command == Command::FontDownloadStart && firstParam == kStaticCaptionQuery)
        return 6; // the static caption query 90 55 09
    const Layout* l = layoutOf(command);
    return l ? l->headerLength : 4;
}

int queueCountOffset(Command command)
{
    const Layout* l = layoutOf(command);
    return l ? l->countOffset : -1;
}

QString commandName(Command command, quint8 firstParam, Wording wording)
{
    if (command == Command::FontDownloadStart && firstParam == kStaticCaptionQuery)
        return say(wording, kStaticCaptionName, kStaticCaptionZhName);
    if (const Layout* l = layoutOf(command))
        return say(wording, l->name, l->zhName);
    // A command missing from the table is named by its hex byte, such as "0xA7".
    return QStringLiteral("0x%1").arg(hexByte(protocol::commandByte(command)));
}

int replyLength(const DecodedFrame& f)
{
    switch (f.command()) {
    case Command::ReadVersion:
    case Command::ReadAddress:
    case Command::FontBlock: return 1;
    case Command::ReadStatus: return 3;
    // The static caption query gets a 4-byte reply; other FontDownloadStart frames get 1 byte.
    case Command::FontDownloadStart: return f.at(4) == kStaticCaptionQuery ? 4 : 1;
    case Command::CaptionDataRead: return 4096;
    case Command::DiagnosticRead: {
        // Selectors 0 to 4 index this table, so selector 2 expects 4096 bytes; any larger selector
        // expects none.
        static const int kLengths[] = {11, 6, 4096, 4096, 1};
        return f.at(4) < 5 ? kLengths[f.at(4)] : 0;
    }
    default: return 0;
    }
}

} // namespace framelayout

// For 20 bytes with maxBytes 16, this gives sixteen bytes such as "5A 5B FF 87" followed by " …
// (20 bytes)".
QString SpacedHex(const QByteArray& bytes, int maxBytes, Wording wording)
{
    QString hex = QString::fromLatin1(bytes.left(maxBytes).toHex(' ').toUpper());
    if (bytes.size() > maxBytes)
        hex += say(wording, " … (%1 bytes)", " …（共 %1 字节）").arg(bytes.size());
    return hex;
}

QString DescribeFrame(const DecodedFrame& f, Wording wording, const ValueNames& names)
{
    const bool chinese = wording == Wording::Chinese;
    // Address 255 reads "all", and a non-empty queue replaces the target with its address list.
    QString target = f.address() == 255 ? say(wording, "all", "全部") : QString::number(f.address());
    if (!f.queue.isEmpty())
        target = say(wording, "queue [", "地址队列 [") + queueText(f.queue) + "]";
    QString line = framelayout::commandName(f.command(), f.at(4), wording) +
                   (chinese ? QStringLiteral(" → ") : QStringLiteral(" to ")) + target;
    const QStringList detail = fields(f, wording, names);
    if (!detail.isEmpty())
        line += (chinese ? QStringLiteral("：") : QStringLiteral(": ")) +
                detail.join(chinese ? QStringLiteral("，") : QStringLiteral(" "));
    return line;
}

// Truncated and junk items show their first 16 bytes in hex with the total count; frames get the
// full description.
QString DescribeItem(const FrameDecoder::Item& item, Wording wording, const ValueNames& names)
{
    switch (item.kind) {
    case FrameDecoder::Item::Kind::Frame: return DescribeFrame(item.frame, wording, names);
    case FrameDecoder::Item::Kind::Truncated:
        return say(wording, "truncated %1 (%2 bytes): %3", "不完整的%1（%2 字节）：%3")
            .arg(framelayout::commandName(item.frame.command(), item.frame.at(4), wording))
            .arg(item.bytes.size())
            .arg(SpacedHex(item.bytes, 16, wording));
    case FrameDecoder::Item::Kind::Junk:
        return say(wording, "junk (%1 bytes): %2", "无法识别的字节（%1 字节）：%2")
            .arg(item.bytes.size())
            .arg(SpacedHex(item.bytes, 16, wording));
    }
    return {};
}
