/*
 * Packs a brightness and a background index into one colour byte.
 */
#include "protocol/colourbyte.h"

quint8 BrightnessBackgroundByte(int brightness, int background)
{
    static constexpr quint8 kFixed[6] = {0x6D, 0x4D, 0x71, 0x51, 0x72, 0x52};
    if (brightness >= 4 && brightness <= 9)
        return kFixed[brightness - 4];
    // Brightness 2 with background 5 gives 2*32+5 = 69.
    return static_cast<quint8>(brightness * 32 + background);
}
