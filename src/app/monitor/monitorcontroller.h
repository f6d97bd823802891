#pragma once

#include <QObject>
#include <QRect>

#include "app/common/areaservices.h"

class LineMonitor;
class QStatusBar;
class QToolButton;
class QWidget;
class SerialLink;
class SettingsFolder;
class SimPreview;

// The line monitor and the preview of a simulated machine's screen: windows
// of their own, opened from the status bar. They open beside the main window
// once the window manager has placed it, inside the screen, and come back
// where the operator last had them (windows.ini).
class MonitorController : public QObject {
    Q_OBJECT
public:
    // window: the main window, parent of both and the place they go beside.
    MonitorController(const AreaServices& services, QWidget* window, QStatusBar* statusBar);
    ~MonitorController() override;

    void openLineMonitor();
    // Shows the screen a simulated machine paints into pngPath.
    void openSimPreview(const QString& pngPath);
    // The same at the program's start: the screen shows beside the window, which keeps the focus.
    void openSimPreviewAtStart(const QString& pngPath);

    LineMonitor* lineMonitor() const { return m_lineMonitor; } // created on first use
    SimPreview* preview() const { return m_preview; }
    // Keeps the places of the windows shown now, as a close of the window does.
    void rememberShown();

signals:
    // The windows' places could not be kept in fileName.
    void saveFailed(const QString& fileName);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void preparePreview(const QString& pngPath);
    // Shows child; the first time in a run it is placed beside the main window.
    void showBeside(QWidget* child);
    void place(QWidget* child);
    void fitInside(QWidget* child);
    void remember(QWidget* child);
    // The line monitor and the simulated screen, those created so far.
    QList<QWidget*> openedWindows() const;

    SerialLink& m_link;
    const SettingsFolder& m_folder;
    QWidget* m_window;
    QToolButton* m_monitorButton = nullptr; // "线路监视"
    QToolButton* m_previewButton = nullptr; // "模拟屏幕", shown once a preview file is known
    LineMonitor* m_lineMonitor = nullptr;
    SimPreview* m_preview = nullptr;
    QList<QWidget*> m_waiting; // to be placed once the main window is on the screen
};
