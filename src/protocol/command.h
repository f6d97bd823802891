#pragma once

#include <QtGlobal>

namespace protocol {

// First two bytes of every frame the PC sends.
inline constexpr quint8 kSync0 = 0x5A;
inline constexpr quint8 kSync1 = 0x5B;
// The address that every machine takes (alone, or narrowed by an address queue).
inline constexpr quint8 kAllMachines = 0xFF;

// Every command byte the PC sends to a caption machine.
enum class Command : quint8 {
    ReadVersion = 0x10,
    WriteAddress = 0x11,
    ReadAddress = 0x12,
    DisplayItems = 0x13,
    VideoSource = 0x14, // also the 5-byte video test
    DeviceControl = 0x15,
    SetBaudRate = 0x17,
    CaptionSwitch = 0x19,
    CaptionDataRead = 0x1A,
    ScrollParameters = 0x20,
    ScrollText = 0x22,
    StaticText = 0x23,
    AutoClose = 0x24,
    GlyphWrite = 0x48,
    PowerOnScroll = 0x80,
    PictureMessage = 0x81,
    ReadStatus = 0x84,
    StaticPicture = 0x88,
    DiagnosticRead = 0x89,
    StaticPictureDisplay = 0x8B,
    FontDownloadStart = 0x90, // 90 00; 90 55 09 reads the static caption back
    FontBlock = 0x91,
};

// FontDownloadStart with this first parameter (90 55 09) reads the static caption back.
inline constexpr quint8 kStaticCaptionQuery = 0x55;

constexpr quint8 commandByte(Command c)
{
    return static_cast<quint8>(c);
}

} // namespace protocol
