#pragma once

#include <QImage>
#include <QString>

#include "sim/machinestate.h"

// What a machine's video output shows: the video source, the scrolling caption
// in its bar, the static text or picture and the logo. One screen dot is one pixel.
namespace screen {

inline constexpr int kWidth = 896;  // the widest static picture
inline constexpr int kHeight = 640; // room below the lowest vertical position (590)

QImage render(const MachineState& state);
// Renders and writes a PNG, replacing the file whole; false when it cannot be written.
bool save(const MachineState& state, const QString& path);

} // namespace screen
