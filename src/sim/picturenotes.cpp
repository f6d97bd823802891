/*
 * Turns one decoder item into a short diagnostic note about a picture-message or static-picture
 * frame, or an empty string when there is nothing to report. A truncated item is reported as
 * either a cut-short header or a short data block measured against the length its header
 * announces. A complete picture message has the text after its cell data checked against its cell
 * count. Items of other commands, and items with under four header bytes, get no note.
 */
#include "sim/picturenotes.h"

#include "protocol/framelayouts.h"

namespace {

using protocol::PictureMessageHeader;
using protocol::StaticPictureHeader;

// Returns the data length the frame's own header announces, read through the header layout of its
// command; any other command gives -1.
qsizetype expectedData(const DecodedFrame& f)
{
    switch (f.command()) {
    case protocol::Command::PictureMessage: return PictureMessageHeader::read(f).dataBytes();
    case protocol::Command::StaticPicture: return StaticPictureHeader::read(f).dataBytes();
    default: return -1;
    }
}

QString messageTailNote(const DecodedFrame& f)
{
    const PictureMessageHeader header = PictureMessageHeader::read(f);
    const quint8 cells = header.cells;
    // Everything after the cell data: the tail that the checks below compare with the expected
    // prefix and marks.
    const QByteArray tail = f.payload.mid(header.cellBytes());
    // The expected prefix is five bytes: a 0x01 byte, the cell count twice, then a fixed two-byte
    // pair.
    QByteArray text;
    text += '\x01';
    text += static_cast<char>(cells);
    text += static_cast<char>(cells);
    text += "\xA1\xF2";
    // The tail must be that prefix plus exactly two bytes per cell, e.g. 3 cells need 5 + 6 = 11
    // bytes; the note shows at most the first five tail bytes in hex.
    if (tail.size() != text.size() + 2 * cells || !tail.startsWith(text))
        return QStringLiteral("note: message cell text malformed (%1)")
            .arg(QString::fromLatin1(tail.left(5).toHex(' ')));
    // Checked only once the layout matches, so at most one problem is reported.
    if (header.cellsAgain != cells)
        return QStringLiteral("note: message cell counts differ (%1 and %2)").arg(cells).arg(header.cellsAgain);
    // Each cell's two-byte mark must be one of two accepted pairs; the note numbers cells from 1.
    const QByteArray marks = tail.mid(5);
    for (qsizetype i = 0; i < marks.size(); i += 2) {
        const QByteArray mark = marks.mid(i, 2);
        if (mark != "\xA1\xEE" && mark != "\xA1\xF5")
            return QStringLiteral("note: message cell %1 has the mark %2")
                .arg(i / 2 + 1)
                .arg(QString::fromLatin1(mark.toHex(' ')));
    }
    return {};
}

} // namespace

QString PictureFrameNote(const FrameDecoder::Item& item)
{
    const DecodedFrame& f = item.frame;
    // Too few header bytes: no note, before the command is looked at.
    if (f.header.size() < 4)
        return {};
    const protocol::Command command = f.command();
    const bool message = command == protocol::Command::PictureMessage;
    if (!message && command != protocol::Command::StaticPicture)
        return {};
    // A header shorter than its command's full length means the header itself was cut; otherwise
    // the data block is the short part.
    if (item.kind == FrameDecoder::Item::Kind::Truncated) {
        if (f.header.size() < (message ? PictureMessageHeader::kLength : StaticPictureHeader::kLength))
            return QStringLiteral("note: picture header cut short");
        return QStringLiteral("note: data block short, %1 of %2 bytes").arg(f.payload.size()).arg(expectedData(f));
    }
    // Only complete picture messages get the tail check; complete static pictures and other kinds
    // give no note.
    if (item.kind == FrameDecoder::Item::Kind::Frame && message)
        return messageTailNote(f);
    return {};
}
