/*
 * Checks and sends the caption commands: scrolling text, power-on scrolling text, static text and
 * the auto-close countdown. PrecheckCaptionSend refuses a send before the target is known;
 * SendCaption then picks the command from mode and tick and, after a successful send, adds the
 * auto-close frame when one is set. Each Build function assembles the bytes, and its Send function
 * opens the port, writes them in order with the needed pauses, shows the done notice and closes
 * the port.
 */
#include "captions/textsend.h"

#include "text/captioncode.h"
#include "captions/captiontiming.h"
#include "protocol/colourbyte.h"
#include "captions/staticlayout.h"
#include "link/seriallink.h"
#include "link/timing.h"
#include "protocol/framebuilder.h"

namespace {

const QString kDone = QStringLiteral("操作完成");
const QString kErrorTitle = QStringLiteral("错误");

using protocol::Command;
using protocol::FrameBuilder;

// Big-endian pair with lo: 300 gives 0x01 then 0x2C.
char hi(int value)
{
    return static_cast<char>((value >> 8) & 0xFF);
}

char lo(int value)
{
    return static_cast<char>(value & 0xFF);
}

CaptionRefusal tooLong()
{
    return CaptionRefusal{CaptionRefusalReason::TooLong,
                          QStringLiteral("超出范围，最多能发送") + QString::number(kScrollMaxCharacters) +
                              QStringLiteral("个字符"),
                          kErrorTitle};
}

} // namespace

std::optional<CaptionRefusal> CheckPortChosen(bool portClosed)
{
    if (portClosed)
        return CaptionRefusal{CaptionRefusalReason::PortClosed, QString::fromUtf8(kPortClosedMessage), kErrorTitle};
    return std::nullopt;
}

std::optional<CaptionRefusal> PrecheckCaptionSend(SendMode mode, SendKind kind, bool powerOnTick, const QString& text,
                                                  const QString& positionBox)
{
    // A lone full-width space, a lone space or a lone line break also counts as empty.
    if (text.isEmpty() || text == QStringLiteral("　") || text == QStringLiteral(" ") || text == QStringLiteral("\r\n"))
        return CaptionRefusal{CaptionRefusalReason::EmptyText, QStringLiteral("输入信息不能为空"), kErrorTitle};
    if (IsScrollMode(mode)) {
        // Every character but a trailing blank gives at least one byte, so a
        // text this long is refused without encoding it.
        if (CaptionLengthLowerBound(text) > 2 * kScrollMaxCharacters + 1)
            return tooLong();
        const QByteArray caption = EncodeCaptionText(text);
        if (caption.size() / 2 > kScrollMaxCharacters)
            return tooLong();
        // Only a refresh with the tick uses the power-on command, whose text is limited to 4000
        // bytes.
        if (kind == SendKind::Refresh && powerOnTick && caption.size() > kPowerOnMaxBytes)
            return CaptionRefusal{CaptionRefusalReason::PowerOnTooLong, QStringLiteral("输入的信息太长了"),
                                  kErrorTitle};
    } else if (positionBox.trimmed().isEmpty()) {
        // Offsets 8 and 9 of 0x23 need a value; nothing sensible can stand in.
        return CaptionRefusal{CaptionRefusalReason::NoPosition, QStringLiteral("垂直位置的参数不能为空"), kErrorTitle};
    }
    return std::nullopt;
}

CaptionSendResult SendCaption(SerialLink& link, Operator& op, const CaptionSend& in)
{
    CaptionSendResult result;
    const int mode = static_cast<int>(in.mode);
    const int fontSize = protocol::FontSizeByte(FontSizeOf(in.mode));
    if (IsScrollMode(in.mode)) {
        bool ok = false;
        // A refresh with the tick sends only the power-on command, not the ordinary scroll text as
        // well.
        if (in.kind == SendKind::Refresh && in.powerOnTick)
            ok = SendPowerOnScroll(link, op, in.target, in.text, fontSize);
        else
            ok = SendScrollText(link, op, {in.target, in.text, in.kind, fontSize});
        if (!ok) {
            op.hideNotice();
            return result;
        }
    } else {
        // Opening first puts a port failure before any layout message; a text too big for the
        // buffer closes the port again.
        if (!link.openPort(op)) {
            op.hideNotice();
            return result;
        }
        const QString wrapped = LayoutStaticText(in.text, mode, in.look.spacing, op);
        if (wrapped.isEmpty()) {
            op.hideNotice();
            link.closePort();
            return result;
        }
        op.busyNotice(QString::fromUtf8(kSendingNotice));
        if (!SendStaticText(link, op, {in.target, wrapped, mode, in.look, in.powerOnTick, in.autoClose})) {
            op.hideNotice();
            return result;
        }
    }
    result.sent = true;
    // Auto-close follows only a sent text; if it fails, sent stays true and only autoCloseSent is
    // false.
    if (in.autoClose > 0) {
        timing::sleepMs(captiontiming::kAutoCloseLeadMs);
        result.autoCloseSent = SendAutoClose(link, op, in.target, in.autoClose, IsScrollMode(in.mode));
    }
    return result;
}

