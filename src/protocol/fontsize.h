#pragma once

#include <QtGlobal>

namespace protocol {

// The font size byte of the scrolling text, power-on scroll and static text
// frames: the machine's large font is 48 dots high, its small one 32.
enum class FontSize : quint8 {
    Large = 0,
    Small = 1,
};

inline constexpr quint8 FontSizeByte(FontSize size)
{
    return static_cast<quint8>(size);
}

// The dots of a character cell by the size byte a frame carries (a picture
// message's cells too): 1 is the small font, any other value the large one.
inline constexpr int FontDots(quint8 sizeByte)
{
    return sizeByte == FontSizeByte(FontSize::Small) ? 32 : 48;
}

} // namespace protocol
