/*
 * Builds the main window and runs its load and unload sequences. Layout is given in twips and
 * turned into pixels through px(), with the ratio taken from the primary screen. The operator's
 * hooks send notices to Text11, progress to the status bar and reports to Form2. The port and baud
 * lists drive the serial link and are saved in COM.TXT and BTL.TXT. Device work goes through
 * runDevice on the worker thread, and its done callback runs afterwards on the GUI thread.
 */
#include "app/mainwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTextEdit>
#include <QWindowStateChangeEvent>

#include "app/addressingui.h"
#include "app/appcontext.h"
#include "app/captionui.h"
#include "app/form2.h"
#include "app/guioperator.h"
#include "app/monitorui.h"
#include "link/baudrates.h"
#include "link/portnames.h"
#include "link/seriallink.h"

namespace {
// The window's design size. At 96 dpi (15 twips per pixel) this is 640 by 513 pixels.
constexpr int kWindowWidthTw = 9600;
constexpr int kWindowHeightTw = 7700;
const char* const kTitle = "KTX8031视频字幕机信息发布程序RW-V1.51";
} // namespace

MainWindow::MainWindow(AppContext& ctx, QWidget* parent)
    : QMainWindow(parent)
    , m_ctx(ctx)
{
    setObjectName("Form1");
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchX() : 96.0;
    // There are 1440 twips to an inch, so 96 dpi gives 15 and 120 dpi gives 12. With no screen or
    // a non-positive dpi, 96 is used so the division stays defined.
    m_twipsPerPixel = static_cast<float>(1440.0 / (dpi > 0 ? dpi : 96.0));

    m_form2 = new Form2(this);
    // Form2 keeps this window as its parent but shows as a top-level window of its own.
    m_form2->setWindowFlag(Qt::Window);

    GuiOperator::Hooks hooks;
    hooks.showNotice = [this](const QString& t) { showNotice(t); };
    hooks.hideNotice = [this] { hideNotice(); };
    // With a total, the text reads like "what 3/10". With total 0 or less, only the text is shown.
    hooks.progress = [this](int done, int total, const QString& what) {
        m_deviceStatus->setText(total > 0 ? QStringLiteral("%1 %2/%3").arg(what).arg(done).arg(total) : what);
    };
    hooks.report = [this](const QString& title, const QString& text) { m_form2->showText(title, text); };
    m_op = new GuiOperator(this, hooks, this);

    buildWidgets();
    buildAddressingPanels();
    buildCaptionPanels();
    buildMonitor();

    // A port that does not exist sets the port list to "关闭".
    m_ctx.link.setPortMissingHandler([this] {
        // The queued call runs the reset later in this window's event loop, not inside the link's
        // own call. Index 0 then rewrites COM.TXT to "0" and updates the label.
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_combo1->setCurrentIndex(0);
                onPortChosen(0);
            },
            Qt::QueuedConnection);
    });
}

MainWindow::~MainWindow()
{
    // The handler's lambda captures this, so it is cleared before the window goes away.
    m_ctx.link.setPortMissingHandler({});
    // These panel structs are plain pointers, not Qt children, so they are deleted here.
    delete m_addressing;
    delete m_captions;
    delete m_monitor;
}

int MainWindow::px(double twips) const
{
    // Adding 0.5 rounds positive values to the nearest pixel. For example, 520 twips at 15 gives
    // 34.67 + 0.5, which truncates to 35.
    return static_cast<int>(twips / m_twipsPerPixel + 0.5);
}

