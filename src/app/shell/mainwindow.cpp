#include "app/shell/mainwindow.h"

#include <algorithm>

#include <QCloseEvent>
#include <QDateTime>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QWindowStateChangeEvent>

#include "app/addressing/addressbookpanel.h"
#include "app/addressing/addressingcontroller.h"
#include "app/common/appcontext.h"
#include "app/captions/captioncontroller.h"
#include "app/captions/displaycountdown.h"
#include "app/common/form2.h"
#include "app/common/guioperator.h"
#include "app/common/helpwindow.h"
#include "app/common/keyboard.h"
#include "app/maintenance/maintenancecontroller.h"
#include "app/monitor/monitorcontroller.h"
#include "app/common/noticebox.h"
#include "app/common/operatorguards.h"
#include "app/maintenance/otherfunctionspanel.h"
#include "app/plan/planwindow.h"
#include "app/port/portcontroller.h"
#include "app/maintenance/servicewindow.h"
#include "app/common/sendhistory.h"
#include "graphics/glyphs.h"
#include "link/linechoice.h"
#include "link/seriallink.h"
#include "maintenance/service.h"

namespace {
constexpr int kWindowWidthTw = 9600;
constexpr int kWindowHeightTw = 7700;
const char* const kTitle = "KTX8031视频字幕机信息发布程序RW-V1.51";

TwipsScale screenScale()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchX() : 96.0;
    const double ratio = screen ? screen->devicePixelRatio() : 1.0;
    return TwipsScale(static_cast<float>(1440.0 / (dpi > 0 ? dpi : 96.0)), ratio > 0 ? ratio : 1.0);
}
} // namespace

MainWindow::MainWindow(AppContext& ctx, QWidget* parent)
    : MainWindow(ctx, screenScale(), parent)
{
}

