#pragma once

#include <QObject>

class LineMonitor;
class QStatusBar;
class QToolButton;
class QWidget;
class SerialLink;
class SimPreview;

// The line monitor and the preview of a simulated machine's screen: windows
// of their own, opened from the status bar.
class MonitorController : public QObject {
    Q_OBJECT
public:
    // window: the main window, parent of both and the place the preview goes beside.
    MonitorController(SerialLink& link, QWidget* window, QStatusBar* statusBar);

    void openLineMonitor();
    // Shows the screen a simulated machine paints into pngPath.
    void openSimPreview(const QString& pngPath);

    LineMonitor* lineMonitor() const { return m_lineMonitor; } // created on first use
    SimPreview* preview() const { return m_preview; }

private:
    SerialLink& m_link;
    QWidget* m_window;
    QToolButton* m_monitorButton = nullptr; // "线路监视"
    QToolButton* m_previewButton = nullptr; // "模拟屏幕", shown once a preview file is known
    LineMonitor* m_lineMonitor = nullptr;
    SimPreview* m_preview = nullptr;
};
