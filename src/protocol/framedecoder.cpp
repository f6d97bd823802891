#include "protocol/framedecoder.h"

#include "link/baudrates.h"
#include "text/codepage.h"

namespace {

using protocol::Command;
using protocol::kStaticCaptionQuery;
using protocol::kSync0;
using protocol::kSync1;

struct Layout {
    Command command;
    int headerLength;
    int countOffset; // -1: no queue
    const char* name;
};

// Header lengths and queue count positions of every command the PC sends.
constexpr Layout kLayouts[] = {
    {Command::ReadVersion, 6, -1, "ReadVersion"},
    {Command::WriteAddress, 6, -1, "WriteAddress"},
    {Command::ReadAddress, 6, -1, "ReadAddress"},
    {Command::DisplayItems, 7, 6, "DisplayItems"},
    {Command::VideoSource, 6, 5, "VideoSource"},
    {Command::DeviceControl, 6, 5, "DeviceControl"},
    {Command::SetBaudRate, 6, -1, "SetBaudRate"},
    {Command::CaptionSwitch, 6, 5, "CaptionSwitch"},
    {Command::CaptionDataRead, 10, -1, "CaptionDataRead"},
    {Command::ScrollParameters, 5, 4, "ScrollParameters"},
    {Command::ScrollText, 6, 4, "ScrollText"},
    {Command::StaticText, 16, 4, "StaticText"},
    {Command::AutoClose, 8, 4, "AutoClose"},
    {Command::GlyphWrite, 6, -1, "GlyphWrite"},
    {Command::PowerOnScroll, 10, 8, "PowerOnScroll"},
    {Command::PictureMessage, 11, 9, "PictureMessage"},
    {Command::ReadStatus, 5, -1, "ReadStatus"},
    {Command::StaticPicture, 16, 12, "StaticPicture"},
    {Command::DiagnosticRead, 5, -1, "DiagnosticRead"},
    {Command::StaticPictureDisplay, 11, 10, "StaticPictureDisplay"},
    {Command::FontDownloadStart, 5, -1, "FontDownloadStart"},
    {Command::FontBlock, 5, -1, "FontBlock"},
};

const Layout* layoutOf(Command command)
{
    for (const Layout& l : kLayouts) {
        if (l.command == command)
            return &l;
    }
    return nullptr;
}

QByteArray syncPair()
{
    const char pair[] = {static_cast<char>(kSync0), static_cast<char>(kSync1)};
    return QByteArray(pair, 2);
}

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
    case Command::ScrollText:
        if (payloadSoFar.size() < 3)
            return -1;
        return 3 + byteAt(payloadSoFar, 1) * 256 + byteAt(payloadSoFar, 2);
    case Command::StaticText: return f.word(11);
    case Command::GlyphWrite: return 288;
    case Command::PowerOnScroll: return f.word(6);
    case Command::PictureMessage: {
        const qsizetype cells = f.at(5);
        const qsizetype h = f.at(6) == 1 ? 32 : 48;
        return cells * h * h / 8 + 5 + 2 * cells;
    }
    case Command::StaticPicture: return qsizetype(f.at(4)) * f.word(5);
    case Command::FontBlock: return 4096;
    default: return 0;
    }
}

QString queueText(const QByteArray& queue)
{
    QStringList parts;
    for (char c : queue)
        parts << QString::number(static_cast<quint8>(c));
    return parts.join(',');
}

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

QString sizeName(quint8 size)
{
    return size == 0   ? QStringLiteral("large")
           : size == 1 ? QStringLiteral("small")
                       : QStringLiteral("size%1").arg(size);
}

QString displayCodeName(quint8 code)
{
    static const char* const kFunctions[] = {"cancel intermission",
                                             "scroll and intermission off",
                                             "resume intermission",
                                             "code 11",
                                             "static off",
                                             "static on",
                                             "logo off",
                                             "logo on",
                                             "scroll on",
                                             "scroll without stop"};
    if (code <= 7) {
        QStringList on;
        if (code & 1)
            on << "scroll";
        if (code & 2)
            on << "static";
        if (code & 4)
            on << "logo";
        return "items " + (on.isEmpty() ? QStringLiteral("none") : on.join('+'));
    }
    if (code <= 17)
        return kFunctions[code - 8];
    return QStringLiteral("code %1").arg(code);
}

QString pictureKindName(quint8 kind)
{
    switch (kind) {
    case 0: return QStringLiteral("logo");
    case 1: return QStringLiteral("temporary");
    case 2: return QStringLiteral("power-on");
    default: return QStringLiteral("kind%1").arg(kind);
    }
}