MainWindow::MainWindow(AppContext& ctx, const TwipsScale& scale, QWidget* parent)
    : QMainWindow(parent)
    , m_ctx(ctx)
    , m_scale(scale)
    , m_history(std::make_unique<History>(History::folderFor(ctx.folder.saveDir())))
{
    setObjectName("Form1");
    // Before any widget is made: every list of every window of the program gets the guards when it is polished.
    InstallOperatorGuards(this);
    auto* central = new QWidget(this);
    central->setObjectName("Form1Client");
    setCentralWidget(central);

    m_form2 = new Form2(m_ctx.busy, this);
    m_form2->setWindowFlag(Qt::Window);
    m_notice = new NoticeBox(central);
    m_notice->setGeometry(m_scale.rect(2400, 2400, 4800, 1000));
    m_deviceStatus = new QLabel(this);
    m_deviceStatus->setObjectName("DeviceStatus");
    statusBar()->addWidget(m_deviceStatus, 1);
    // The hint for a refused start and the note of a close that waits, where progress does not write.
    m_busyLine = new BusyLine(m_ctx.busy, this);
    statusBar()->addPermanentWidget(m_busyLine);
    statusBar()->addPermanentWidget(new StopButton(m_ctx.busy, m_ctx.link, this));
    connect(&m_ctx.worker, &DeviceWorker::busyChanged, this, [this](bool busy) {
        if (!busy)
            m_deviceStatus->clear();
    });

    GuiOperator::Hooks hooks;
    hooks.showNotice = [this](const QString& t) { m_notice->showText(t); };
    hooks.hideNotice = [this] { m_notice->hide(); };
    hooks.progress = [this](int done, int total, const QString& what) {
        m_deviceStatus->setText(total > 0 ? QStringLiteral("%1 %2/%3").arg(what).arg(done).arg(total) : what);
    };
    hooks.report = [this](const QString& title, const QString& text) { m_form2->showText(title, text); };
    m_op = new GuiOperator(this, hooks, this);

    buildTopButtons();

    // The areas, each with its controller; later areas may position themselves against earlier ones.
    const AreaServices services{m_ctx, *m_op, m_scale, *this, *m_notice};
    m_port = new PortController(services, central, m_portButton, *m_form2);
    m_countdown = new DisplayCountdown(this);
    m_addressing = new AddressingController(services, central, m_port->statusPanel());
    m_captions =
        new CaptionController(services, central,
                              {*m_countdown, [port = m_port] { return port->portClosed(); },
                               [addressing = m_addressing] { return addressing->input(); }, *m_form2, m_videoButton});
    // Left of the monitor's buttons, in their style (theirs keep their place at the right end): the plan window.
    auto* planButton = new QToolButton(this);
    planButton->setObjectName("PlanButton");
    planButton->setText(QStringLiteral("播出计划"));
    planButton->setToolTip(QStringLiteral("定时、循环和按 GO 发送的字幕，以及发送历史"));
    planButton->setCursor(Qt::PointingHandCursor);
    m_planRunning = new QLabel(this);
    m_planRunning->setObjectName("PlanRunningLabel");
    m_planRunning->hide();
    statusBar()->addPermanentWidget(m_planRunning);
    statusBar()->addPermanentWidget(planButton);
    connect(planButton, &QToolButton::clicked, this, &MainWindow::openPlanWindow);
    connect(m_captions, &CaptionController::addToPlanRequested, this, [this](const PlanItem& item) {
        planWindow().addItem(item, m_addressing->input());
        openPlanWindow();
    });
    m_monitor = new MonitorController(services, this, statusBar());
    connect(m_monitor, &MonitorController::saveFailed, m_op,
            [op = m_op](const QString& file) { op->saveFailed(file); });

    MaintenancePeers maintenancePeers;
    maintenancePeers.panel = m_addressing->otherFunctions();
    maintenancePeers.lastOperation = m_addressing->otherFunctions()->captionLabel();
    maintenancePeers.addressField = m_addressing->addressField();
    maintenancePeers.port = m_port;
    maintenancePeers.form2 = m_form2;
    maintenancePeers.addressing = [this] { return m_addressing->input(); };
    maintenancePeers.startupRunning = [this] { return !m_startupDone; };
    m_maintenance = new MaintenanceController(services, maintenancePeers, this);

    // The service functions have no place in the fixed window: they get a window of their own, made when first opened.
    auto* serviceKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F12), this);
    serviceKey->setContext(Qt::ApplicationShortcut);
    connect(serviceKey, &QShortcut::activated, this, &MainWindow::openServiceWindow);

    connect(m_addressing, &AddressingController::helpRequested, this, &MainWindow::showHelp);
    connect(m_form2, &Form2::helpTopicPicked, this, &MainWindow::showHelp);
    connect(m_addressing, &AddressingController::reportReady, this, &MainWindow::showReportWindow);
    connect(m_addressing->otherFunctions(), &OtherFunctionsPanel::pointerOverPanel, m_port,
            &PortController::closeLists);
    connect(m_closeCaptionButton, &QPushButton::clicked, this,
            [this] { m_addressing->sendCaptionSwitch(CaptionSwitch::Close); });
    connect(m_openCaptionButton, &QPushButton::clicked, this,
            [this] { m_addressing->sendCaptionSwitch(CaptionSwitch::Restore); });
    connect(m_captions, &CaptionController::statusMessage, this,
            [this](const QString& text) { statusBar()->showMessage(text, 8000); });
    connect(m_captions, &CaptionController::widthWanted, this, [this](int pixels) {
        m_wantedWidth = pixels;
        applyWindowSize();
    });
    connect(m_helpButton, &QPushButton::clicked, this, [this] {
        const HelpTopic topic = HelpTopicFor(m_captions->activePanel(), m_captions->mode(), m_captions->modeCaption());
        showHelp(topic.file, topic.title);
    });
    // Tab follows the layout: top buttons, addressing, address book, send mode, editor, send buttons;
    // a panel made when first opened takes its place in the chain then.
    auto chainTabs = [this] {
        ChainTabOrder(
            QList<QWidget*>{m_portButton, m_closeCaptionButton, m_openCaptionButton, m_videoButton, m_helpButton} +
            m_addressing->tabStops() + m_captions->tabStops() +
            QList<QWidget*>{m_addressing->otherFunctions()->toggleLabel(), statusBar()});
    };
    chainTabs();
    connect(m_captions, &CaptionController::tabStopsChanged, this, chainTabs);

    // Closing Form2 in any role gives the window its input back.
    connect(m_form2, &Form2::closed, this, [this] { setEnabled(true); });

    // A port that does not exist sets the port list to "关闭".
    m_ctx.link.setPortMissingHandler([this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_port->portList()->setCurrentIndex(0);
                m_port->choosePort(0);
            },
            Qt::QueuedConnection);
    });
}