ScrollTextFrames BuildScrollTextFrames(const ScrollTextSend& in)
{
    ScrollTextFrames f;
    f.caption = EncodeCaptionText(in.text);
    const int length = static_cast<int>(f.caption.size());
    f.header =
        FrameBuilder(in.target, Command::ScrollText).queueCount().byte(in.kind == SendKind::Append ? 1 : 0).withQueue();
    f.sizes += static_cast<char>(in.fontSize);
    f.sizes += hi(length);
    f.sizes += lo(length);
    return f;
}

bool SendScrollText(SerialLink& link, Operator& op, const ScrollTextSend& in)
{
    const ScrollTextFrames f = BuildScrollTextFrames(in);
    if (!link.openPort(op))
        return false;

    bool ok = link.writeFrame(f.header);
    if (ok) {
        timing::sleepMs(captiontiming::kScrollPiecePauseMs);
        ok = link.writeFrame(f.sizes);
    }
    if (ok) {
        timing::sleepMs(captiontiming::kScrollPiecePauseMs);
        ok = link.writeFrame(f.caption);
    }
    if (ok)
        op.timedNotice(kDone, captiontiming::kSendDoneNoticeMs);
    link.closePort();
    return ok;
}

PowerOnScrollFrames BuildPowerOnScrollFrames(const TargetSelection& target, const QByteArray& caption, int fontSize)
{
    const int length = static_cast<int>(caption.size());
    // Four bytes precede the caption in the payload (0xFE, 0x00 and the length), so a 10-byte
    // caption gives a payload size of 14.
    const int payloadSize = length + 4;
    const FrameBuilder frame = FrameBuilder(target, Command::PowerOnScroll)
                                   .byte(0x00)
                                   .byte(static_cast<quint8>(fontSize))
                                   .word(payloadSize)
                                   .queueCount()
                                   .byte(0x01);
    PowerOnScrollFrames f;
    f.header = frame.header();
    f.queue = frame.queue();
    f.payload += '\xFE';
    f.payload += '\x00';
    f.payload += hi(length);
    f.payload += lo(length);
    f.payload += caption;
    return f;
}

bool SendPowerOnScroll(SerialLink& link, Operator& op, const TargetSelection& target, const QString& text, int fontSize)
{
    const QByteArray caption = EncodeCaptionText(text);
    // The limit is checked again before the port opens; the busy notice is hidden so only the
    // error shows.
    if (caption.size() > kPowerOnMaxBytes) {
        op.hideNotice();
        op.message(QStringLiteral("输入的信息太长了"), kErrorTitle, Operator::Icon::Critical);
        return false;
    }
    const PowerOnScrollFrames f = BuildPowerOnScrollFrames(target, caption, fontSize);
    if (!link.openPort(op))
        return false;
    bool ok = link.writeFrame(f.header);
    // Header, queue and payload go out back to back without pauses; an empty queue is skipped.
    if (ok && !f.queue.isEmpty())
        ok = link.writeFrame(f.queue);
    if (ok)
        ok = link.writeFrame(f.payload);
    if (ok)
        op.timedNotice(kDone, captiontiming::kSendDoneNoticeMs);
    link.closePort();
    return ok;
}

QByteArray BuildStaticTextHeader(const StaticTextSend& in, int captionLength)
{
    // Field order: font size, spacing, offset, position word, combined brightness and background
    // byte, caption length word, power-on flag, auto-close seconds word.
    return FrameBuilder(in.target, Command::StaticText)
        .queueCount()
        .byte(protocol::FontSizeByte(FontSizeOf(static_cast<SendMode>(in.mode))))
        .byte(static_cast<quint8>(in.look.spacing))
        .byte(static_cast<quint8>(in.look.offset))
        .word(in.look.position)
        .byte(static_cast<quint8>(BrightnessBackgroundByte(in.look.brightness, in.look.background)))
        .word(captionLength)
        .byte(in.powerOn ? 1 : 0)
        .word(in.autoClose)
        .withQueue();
}

bool SendStaticText(SerialLink& link, Operator& op, const StaticTextSend& in)
{
    // The header's length is that of this encoding, line breaks included, so encoding comes before
    // the header is built.
    const QByteArray caption = EncodeCaptionTextWithBreaks(in.wrappedText);
    if (!link.openPort(op))
        return false;
    bool ok = link.writeFrame(BuildStaticTextHeader(in, static_cast<int>(caption.size())));
    if (ok) {
        timing::sleepMs(captiontiming::kStaticHeaderPauseMs);
        ok = link.writeFrame(caption);
    }
    if (ok)
        op.timedNotice(kDone, captiontiming::kSendDoneNoticeMs);
    link.closePort();
    return ok;
}

QByteArray BuildAutoCloseFrame(const TargetSelection& target, int seconds, bool scrolling)
{
    return FrameBuilder(target, Command::AutoClose).queueCount().word(seconds).byte(scrolling ? 1 : 0).withQueue();
}

bool SendAutoClose(SerialLink& link, Operator& op, const TargetSelection& target, int seconds, bool scrolling)
{
    // This pause comes on top of the lead pause SendCaption waits before calling.
    timing::sleepMs(captiontiming::kAutoClosePauseMs);
    if (!link.openPort(op))
        return false;
    const bool ok = link.writeFrame(BuildAutoCloseFrame(target, seconds, scrolling));
    if (ok)
        link.waitOutputDrained();
    link.closePort();
    return ok;
}