QString fields(const DecodedFrame& f)
{
    const QByteArray& p = f.payload;
    switch (f.command()) {
    case Command::WriteAddress: return QStringLiteral("new address %1").arg(f.at(5));
    case Command::DisplayItems:
        return QStringLiteral("%1%2").arg(displayCodeName(f.at(5)), f.at(4) ? QStringLiteral(" (saved)") : QString());
    case Command::VideoSource: return QStringLiteral("source %1").arg(f.at(4));
    case Command::DeviceControl:
        return f.at(4) == 5   ? QStringLiteral("restart")
               : f.at(4) == 6 ? QStringLiteral("delete power-on captions")
                              : QStringLiteral("code %1").arg(f.at(4));
    case Command::SetBaudRate:
        return f.at(5) < baudrates::kCount ? QStringLiteral("rate %1").arg(baudrates::rate(f.at(5)))
                                           : QStringLiteral("rate index %1").arg(f.at(5));
    case Command::CaptionSwitch: return f.at(4) == 0 ? QStringLiteral("captions off") : QStringLiteral("captions on");
    case Command::ScrollParameters:
        if (p.size() < 13)
            return {};
        return QStringLiteral("count %1 vpos %2 brightness %3 bar %4 above %5 below %6 speed %7 offset %8 video %9 "
                              "fallback %10 save %11 pause %12")
            .arg(byteAt(p, 0))
            .arg(byteAt(p, 1) * 256 + byteAt(p, 2))
            .arg(byteAt(p, 3))
            .arg(byteAt(p, 4))
            .arg(byteAt(p, 5))
            .arg(byteAt(p, 6))
            .arg(byteAt(p, 7))
            .arg(byteAt(p, 8))
            .arg(byteAt(p, 9) & 0x0F)
            .arg(byteAt(p, 10) >> 1)
            .arg(byteAt(p, 10) & 1)
            .arg(byteAt(p, 11) * 256 + byteAt(p, 12));
    case Command::ScrollText:
        return QStringLiteral("%1 %2 %3 bytes %4")
            .arg(f.at(5) == 0   ? "refresh"
                 : f.at(5) == 1 ? "append"
                                : "kind?",
                 sizeName(byteAt(p, 0)))
            .arg(p.size() - 3)
            .arg(captionText(p.mid(3)));
    case Command::StaticText:
        return QStringLiteral("%1 spacing %2 offset %3 vpos %4 look %5 power-on %6 close %7 s %8 bytes %9")
            .arg(sizeName(f.at(5)))
            .arg(f.at(6))
            .arg(f.at(7))
            .arg(f.word(8))
            .arg(QStringLiteral("%1").arg(f.at(10), 2, 16, QLatin1Char('0')).toUpper())
            .arg(f.at(13))
            .arg(f.word(14))
            .arg(p.size())
            .arg(captionText(p));
    case Command::AutoClose:
        return QStringLiteral("after %1 s close %2").arg(f.word(5)).arg(f.at(7) == 1 ? "scrolling" : "static");
    case Command::GlyphWrite:
        return QStringLiteral("code %1").arg(QString::fromLatin1(f.header.mid(4, 2).toHex().toUpper()));
    case Command::PowerOnScroll:
        return QStringLiteral("%1 %2 bytes %3").arg(sizeName(f.at(5))).arg(p.size() - 4).arg(captionText(p.mid(4)));
    case Command::PictureMessage:
        return QStringLiteral("%1 slot %2 cells %3%4")
            .arg(sizeName(f.at(6)))
            .arg(f.at(7) + 1)
            .arg(f.at(5))
            .arg(f.at(8) ? " show now" : "");
    case Command::StaticPicture:
        return QStringLiteral("%1 %2x%3 at %4,%5 look %6 power-on %7 time %8 s")
            .arg(pictureKindName(f.at(11)))
            .arg(f.at(4) * 8)
            .arg(f.word(5))
            .arg(f.at(7))
            .arg(f.word(8))
            .arg(QStringLiteral("%1").arg(f.at(10), 2, 16, QLatin1Char('0')).toUpper())
            .arg(f.at(13))
            .arg(f.word(14));
    case Command::StaticPictureDisplay:
        return QStringLiteral("%1 at %2,%3 look %4")
            .arg(pictureKindName(f.at(8)))
            .arg(f.at(4))
            .arg(f.word(5))
            .arg(QStringLiteral("%1").arg(f.at(7), 2, 16, QLatin1Char('0')).toUpper());
    case Command::DiagnosticRead: return QStringLiteral("selector %1").arg(f.at(4));
    case Command::FontBlock: return QStringLiteral("block %1").arg(f.at(4));
    default: return {};
    }
}

} // namespace

quint8 DecodedFrame::at(int offset) const
{
    return byteAt(header, offset);
}

bool DecodedFrame::reaches(quint8 machineAddress) const
{
    if (address() != 255)
        return address() == machineAddress;
    return queue.isEmpty() || queue.contains(static_cast<char>(machineAddress));
}

void FrameDecoder::reset()
{
    m_buf.clear();
    m_junk.clear();
}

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

