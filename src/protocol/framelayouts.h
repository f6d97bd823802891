#pragma once

#include <QtGlobal>

#include "protocol/fontsize.h"

struct DecodedFrame;

namespace protocol {

class FrameBuilder;

// The parameters of the frames whose header says how long their data block
// is, in one place for the senders, the decoder and the simulated machine.

// Static picture (88): 5A 5B address 88, width in bytes, height (2), offset,
// vertical position (2), look, kind, queue count, power-on flag, display
// seconds (2); then the queue, then height rows of width bytes.
struct StaticPictureHeader {
    static constexpr int kLength = 16;
    static constexpr int kQueueCountAt = 12;

    quint8 widthBytes = 0;
    int height = 0;
    quint8 offset = 0;
    int position = 0;
    quint8 look = 0;
    quint8 kind = 0; // 0 logo, 1 temporary, 2 power-on
    quint8 powerOn = 0;
    int seconds = 0;

    qsizetype dataBytes() const { return qsizetype(widthBytes) * height; }
    // Appends the parameters, the queue count in its place.
    void write(FrameBuilder& frame) const;
    static StaticPictureHeader read(const DecodedFrame& frame);
};

// Picture message (8A): 5A 5B address 8A, 1, cells, size (1 small, else large),
// slot, show now, queue count, cells; then the queue, then the cells' rows
// (square cells of 32 or 48 dots) and their text: 01 cells cells A1 F2 and a
// two-byte mark per cell.
struct PictureMessageHeader {
    static constexpr int kLength = 11;
    static constexpr int kQueueCountAt = 9;
    static constexpr int kSmall = 1;

    quint8 cells = 0;
    quint8 size = 0;
    quint8 slot = 0;
    quint8 show = 0;       // 1: shown at once
    quint8 cellsAgain = 0; // the second count, the same as cells when well formed

    static constexpr int cellDots(quint8 size) { return FontDots(size); }
    qsizetype cellBytes() const { return qsizetype(cells) * cellDots(size) * cellDots(size) / 8; }
    static constexpr qsizetype textBytes(quint8 cells) { return 5 + 2 * qsizetype(cells); }
    qsizetype dataBytes() const { return cellBytes() + textBytes(cells); }
    void write(FrameBuilder& frame) const;
    static PictureMessageHeader read(const DecodedFrame& frame);
};

} // namespace protocol
