/*
 * Moves the static-picture and picture-message parameters between a struct and a frame. write()
 * appends them in wire order with queueCount() in the count's place, and read() takes them back
 * from the header at the matching offsets.
 */
#include "protocol/framelayouts.h"

#include "protocol/framebuilder.h"
#include "protocol/framedecoder.h"

namespace protocol {

void StaticPictureHeader::write(FrameBuilder& frame) const
{
    frame.byte(widthBytes)
        .word(height)
        .byte(offset)
        .word(position)
        .byte(look)
        .byte(kind)
        .queueCount()
        .byte(powerOn)
        .word(seconds);
}

StaticPictureHeader StaticPictureHeader::read(const DecodedFrame& f)
{
    StaticPictureHeader h;
    h.widthBytes = f.at(4);
    h.height = f.word(5);
    h.offset = f.at(7);
    h.position = f.word(8);
    h.look = f.at(10);
    h.kind = f.at(11);
    h.powerOn = f.at(13);
    h.seconds = f.word(14);
    return h;
}

void PictureMessageHeader::write(FrameBuilder& frame) const
{
    // The leading constant 1 at offset 4 is not read back, and read() skips the queue count at
    // offset 9.
    frame.byte(1).byte(cells).byte(size).byte(slot).byte(show).queueCount().byte(cellsAgain);
}

PictureMessageHeader PictureMessageHeader::read(const DecodedFrame& f)
{
    PictureMessageHeader h;
    h.cells = f.at(5);
    h.size = f.at(6);
    h.slot = f.at(7);
    h.show = f.at(8);
    h.cellsAgain = f.at(10);
    return h;
}

} // namespace protocol
