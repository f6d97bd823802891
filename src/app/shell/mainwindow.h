#pragma once

#include <memory>
#include <optional>

#include <QMainWindow>

#include "app/common/areaservices.h"
#include "app/common/devicerunner.h"
#include "app/common/twipsscale.h"

class AddressingController;
class BusyLine;
class CaptionController;
class DisplayCountdown;
class Form2;
class GuiOperator;
class History;
class MaintenanceController;
class MonitorController;
class NoticeBox;
class PlanWindow;
class PortController;
class QComboBox;
class QLabel;
class QPushButton;
class ServiceWindow;
struct AppContext;

// Form1: the one main window. It composes the areas of the window, each with
// its controller, lays them out, and runs the startup and shutdown sequences
// in their order. The areas never see the window: they get AreaServices.
class MainWindow : public QMainWindow, public DeviceRunner {
    Q_OBJECT
public:
    explicit MainWindow(AppContext& ctx, QWidget* parent = nullptr);
    // With the twips scale given instead of taken from the screen (tests lay the window out at other scales).
    MainWindow(AppContext& ctx, const TwipsScale& scale, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The load sequence: the wait window shows at once; lists, settings, line
    // and the final port test follow from the event loop. startupFinished()
    // is emitted when the window is ready.
    void startup();
    // The unload sequence: saves what the run changed.
    void shutdown();
    bool startupDone() const { return m_startupDone; }
    // The saves of the unload sequence alone, the window staying open (the session manager's commit request).
    void saveSession();
    // Logout, shutdown or Ctrl+C: open message boxes and dialogs close with
    // their cancel answer, the running device action is stopped, nothing new
    // starts, and the window closes with its saves (after the startup, when
    // it comes during it).
    void quit();
    bool quitting() const { return m_quitting; }

    using DeviceRunner::runDevice;
    bool runDevice(Job job, std::function<void()> done) override;
    // Returns once the device thread is idle, running the event loop meanwhile; tests use it.
    void waitDeviceIdle();

    const TwipsScale& scale() const { return m_scale; }
    int px(double twips) const { return m_scale.px(twips); }
    AppContext& context() { return m_ctx; }
    GuiOperator& guiOperator() { return *m_op; }
    Form2* form2() const { return m_form2; }

    // The areas, for tests and for main.
    PortController& port() { return *m_port; }
    AddressingController& addressing() { return *m_addressing; }
    CaptionController& captions() { return *m_captions; }
    DisplayCountdown& countdown() { return *m_countdown; }
    MonitorController& monitor() { return *m_monitor; }
    MaintenanceController& maintenance() { return *m_maintenance; }
    // The service window, made when first asked for.
    ServiceWindow& service();
    QComboBox* portList() const;
    QComboBox* baudList() const;

    // "播出计划", made when first asked for; the caption editor's "加入计划" puts items into it.
    PlanWindow& planWindow();
    void openPlanWindow();

    // The service window (font library, glyphs, reads, video test, product
    // model); also Ctrl+Shift+F12 and `captiondesk --service`.
    void openServiceWindow();
    // The product model: model 0 enables "地址说明" and the message editor's two lists.
    void applyProductModel(int model);

signals:
    void startupFinished();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildTopButtons();
    // runDevice; keepInHistory false for an action that is no send (the port test at startup).
    bool submitDevice(Job job, std::function<void()> done, bool keepInHistory);
    void continueStartup();
    // Tells the operator which files were ignored as too large since the last time.
    void showFolderNotices();
    void applyWindowSize();
    // The window size rule: the addressing mode and the send panel caption come back with the layout.
    void restoreLayout();
    // Form2 as the help window with help/<file>, titled "使用帮助---" + title.
    void showHelp(const QString& file, const QString& title);
    // Form2 with a report; the window takes no input until Form2 closes.
    void showReportWindow(const QString& text);

    AppContext& m_ctx;
    TwipsScale m_scale;
    std::unique_ptr<History> m_history; // the sends of the window
    GuiOperator* m_op = nullptr;
    Form2* m_form2 = nullptr;
    NoticeBox* m_notice = nullptr; // Text11
    QLabel* m_deviceStatus = nullptr;
    BusyLine* m_busyLine = nullptr;
    bool m_closePending = false; // a close waits for the running device action
    bool m_quitting = false;     // a quit signal came: no new device action, no more questions
    bool m_startupDone = false;
    int m_wantedWidth = 0; // the picture editors' column beside the usual width
    bool m_shutdownDone = false;

    QPushButton* m_portButton = nullptr;         // "选择串口" (Command11_0)
    QPushButton* m_closeCaptionButton = nullptr; // "关闭字幕" (Command11_1)
    QPushButton* m_openCaptionButton = nullptr;  // "恢复字幕" (Command11_2)
    QPushButton* m_videoButton = nullptr;        // "视频选择" (Command11_3)
    QPushButton* m_helpButton = nullptr;         // "帮助" (Command4)

    PortController* m_port = nullptr;
    DisplayCountdown* m_countdown = nullptr;
    AddressingController* m_addressing = nullptr;
    CaptionController* m_captions = nullptr;
    MonitorController* m_monitor = nullptr;
    MaintenanceController* m_maintenance = nullptr;
    ServiceWindow* m_service = nullptr;
    std::optional<int> m_productModel; // read at startup or chosen in the service window
    PlanWindow* m_plan = nullptr;
    QLabel* m_planRunning = nullptr; // "计划运行中：…" while a plan runs
};