void MainWindow::buildWidgets()
{
    auto* central = new QWidget(this);
    central->setObjectName("Form1Client");
    setCentralWidget(central);

    static const char* const kTopCaptions[4] = {"选择串口", "关闭字幕", "恢复字幕", "视频选择"};
    for (int i = 0; i < 4; ++i) {
        auto* b = new QPushButton(QString::fromUtf8(kTopCaptions[i]), central);
        b->setObjectName(QStringLiteral("Command11_%1").arg(i));
        // The buttons are 1500 twips apart and 1400 wide, leaving a 100-twip gap. The fourth
        // starts at 4620 twips.
        b->setGeometry(px(120 + i * 1500), px(60), px(1400), px(400));
        m_topButtons[i] = b;
    }
    m_helpButton = new QPushButton(QStringLiteral("帮助"), central);
    m_helpButton->setObjectName("Command4");
    m_helpButton->setGeometry(px(8300), px(60), px(1000), px(400));

    m_combo1 = new QComboBox(central);
    m_combo1->setObjectName("Combo1");
    m_combo1->setToolTip(QStringLiteral("选择或关闭串口"));
    // Item 0 is "关闭", so item n is COMn, and onPortChosen uses the index directly as the port
    // number.
    m_combo1->addItem(QStringLiteral("关闭"));
    for (int n = 1; n <= 12; ++n)
        m_combo1->addItem(QStringLiteral("COM%1").arg(n));
    m_combo1->setGeometry(px(120), px(520), px(1400), px(300));
    m_combo1->hide();
    connect(m_combo1, qOverload<int>(&QComboBox::activated), this, &MainWindow::onPortChosen);

    m_combo2 = new QComboBox(central);
    m_combo2->setObjectName("Combo2");
    for (int rate : baudrates::kRates)
        m_combo2->addItem(QString::number(rate));
    connect(m_combo2, qOverload<int>(&QComboBox::activated), this, &MainWindow::onBaudChosen);

    m_frame9 = new QFrame(central);
    m_frame9->setObjectName("Frame9");
    m_frame9->setFrameShape(QFrame::StyledPanel);
    m_frame9->setGeometry(px(7300), px(5600), px(2100), px(1000));
    m_label25 = new QLabel(m_frame9);
    m_label25->setObjectName("Label25");
    m_label25->setGeometry(px(60), px(60), px(2000), px(880));
    // Moved into Frame9 under the port label, so its geometry from here on is relative to the
    // frame.
    m_combo2->setParent(m_frame9);
    m_combo2->setGeometry(px(900), px(640), px(1100), px(300));

    m_text11 = new QTextEdit(central);
    m_text11->setObjectName("Text11");
    m_text11->setReadOnly(true);
    m_text11->setAlignment(Qt::AlignCenter);
    m_text11->setStyleSheet("QTextEdit { background: yellow; color: red; }");
    QFont noticeFont(QStringLiteral("宋体"), 12);
    noticeFont.setBold(true);
    m_text11->setFont(noticeFont);
    m_text11->setGeometry(px(2400), px(2400), px(4800), px(1000));
    m_text11->hide();

    m_deviceStatus = new QLabel(this);
    m_deviceStatus->setObjectName("DeviceStatus");
    statusBar()->addWidget(m_deviceStatus, 1);
    // The last progress text is cleared once the worker goes idle, so it does not outlive its job.
    connect(&m_ctx.worker, &DeviceWorker::busyChanged, this, [this](bool busy) {
        if (!busy)
            m_deviceStatus->clear();
    });
}

void MainWindow::showNotice(const QString& text)
{
    // The leading line break moves the text down one line. setPlainText replaces the document, so
    // centring is set again afterwards.
    m_text11->setPlainText("\r\n" + text);
    m_text11->setAlignment(Qt::AlignCenter);
    m_text11->show();
    m_text11->raise();
}

void MainWindow::hideNotice()
{
    m_text11->hide();
}

bool MainWindow::runDevice(std::function<void(SerialLink&, Operator&)> job, std::function<void()> done)
{
    SerialLink& link = m_ctx.link;
    Operator& op = *m_op;
    // The job captures the link and operator by reference. submit returns false when a job is
    // already running, and then neither job nor done runs.
    const bool started = m_ctx.worker.submit([&link, &op, job = std::move(job)] { job(link, op); }, std::move(done));
    if (!started)
        m_deviceStatus->setText(QStringLiteral("正在与设备通信，请稍候再试"));
    return started;
}