MainWindow::~MainWindow()
{
    m_ctx.link.setPortMissingHandler({});
}

void MainWindow::buildTopButtons()
{
    QWidget* central = centralWidget();
    static const char* const kTopCaptions[4] = {"选择串口", "关闭字幕", "恢复字幕", "视频选择"};
    QPushButton* made[4] = {};
    for (int i = 0; i < 4; ++i) {
        made[i] = new QPushButton(QString::fromUtf8(kTopCaptions[i]), central);
        made[i]->setObjectName(QStringLiteral("Command11_%1").arg(i));
        made[i]->setGeometry(m_scale.rect(120 + i * 1500, 60, 1400, 400));
    }
    m_portButton = made[0];
    m_closeCaptionButton = made[1];
    m_openCaptionButton = made[2];
    m_videoButton = made[3];
    m_ctx.busy.add({m_closeCaptionButton, m_openCaptionButton});
    m_helpButton = new QPushButton(QStringLiteral("帮助"), central);
    m_helpButton->setObjectName("Command4");
    m_helpButton->setGeometry(m_scale.rect(8300, 60, 1000, 400));
}

QComboBox* MainWindow::portList() const
{
    return m_port->portList();
}

QComboBox* MainWindow::baudList() const
{
    return m_port->baudList();
}

bool MainWindow::runDevice(Job job, std::function<void()> done)
{
    return submitDevice(std::move(job), std::move(done), true);
}

bool MainWindow::submitDevice(Job job, std::function<void()> done, bool keepInHistory)
{
    // The program is ending: what a closed box would have started does not.
    if (m_quitting)
        return false;
    SerialLink& link = m_ctx.link;
    Operator& op = *m_op;
    // A stop belongs to the action it was asked for.
    if (!m_ctx.worker.busy())
        link.clearStop();
    History* history = keepInHistory ? m_history.get() : nullptr;
    const bool started = m_ctx.worker.submit(
        [&link, &op, history, job = std::move(job)] {
            StoppableOperator stoppable(op, link);
            if (!history) {
                job(link, stoppable);
                return;
            }
            // Every action of the window ends here: what it put on the line goes into the history.
            RunWithSendHistory(*history, link, stoppable, job);
        },
        [this, done = std::move(done)] {
            if (done)
                done();
            showFolderNotices();
        });
    if (!started)
        m_ctx.busy.refuse();
    return started;
}

void MainWindow::waitDeviceIdle()
{
    m_ctx.worker.waitIdle();
}

void MainWindow::applyWindowSize()
{
    if (!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)))
        setFixedSize(std::max(px(kWindowWidthTw), m_wantedWidth), px(kWindowHeightTw));
}

void MainWindow::restoreLayout()
{
    m_addressing->restoreMode();
    m_captions->updatePanelCaption();
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        applyWindowSize();
        if (m_captions)
            restoreLayout();
    }
}

void MainWindow::startup()
{
    m_startupDone = false;

    // The wait window shows at once; while it is visible the lists send nothing.
    // The rest follows from the event loop, so that the wait window paints first.
    m_form2->showStartup();
    m_port->portList()->setEnabled(false);
    applyWindowSize();
    QTimer::singleShot(0, this, &MainWindow::continueStartup);
}

