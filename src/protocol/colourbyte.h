#pragma once

#include <QtGlobal>

// The colour byte of a static text, a static picture or the logo: brightness
// entries 0..3 combine with the background index (0..16); entries 4..9 are
// fixed looks that ignore the background.
quint8 BrightnessBackgroundByte(int brightness, int background);