bool MainWindow::deviceBusy() const
{
    return m_ctx.worker.busy();
}

void MainWindow::waitDeviceIdle()
{
    m_ctx.worker.waitIdle();
}

void MainWindow::updatePortStatus()
{
    m_label25->setText(QStringLiteral("  串 口：") + m_combo1->currentText() + "\r\n\r\n" +
                       QStringLiteral("  波特率：") + m_combo2->currentText() + "BPS");
}

void MainWindow::onPortChosen(int index)
{
    const SettingsFolder& folder = m_ctx.folder;
    // Covers "关闭" and -1 (no selection). The link's port and device are left as they were.
    if (index <= 0) {
        // "关闭": only the label and COM.TXT change; the link keeps its port number.
        updatePortStatus();
        if (!folder.writeSaveValue("COM.TXT", "0"))
            m_op->message(QStringLiteral("无法写入设置文件 COM.TXT"), QStringLiteral("错误"), Operator::Icon::Critical);
        return;
    }
    m_ctx.link.setPortNumber(index);
    m_ctx.link.setDevice(portnames::deviceFor(index, folder));
    m_ctx.link.setPortText(m_combo1->itemText(index));

    // The port is saved and the list closed only here. If writing COM.TXT fails, the list stays
    // open and the label keeps its old text.
    auto finish = [this, index] {
        const SettingsFolder& f = m_ctx.folder;
        if (!f.ensureSaveDir() || !f.writeSaveValue("COM.TXT", QString::number(index))) {
            m_op->message(QStringLiteral("无法写入设置文件 COM.TXT"), QStringLiteral("错误"), Operator::Icon::Critical);
            return;
        }
        updatePortStatus();
        m_combo1->hide();
    };
    // While Form2 is visible, or in quiet mode, the port is taken without testing it.
    if (m_form2->isVisible() || m_portChoiceQuiet) {
        finish();
        return;
    }
    // Shared between the worker-thread job, which writes it, and the GUI-thread done callback,
    // which reads it afterwards. finish runs only when testPort returned 0.
    auto result = std::make_shared<int>(0);
    const bool started = runDevice([result](SerialLink& link, Operator& op) { *result = link.testPort(op); },
                                   [result, finish] {
                                       if (*result == 0)
                                           finish();
                                   });
    // With the worker busy, only the label follows the new choice. COM.TXT is left unchanged.
    if (!started)
        updatePortStatus();
}

void MainWindow::onBaudChosen(int index)
{
    // The baud-rate command to the machines belongs to the maintenance panel;
    // here the line follows the choice and BTL.TXT remembers it.
    m_ctx.link.setLineSettings(SerialLink::lineSettingsFor(baudrates::rate(index)));
    m_ctx.folder.writeSaveValue("BTL.TXT", QString::number(index));
    updatePortStatus();
}

void MainWindow::applyWindowSize()
{
    // The fixed size applies only in the normal state, so minimizing and maximizing are not
    // undone.
    if (!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)))
        setFixedSize(px(kWindowWidthTw), px(kWindowHeightTw));
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        // Each window-state change reapplies the size rule and the saved addressing mode.
        applyWindowSize();
        restoreAddressingMode();
    }
}