FrameDecoder::Need FrameDecoder::measure(DecodedFrame& f, qsizetype& total) const
{
    if (m_buf.size() < 4)
        return Need::More;
    const auto command = static_cast<Command>(byteAt(m_buf, 3));
    if (!framelayout::isKnownCommand(command))
        return Need::Unknown;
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
    const qsizetype n = countAt >= 0 ? f.at(countAt) : 0;
    if (m_buf.size() < hl + n)
        return Need::More;
    f.queue = m_buf.mid(hl, n);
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
        if (byteAt(m_buf, 0) != kSync0 || (m_buf.size() >= 2 && byteAt(m_buf, 1) != kSync1)) {
            // Resynchronise on the next sync pair; a lone first sync byte at the end may start one.
            qsizetype next = m_buf.indexOf(syncPair(), 1);
            if (next < 0)
                next = m_buf.endsWith(static_cast<char>(kSync0)) ? m_buf.size() - 1 : m_buf.size();
            m_junk += m_buf.left(next);
            m_buf.remove(0, next);
            continue;
        }
        if (m_buf.size() >= 2)
            emitJunk(out);
        DecodedFrame f;
        qsizetype total = 0;
        const Need need = measure(f, total);
        if (need == Need::More)
            break;
        if (need == Need::Unknown) {
            m_junk += m_buf.left(1);
            m_buf.remove(0, 1);
            continue;
        }
        Item item;
        item.kind = Item::Kind::Frame;
        item.frame = f;
        item.bytes = m_buf.left(total);
        m_buf.remove(0, total);
        out.append(item);
    }
    return out;
}

QList<FrameDecoder::Item> FrameDecoder::flush()
{
    QList<Item> out;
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
    if (m_buf.size() < 4) {
        // Not even a command byte: nothing to call a frame.
        m_junk += m_buf;
        m_buf.clear();
        emitJunk(out);
        return out;
    }
    emitJunk(out);
    Item item;
    item.kind = Item::Kind::Truncated;
    item.bytes = m_buf;
    const auto command = static_cast<Command>(byteAt(m_buf, 3));
    const int hl = framelayout::headerLength(command, byteAt(m_buf, 4));
    item.frame.header = m_buf.left(hl);
    const int countAt = framelayout::queueCountOffset(command);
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

QString commandName(Command command, quint8 firstParam)
{
    if (command == Command::FontDownloadStart && firstParam == kStaticCaptionQuery)
        return QStringLiteral("ReadStaticCaption");
    const Layout* l = layoutOf(command);
    return l ? QString::fromLatin1(l->name)
             : QStringLiteral("0x%1")
                   .arg(protocol::commandByte(command), 2, 16, QLatin1Char('0'))
                   .toUpper()
                   .replace("0X", "0x");
}

int replyLength(const DecodedFrame& f)
{
    switch (f.command()) {
    case Command::ReadVersion:
    case Command::ReadAddress:
    case Command::FontBlock: return 1;
    case Command::ReadStatus: return 3;
    case Command::FontDownloadStart: return f.at(4) == kStaticCaptionQuery ? 4 : 1;
    case Command::CaptionDataRead: return 4096;
    case Command::DiagnosticRead: {
        static const int kLengths[] = {11, 6, 4096, 4096, 1};
        return f.at(4) < 5 ? kLengths[f.at(4)] : 0;
    }
    default: return 0;
    }
}

} // namespace framelayout

QString spacedHex(const QByteArray& bytes, int maxBytes)
{
    QString hex = QString::fromLatin1(bytes.left(maxBytes).toHex(' ').toUpper());
    if (bytes.size() > maxBytes)
        hex += QStringLiteral(" … (%1 bytes)").arg(bytes.size());
    return hex;
}

QString describeFrame(const DecodedFrame& f)
{
    QString target = f.address() == 255 ? QStringLiteral("all") : QString::number(f.address());
    if (!f.queue.isEmpty())
        target = "queue [" + queueText(f.queue) + "]";
    QString line = framelayout::commandName(f.command(), f.at(4)) + " to " + target;
    const QString detail = fields(f);
    if (!detail.isEmpty())
        line += ": " + detail;
    return line;
}

QString describeItem(const FrameDecoder::Item& item)
{
    switch (item.kind) {
    case FrameDecoder::Item::Kind::Frame: return describeFrame(item.frame);
    case FrameDecoder::Item::Kind::Truncated:
        return QStringLiteral("truncated %1 (%2 bytes): %3")
            .arg(framelayout::commandName(item.frame.command(), item.frame.at(4)))
            .arg(item.bytes.size())
            .arg(spacedHex(item.bytes, 16));
    case FrameDecoder::Item::Kind::Junk:
        return QStringLiteral("junk (%1 bytes): %2").arg(item.bytes.size()).arg(spacedHex(item.bytes, 16));
    }
    return {};
}
