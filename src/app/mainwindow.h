#pragma once

#include <functional>

#include <QMainWindow>

#include "link/addressing.h"
#include "operator/operator.h"

struct AddressingUi;
struct CaptionUi;
struct MonitorUi;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QTextEdit;
class QTimer;
class Form2;
class GuiOperator;
class SerialLink;
struct AppContext;

// Form1: the one main window. It reads its widgets into plain inputs, runs
// operations on the device thread and shows what they report.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(AppContext& ctx, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The load sequence: wait window, lists, settings, line, final port test.
    void startup();
    // The unload sequence: saves what the run changed.
    void shutdown();

    // Twips of the window's design to pixels of this screen.
    int px(double twips) const;
    double twipsPerPixel() const { return m_twipsPerPixel; }

    // Runs job on the device thread; done runs afterwards on the GUI thread.
    // False (and a message) when another device action is still running.
    bool runDevice(std::function<void(SerialLink&, Operator&)> job, std::function<void()> done = {});
    bool deviceBusy() const;
    // Blocks (processing events) until the device thread is idle; tests use it.
    void waitDeviceIdle();

    AppContext& context() { return m_ctx; }
    GuiOperator& guiOperator() { return *m_op; }
    Form2* form2() const { return m_form2; }
    bool startupDone() const { return m_startupDone; }
    // The static caption editor's text, restored from JZNR.txt at startup.
    QString staticCaptionText() const { return m_staticCaptionText; }

    // Notice box (Text11).
    void showNotice(const QString& text);
    void hideNotice();

    // Port and baud lists (Part of the line settings).
    QComboBox* portList() const { return m_combo1; }
    QComboBox* baudList() const { return m_combo2; }
    void updatePortStatus();

    // Which editing panel the centre shows: 0 send panel, 1 scroll parameters,
    // 2 static picture editor, 3 power-on scroll editor, 4 picture message editor.
    int activePanel() const { return m_activePanel; }
    void setActivePanel(int panel) { m_activePanel = panel; }

    // ---- Addressing, address book, bus scan, top buttons, other-functions
    // panel, help and countdown: mainwindow_addressing.cpp ----
    void buildAddressingPanels();
    void startupAddressBook();               // loads data.txt and Lv1Checked.TXT
    void restoreAddressingMode();            // part of the window size rule
    AddressingInput addressingInput() const; // snapshot for ResolveTarget
    AddressingUi& addressingUi() { return *m_addressing; }
    // DisplayCountdown: counts box down once a second from its value, then
    // shows the value again (Timer4). onPicturePanel: the box is Text15, else Text18.
    void startDisplayCountdown(class QLineEdit* box, bool onPicturePanel);
    // ShowReportWindow: Form2 with the text; the window takes no input until Form2 closes.
    void showReportWindow(const QString& text);
    // ShowHelp: Form2 as the help window with help/<file>, titled "使用帮助---" + title.
    void showHelp(const QString& file, const QString& title);
    // "关闭字幕" (0) / "恢复字幕" (1) to the chosen target, then "操作完成".
    void sendCaptionSwitch(int state);
    QFrame* portStatusPanel() const { return m_frame9; }

    // ---- Send modes, caption editor, scroll parameters, power-on scroll:
    // mainwindow_captions.cpp ----
    void buildCaptionPanels();
    void startupCaptionText();        // the scrolling editor's saved text
    void refreshSendModeLayout();     // standard layout + SwitchSendMode
    void restoreSendMode();           // end_fs_mode.txt
    void shutdownCaptions();          // send mode and texts of the run
    void updateCaptionPanelCaption(); // "当前发送模式 → " + mode; last step of the window size rule
    int currentSendMode() const;
    QString sendModeCaption() const;
    CaptionUi& captionUi() { return *m_captions; }

    // ---- Line monitor and simulated machine preview: mainwindow_monitor.cpp ----
    void buildMonitor();
    MonitorUi& monitorUi() { return *m_monitor; }
    void openLineMonitor();
    // Shows the screen a simulated machine paints into pngPath.
    void openSimPreview(const QString& pngPath);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildWidgets();
    void onPortChosen(int index);
    void onBaudChosen(int index);
    void applyWindowSize();

    AppContext& m_ctx;
    GuiOperator* m_op = nullptr;
    Form2* m_form2 = nullptr;
    double m_twipsPerPixel = 15.0;
    bool m_startupDone = false;
    QString m_staticCaptionText;
    bool m_shutdownDone = false;
    bool m_portChoiceQuiet = false;

    QPushButton* m_topButtons[4] = {};
    QPushButton* m_helpButton = nullptr;
    QComboBox* m_combo1 = nullptr;
    QComboBox* m_combo2 = nullptr;
    QFrame* m_frame9 = nullptr;
    QLabel* m_label25 = nullptr;
    QTextEdit* m_text11 = nullptr;
    QLabel* m_deviceStatus = nullptr;
    int m_activePanel = 0;

    AddressingUi* m_addressing = nullptr;
    CaptionUi* m_captions = nullptr;
    MonitorUi* m_monitor = nullptr;
};