void MainWindow::startup()
{
    SettingsFolder& folder = m_ctx.folder;
    m_startupDone = false;

    // The wait window shows at once; while it is visible the lists send nothing.
    m_form2->showStartup();
    // Lets the wait window paint before the slower settings work begins.
    QApplication::processEvents();

    m_combo1->setEnabled(false);
    applyWindowSize();
    QApplication::processEvents();
    QApplication::processEvents();

    setActivePanel(0);
    setWindowTitle(QString::fromUtf8(kTitle));
    m_combo1->hide();
    if (auto title = SettingsFolder::readFirstLine(folder.programPath("SoFtwareName.TXT")); title && !title->isEmpty())
        setWindowTitle(*title);

    startupCaptionText();
    refreshSendModeLayout();

    if (!folder.ensureSaveDir()) {
        m_op->message(QStringLiteral("无法创建设置文件夹：") + folder.saveDir(), QStringLiteral("错误"),
                      Operator::Icon::Critical);
    }

    startupAddressBook();

    // The line: 115200 until BTL.TXT says otherwise.
    m_ctx.link.setLineSettings(SerialLink::lineSettingsFor(115200));

    // COM.TXT: the chosen port; a missing or malformed file gives COM1.
    const bool comExists = SettingsFolder::exists(folder.savePath("COM.TXT"));
    // The valid range 0 to 12 matches the list's items. Only a missing file is written back as
    // "1"; a malformed one is left as it is.
    int comIndex = folder.readSaveIndex("COM.TXT", 0, 12).value_or(1);
    if (!comExists)
        folder.writeSaveValue("COM.TXT", "1");
    m_combo1->setCurrentIndex(comIndex);
    m_combo2->setCurrentIndex(baudrates::kDefaultIndex);
    if (comIndex == 0) {
        // The label shows "关闭"; operations still use port number 1.
        m_ctx.link.setPortNumber(1);
        m_ctx.link.setDevice(portnames::deviceFor(1, folder));
        updatePortStatus();
    } else {
        m_ctx.link.setPortNumber(comIndex);
        m_ctx.link.setDevice(portnames::deviceFor(comIndex, folder));
        m_ctx.link.setPortText(m_combo1->itemText(comIndex));
        updatePortStatus();
    }

    // BTL.TXT: the baud rate; a missing or malformed file gives 115200.
    const bool btlExists = SettingsFolder::exists(folder.savePath("BTL.TXT"));
    // The upper bound is the last index of baudrates::kRates. Only a missing file gets the default
    // written.
    const int baudIndex = folder.readSaveIndex("BTL.TXT", 0, baudrates::kCount - 1).value_or(baudrates::kDefaultIndex);
    if (!btlExists)
        folder.writeSaveValue("BTL.TXT", QString::number(baudrates::kDefaultIndex));
    m_combo2->setCurrentIndex(baudIndex);
    m_ctx.link.setLineSettings(SerialLink::lineSettingsFor(baudrates::rate(baudIndex)));
    updatePortStatus();

    if (!SettingsFolder::exists(folder.savePath("KjSelect.txt")))
        folder.writeSaveValue("KjSelect.txt", "0");

    // The static caption text of the last run (one line); empty without the file.
    m_staticCaptionText = SettingsFolder::readFirstLine(folder.savePath("JZNR.txt")).value_or(QString());

    show();
    m_form2->hide();
    // Showing the window lays it out: the saved addressing mode comes back with it.
    restoreAddressingMode();
    refreshSendModeLayout();
    QApplication::processEvents();
    restoreSendMode();
    show();
    m_form2->hide();
    // The port list is enabled only after startup, so it cannot change the port mid-sequence.
    m_combo1->setEnabled(true);
    m_startupDone = true;

    // The final port test reports a missing or busy port once.
    if (m_combo1->currentIndex() >= 1) {
        // Opens and closes the port only so that a missing or busy port is reported. There is no
        // done step.
        runDevice([](SerialLink& link, Operator& op) {
            if (link.openPort(op))
                link.closePort();
        });
    }
}

void MainWindow::shutdown()
{
    // Makes later calls do nothing, so closeEvent and any other caller run the unload sequence
    // only once.
    if (m_shutdownDone)
        return;
    m_shutdownDone = true;
    // Waits for any running device job before the caption state is saved and Form2 is closed.
    m_ctx.worker.waitIdle();
    shutdownCaptions();
    m_form2->close();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    shutdown();
    QMainWindow::closeEvent(event);
}
