#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

class Operator;
class SerialLink;

// The read-backs of one machine's display state (0x84) and of its static
// caption (90 55 09), addressed by the address field whatever the mode.
namespace statusreport {
inline constexpr int kStatusReplyMs = 500;
inline constexpr int kStaticReplyMs = 3000;
inline constexpr int kBlockBytes = 39;
// The largest count one reply read takes.
inline constexpr int kLargestRead = 32767;
// The machine keeps its scrolling text in 4096 bytes of caption memory (the
// caption-data read shows them): a header that gives more is not a machine's.
inline constexpr int kMaxScrollTextBytes = 4096;
} // namespace statusreport

// The background names of the look bytes; an index outside 0..16 gives "".
QString BackgroundName(int index);

// Two-byte caption code, high byte first, to text: a pair below 0x100 is the
// single-byte character of that value; a pair that code page 936 cannot make
// into one character shows as "?". An odd last byte is left out.
QString DecodeCaptionPairs(const QByteArray& bytes);

// The report's lines, each ended by CR LF as listed. header: the 3 bytes N
// and size; body: the N text bytes and the 39-byte block.
QString StatusReportText(const QString& addressText, const QByteArray& header, const QByteArray& body);

// The address of Text1 for a read-back: nullopt for an empty, negative or
// non-numeric field (the field's own message is shown; nothing is sent).
std::optional<quint8> ReadBackAddress(Operator& op, const QString& addressText);

struct StatusRead {
    QByteArray header;
    QByteArray body;
    QString report;
};

// ReadDeviceStatus: 255 is refused; 5A 5B a 84 FE, the header, then N + 39
// bytes followed by silence. A header beyond the caption memory, or a body
// that goes on or comes too slowly, is "应答无法识别" with what came.
// nullopt after a refusal or a failure (shown, port closed).
std::optional<StatusRead> ReadDeviceStatus(SerialLink& link, Operator& op, const QString& addressText);

// The text Get_JzZm returns for the first reply (4 bytes; empty: "Err") and,
// for a text caption, its bytes (nullopt: not read or "Err").
QString StaticCaptionText(quint8 address, const QByteArray& info, const std::optional<QByteArray>& text);

struct StaticCaptionRead {
    QByteArray info;                // empty when the reply did not complete
    std::optional<QByteArray> text; // the text bytes of a text caption
    QString result;
    bool communicationError = false; // the result ends in "通信错误！" (or the length was unreadable)
};

// Get_JzZm: 5A 5B a 90 55 09, 4 bytes, then the text of a text caption.
StaticCaptionRead Get_JzZm(SerialLink& link, Operator& op, quint8 address);