void MainWindow::continueStartup()
{
    SettingsFolder& folder = m_ctx.folder;
    SerialLink& link = m_ctx.link;
    QComboBox* portList = m_port->portList();
    QComboBox* baudList = m_port->baudList();

    m_captions->setActivePanel(CentrePanel::Send);
    setWindowTitle(QString::fromUtf8(kTitle));
    portList->hide();
    // Its first line is the title, a blank one too; a file without any line gives none.
    if (auto lines = folder.lines(folder.programPath("SoFtwareName.TXT")); lines && !lines->isEmpty())
        setWindowTitle(lines->first());

    m_captions->startupText();
    m_captions->switchSendMode();

    const bool saveDirMade = folder.ensureSaveDir();
    if (!saveDirMade) {
        m_op->message(QStringLiteral("无法创建设置文件夹：") + folder.saveDir(), QStringLiteral("错误"),
                      Operator::Icon::Critical);
    }

    m_addressing->loadAddressBook();

    // The line: COM.TXT, BTL.TXT and portmap.txt, the missing files written with their defaults.
    const LineChoice line = LoadLineChoice(folder);
    // An unwritable folder was reported when the save folder was made.
    // A folder that is there but takes no file (a full disk) is named here.
    if (!CreateMissingLineFiles(folder, line) && saveDirMade)
        m_op->saveFailed(QStringLiteral("COM.TXT / BTL.TXT"));
    ApplyLineChoice(line, link);
    portList->setCurrentIndex(line.portIndex);
    baudList->setCurrentIndex(line.baudIndex);
    m_port->updateStatus();

    if (!SettingsFolder::exists(folder.savePath("KjSelect.txt")) && !folder.writeSaveValue("KjSelect.txt", "0"))
        m_op->saveFailed(QStringLiteral("KjSelect.txt"));

    // xinghao.txt: the product model of the last run, rewritten as it was read.
    if (auto model = RestoreProductModel(folder)) {
        applyProductModel(*model);
        m_productModel = *model;
        if (m_service)
            m_service->showProductModel(*model);
    }

    // The static caption text of the last run (one line); empty without the file.
    m_captions->setStaticCaptionText(folder.firstLine(folder.savePath("JZNR.txt")).value_or(QString()));

    show();
    m_form2->hide();
    // Showing the window lays it out: the saved addressing mode comes back with it.
    restoreLayout();
    m_captions->switchSendMode();
    m_captions->restoreMode();
    show();
    m_form2->hide();
    portList->setEnabled(true);
    m_startupDone = true;

    // The final port test reports a missing or busy port once.
    // It sends nothing: the history does not keep it.
    if (portList->currentIndex() >= 1) {
        submitDevice(
            [](SerialLink& l, Operator& op) {
                if (l.openPort(op))
                    l.closePort();
            },
            {}, false);
    }
    emit startupFinished();
    showFolderNotices();
}

void MainWindow::showFolderNotices()
{
    // Files too large to be what they claim are ignored while reading; say so once.
    const QStringList notices = m_ctx.folder.takeNotices();
    if (!notices.isEmpty())
        m_op->message(notices.join(QStringLiteral("\r\n")), QStringLiteral("警告！"), Operator::Icon::Warning);
}

PlanWindow& MainWindow::planWindow()
{
    if (!m_plan) {
        const AreaServices services{m_ctx, *m_op, m_scale, *this, *m_notice};
        m_plan = new PlanWindow(services, this);
        // A plan runs on with its window closed: the status bar says so.
        connect(m_plan, &PlanWindow::runningChanged, this, [this](bool running, const QString& name) {
            m_planRunning->setText(QStringLiteral("计划运行中：%1").arg(name));
            m_planRunning->setVisible(running);
        });
        m_plan->setDefaultLine([this] {
            PlanLine line;
            line.name = QStringLiteral("本机串口");
            line.port = m_ctx.link.portText();
            line.baud = m_ctx.link.baudRate();
            return line;
        });
    }
    return *m_plan;
}

void MainWindow::openPlanWindow()
{
    PlanWindow& plan = planWindow();
    plan.show();
    plan.raise();
    plan.activateWindow();
}

