#pragma once

#include <optional>

#include <QRect>
#include <QString>
#include <QStringList>

// windows.ini keeps where the windows of their own were last, one section per
// window, in the INI form earlier versions wrote through QSettings:
//
//   [LineMonitor]
//   frame=@Rect(x y width height)
//
// It is read through the settings folder's bounded reader like every other
// file, and parsed here; other sections and lines are kept as they are.
namespace windowsini {

// A frame is a screen rectangle: coordinates beyond this are no screen's, and
// keep the corners' arithmetic far from overflow.
inline constexpr int kMaxCoordinate = 1000000;

// The frame of the section, or nullopt when the section or its frame line is
// missing or malformed, or the rectangle is empty or out of range.
std::optional<QRect> FrameOf(const QStringList& lines, const QString& section);
// The lines with the section's frame set to frame, adding the section or the
// line where they are missing.
QStringList WithFrame(const QStringList& lines, const QString& section, const QRect& frame);
// The file's text for lines: LF line ends, as before.
QString FileText(const QStringList& lines);

} // namespace windowsini
