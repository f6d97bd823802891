#pragma once

#include <optional>

#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class SettingsFolder;

// Where a window of its own (the simulated screen, the line monitor) goes,
// as a frame rectangle in screen coordinates.
struct PlacementRequest {
    QRect mainFrame;                  // the main window, as the window manager placed it
    QSize frame;                      // the child's frame at the size it wants
    QSize minimum;                    // the child may shrink to this to fit beside the main window
    QRect available;                  // the screen's available geometry (no panels, no task bar)
    std::optional<QPoint> remembered; // where the operator last had it
    QList<QRect> occupied;            // other children already placed, not to be covered
};

// Beside the main window (right, left, below, above, in that order), never
// over it or over an occupied rectangle when there is room (shrinking down to
// the minimum to make room), over an occupied rectangle rather than over the
// main window, and always inside the available geometry. A remembered position wins, pulled inside the
// screen if the screen has shrunk since.
QRect PlaceBeside(const PlacementRequest& request);
// The rectangle moved inside area, cut to its size where it is larger.
QRect KeepInside(const QRect& rect, const QRect& area);

// A report window (the status report, the help, a scan report): its frame
// beside the main window as PlaceBeside puts it, at its whole size where the
// available geometry allows and never past it. The text box gives up what the
// window had to give up.
struct ReportPlace {
    QRect frame;  // in screen coordinates, decoration included
    QSize client; // the window without its decoration
    QSize textBox;
};
ReportPlace PlaceReport(const QRect& mainFrame, const QRect& available, const QSize& client, const QSize& textBox,
                        const QMargins& decoration);

// The last places of the windows of their own, in windows.ini of the settings
// folder (a file of this program's own; the legacy files keep their formats).
namespace windowplaces {
std::optional<QRect> load(const SettingsFolder& folder, const QString& key);
// False when windows.ini could not be written.
bool store(const SettingsFolder& folder, const QString& key, const QRect& frame);
} // namespace windowplaces