ServiceWindow& MainWindow::service()
{
    if (!m_service) {
        const AreaServices services{m_ctx, *m_op, m_scale, *this, *m_notice};
        m_service = new ServiceWindow(services, this);
        m_service->setWindowFlag(Qt::Window);
        m_service->hide();
        CloseOnEscape(m_service);
        m_service->setAddressSource([this] { return m_addressing->addressField()->text(); });
        if (m_productModel)
            m_service->showProductModel(*m_productModel);
        connect(m_service, &ServiceWindow::productModelChosen, this, [this](int model) {
            m_productModel = model;
            applyProductModel(model);
        });
        connect(m_service, &ServiceWindow::captionDataRead, this, [this](const QString& text) {
            m_form2->showSizedText(Form2Role::CaptionData, CaptionDataTitle(), text, QSize(px(8600), px(8700)),
                                   QSize(px(8000), px(8600)));
        });
    }
    return *m_service;
}

void MainWindow::openServiceWindow()
{
    // After the shutdown the window is gone for good: a font download stopped with it.
    if (m_shutdownDone || m_closePending)
        return;
    ServiceWindow& window = service();
    window.show();
    window.raise();
    window.activateWindow();
}

void MainWindow::applyProductModel(int model)
{
    m_addressing->book()->descriptionLabel()->setEnabled(ProductModelEnablesControls(model));
    m_captions->applyProductModel(model);
}

void MainWindow::shutdown()
{
    if (m_shutdownDone)
        return;
    m_shutdownDone = true;
    // A font download still running stops after its current block.
    delete m_service;
    m_service = nullptr;
    m_ctx.worker.waitIdle();
    m_captions->shutdown();
    m_form2->close();
}

void MainWindow::saveSession()
{
    // Before the startup has read the files, the widgets hold defaults that would overwrite them.
    if (m_startupDone && !m_shutdownDone)
        m_captions->shutdown();
}

void MainWindow::quit()
{
    m_quitting = true;
    if (m_ctx.worker.busy())
        m_ctx.link.requestStop();
    // The boxes' loops return first; the close comes from the loop that is left.
    m_op->abandon();
    if (m_startupDone) {
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    } else {
        // Closed before the startup has read the files, the window would save its defaults over them.
        connect(this, &MainWindow::startupFinished, this, &QWidget::close, Qt::QueuedConnection);
    }
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Asked once, before anything closes: a running plan and a plan's unsaved edits.
    // A quit signal (logout, shutdown) asks nobody: the plan stops, as the signal says.
    if (m_plan && !m_shutdownDone && !m_closePending) {
        if (m_quitting) {
            m_plan->stopPlan();
        } else if (!m_plan->mayClose()) {
            event->ignore();
            return;
        }
    }
    // The window never waits for the device thread: the close comes back when the action has ended.
    if (m_ctx.worker.busy() && !m_shutdownDone) {
        event->ignore();
        if (!m_closePending) {
            m_closePending = true;
            m_busyLine->showClosePending();
            // The running action ends at its next wait; the window goes then.
            m_ctx.link.requestStop();
            // A font download stops after its current block, as it would at shutdown.
            delete m_service;
            m_service = nullptr;
            connect(&m_ctx.busy, &BusyGate::busyChanged, this, [this](bool busy) {
                if (!busy)
                    QTimer::singleShot(0, this, &QWidget::close);
            });
        }
        return;
    }
    shutdown();
    QMainWindow::closeEvent(event);
}

void MainWindow::showHelp(const QString& file, const QString& title)
{
    m_form2->showSizedText(Form2Role::Help, QStringLiteral("使用帮助---") + title,
                           ReadHelpFile(HelpFilePath(m_ctx.folder, file)), QSize(px(8600), px(9300)),
                           QSize(px(8300), px(8600)));
    m_form2->raise();
    m_form2->activateWindow();
}

void MainWindow::showReportWindow(const QString& text)
{
    // The operator has asked to close: the window goes as soon as the action that made the report has ended.
    if (m_closePending)
        return;
    // Placed beside the window like every report, wholly on the screen.
    m_form2->showSizedText(Form2Role::Report, QString(), text, QSize(px(5300), px(5200)), QSize(px(5000), px(4500)));
    // Three beeps 50 ms apart announce the report.
    m_op->beep();
    QTimer::singleShot(50, m_op, [op = m_op] { op->beep(); });
    QTimer::singleShot(100, m_op, [op = m_op] { op->beep(); });
    setEnabled(false);
    // Form2 is a child window: it keeps its input while the main window has none.
    m_form2->setEnabled(true);
}
