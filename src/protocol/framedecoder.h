#pragma once

#include <functional>

#include <QByteArray>
#include <QList>
#include <QString>

#include "protocol/command.h"

// Takes the PC -> machine byte stream apart the way a caption machine does:
// the command byte fixes the header's length, the header says where the
// address queue's count sits and how long the payload behind the queue is.
// Shared by the line monitor and the simulated machine.

// One command frame as it came off the line.
struct DecodedFrame {
    QByteArray header;  // 5A 5B address command and the fixed parameters
    QByteArray queue;   // the address queue right behind the header
    QByteArray payload; // what the header announces after the queue

    quint8 address() const { return at(2); }
    protocol::Command command() const { return static_cast<protocol::Command>(at(3)); }
    // Header byte at an offset counted from the 5A; 0 beyond the header.
    quint8 at(int offset) const;
    // Two header bytes, high byte first.
    int word(int offset) const { return at(offset) * 256 + at(offset + 1); }
    QByteArray raw() const { return header + queue + payload; }
    // A machine with this address takes the frame: its own address, 255
    // without a queue, or 255 with a queue that names it.
    bool reaches(quint8 machineAddress) const;
};

class FrameDecoder {
public:
    struct Item {
        enum class Kind {
            Frame,     // a complete frame
            Junk,      // bytes that belong to no frame
            Truncated, // a frame that stopped before its end (the line went quiet)
        };
        Kind kind = Kind::Junk;
        DecodedFrame frame; // Frame; what there was of it for Truncated
        QByteArray bytes;   // every byte of the item, in arrival order
    };

    // Takes the next bytes; returns what they completed.
    QList<Item> feed(const QByteArray& bytes);
    // The line has gone quiet: what is still pending is finished as far as it
    // can be (a five-byte video test is complete, anything else shorter
    // than its layout is truncated).
    QList<Item> flush();
    bool hasPending() const { return !m_buf.isEmpty() || !m_junk.isEmpty(); }
    void reset();

private:
    enum class Need { More, Done, Unknown };
    Need measure(DecodedFrame& f, qsizetype& total) const;
    void emitJunk(QList<Item>& out);

    QByteArray m_buf;
    QByteArray m_junk;
};

// Who reads a description: developers' logs (captionsim) keep English, the
// window's line monitor speaks the operator's Chinese. Both come from one table.
enum class Wording { English, Chinese };

namespace framelayout {

// Whether the command byte is one of the protocol's commands.
bool isKnownCommand(protocol::Command command);
// Header length of a command; firstParam is header byte 4 (FontDownloadStart has two forms).
int headerLength(protocol::Command command, quint8 firstParam);
// Offset of the queue count in the header, or -1 when the command has no queue.
int queueCountOffset(protocol::Command command);
// Short name of the command ("ReadAddress" / "读地址码", "ScrollText" / "滚动字幕", ...).
QString commandName(protocol::Command command, quint8 firstParam = 0, Wording wording = Wording::English);
// Number of reply bytes a machine sends (the first piece for replies that
// come in two parts); 0 for commands without a reply.
int replyLength(const DecodedFrame& frame);

} // namespace framelayout

// Values a frame carries as codes that the operator picks by name from a list
// of the window. The code is turned into the list's index here (a repeat
// count goes out as index + 2, a horizontal offset as index × 4); the list
// itself belongs to the panel that shows it.
enum class CodedValue {
    ScrollCount,      // the repeat count list: 22 → index 20, "30次"
    ScrollBrightness, // the scroll brightness list
    ScrollBar,        // the background list
    ScrollSpeed,      // the speed list
    ScrollOffset,     // the horizontal offset list
    VideoSource,      // the video source list
    NoVideoFallback,  // the no-video list: 7 → "循环切换5秒"
    PowerOnEntry,     // the power-on display-items list: save flag 0, code 4 → index 13
};
// The list entry at an index, or empty when the list has none there. A
// description without names shows the codes alone.
using ValueNames = std::function<QString(CodedValue value, int index)>;

// One line for people: command, target and fields.
// "ScrollText to all: refresh large 26 bytes ..." or "滚动字幕 → 全部：刷新，大号，26 字节 ...".
// With names, coded values show the operator's value beside the code
// ("次数 22（30次）") and a display-items frame its power-on list entry.
QString DescribeFrame(const DecodedFrame& frame, Wording wording = Wording::English, const ValueNames& names = {});
QString DescribeItem(const FrameDecoder::Item& item, Wording wording = Wording::English, const ValueNames& names = {});
// Upper-case hexadecimal with a blank between bytes, cut after maxBytes.
QString SpacedHex(const QByteArray& bytes, int maxBytes = 64, Wording wording = Wording::English);
