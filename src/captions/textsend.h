#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

#include "captions/captionlists.h"
#include "link/addressing.h"
#include "operator/operator.h"

class SerialLink;

// Refresh (0) and append (1), the two send buttons.
enum class SendKind { Refresh = 0, Append = 1 };

// The look of a static built-in-font text.
struct StaticTextLook {
    int spacing = 5;     // line spacing index 0..16
    int offset = 3;      // horizontal offset index 0..72
    int position = 150;  // vertical position 0..590
    int brightness = 0;  // 0..9
    int background = 16; // 0..16
};

// A snapshot of the send panel for one press of a send button.
struct CaptionSend {
    SendMode mode = SendMode::ScrollLarge; // one of the four text modes
    SendKind kind = SendKind::Refresh;
    QString text;             // the editor text, lines separated by CR LF
    bool powerOnTick = false; // "并保存为开机信息"
    int autoClose = 0;        // seconds; 0: none
    StaticTextLook look;
    TargetSelection target;
};

struct CaptionSendResult {
    bool sent = false;          // the text went out: ModeText / ModeTextSent follow
    bool autoCloseSent = false; // 0x24 went out: the countdown starts
};

// Why a send is refused before anything goes out.
enum class CaptionRefusalReason {
    PortClosed,     // the port list is on "关闭"
    EmptyText,      // nothing to send
    TooLong,        // more characters than a scrolling mode takes
    PowerOnTooLong, // a refresh with the tick, longer than the power-on text
    NoPosition,     // a static mode without its vertical position
};

// A refusal before anything is sent: shown with the error icon.
struct CaptionRefusal {
    CaptionRefusalReason reason;
    QString text;
    QString title;
};

inline const char* const kSendingNotice = "正在发送 …";
inline const char* const kPortClosedMessage = "串口关闭，先选择串口";
inline constexpr int kScrollMaxCharacters = 2000;
inline constexpr int kPowerOnMaxBytes = 4000;

// The first check of a send: the port list on "关闭" refuses it.
std::optional<CaptionRefusal> CheckPortChosen(bool portClosed);

// The checks a send makes before the target is resolved, in their order:
// empty text, the 2000-character limit of the scrolling modes, the power-on
// text limit of a refresh with the tick, the empty vertical position of the
// static modes. positionBox is the static vertical position box's text.
std::optional<CaptionRefusal> PrecheckCaptionSend(SendMode mode, SendKind kind, bool powerOnTick, const QString& text,
                                                  const QString& positionBox);

// A press of a send button once the target is resolved: the text command of
// the mode, then 0x24 when an auto-close time is set.
CaptionSendResult SendCaption(SerialLink& link, Operator& op, const CaptionSend& in);

// Command 0x22 in three writes with 20 ms pauses, then "操作完成".
struct ScrollTextSend {
    TargetSelection target;
    QString text;
    SendKind kind = SendKind::Refresh;
    int fontSize = 0; // 0 large, 1 small
};
// The three writes: header with the queue, font size and text length, the text.
struct ScrollTextFrames {
    QByteArray header;
    QByteArray sizes;
    QByteArray caption;
};
ScrollTextFrames BuildScrollTextFrames(const ScrollTextSend& in);
bool SendScrollText(SerialLink& link, Operator& op, const ScrollTextSend& in);

// Command 0x80: header, queue, payload.
struct PowerOnScrollFrames {
    QByteArray header;
    QByteArray queue;
    QByteArray payload;
};
PowerOnScrollFrames BuildPowerOnScrollFrames(const TargetSelection& target, const QByteArray& caption, int fontSize);
// The power-on scroll text of a refresh with the tick: no pauses, then "操作完成".
bool SendPowerOnScroll(SerialLink& link, Operator& op, const TargetSelection& target, const QString& text,
                       int fontSize);

// Command 0x23 with a wrapped text (see LayoutStaticText).
struct StaticTextSend {
    TargetSelection target;
    QString wrappedText;
    int mode = 2;
    StaticTextLook look;
    bool powerOn = false;
    int autoClose = 0;
};
QByteArray BuildStaticTextHeader(const StaticTextSend& in, int captionLength);
bool SendStaticText(SerialLink& link, Operator& op, const StaticTextSend& in);

// Command 0x24: close the caption after seconds; scrolling tells the machine
// which caption (1 for the scrolling modes, 0 for the static ones).
QByteArray BuildAutoCloseFrame(const TargetSelection& target, int seconds, bool scrolling);
bool SendAutoClose(SerialLink& link, Operator& op, const TargetSelection& target, int seconds, bool scrolling);
