#pragma once

class LineMonitor;
class SimPreview;
class QToolButton;

// The widgets and state of this part of the main window: the line monitor and
// the preview of a simulated machine's screen, both windows of their own,
// opened from the status bar.
struct MonitorUi {
    QToolButton* monitorButton = nullptr; // "线路监视"
    QToolButton* previewButton = nullptr; // "模拟屏幕", shown once a preview file is known
    LineMonitor* monitor = nullptr;       // created on first use
    SimPreview* preview = nullptr;
};
