#include "app/port/portcontroller.h"

#include <memory>

#include <QAction>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "app/port/portdevicesdialog.h"
#include "app/common/appcontext.h"
#include "app/common/devicerunner.h"
#include "app/common/form2.h"
#include "app/common/twipsscale.h"
#include "link/baudrates.h"
#include "link/portlist.h"
#include "link/portnames.h"
#include "link/seriallink.h"
#include "settings/settingkeys.h"

PortController::PortController(const AreaServices& services, QWidget* parent, QPushButton* portButton,
                               const Form2& reportWindow)
    : QObject(parent)
    , m_s(services)
    , m_reportWindow(reportWindow)
    , m_portButton(portButton)
{
    const TwipsScale& scale = m_s.scale;
    // The list shows where each COM name leads; COM.TXT and the messages keep the bare name.
    m_portList = new QComboBox(parent);
    m_portList->setObjectName("Combo1");
    m_portList->setToolTip(QStringLiteral("选择或关闭串口"));
    m_portList->addItem(QStringLiteral("关闭"));
    for (int n = 1; n <= 12; ++n)
        m_portList->addItem(comName(n));
    showPortNames();
    m_portList->setGeometry(scale.rect(120, 520, 1400, 300));
    m_portList->hide();
    connect(m_portList, qOverload<int>(&QComboBox::activated), this, &PortController::choosePort);

    m_baudList = new QComboBox(parent);
    m_baudList->setObjectName("Combo2");
    for (int rate : baudrates::kRates)
        m_baudList->addItem(QString::number(rate));
    connect(m_baudList, qOverload<int>(&QComboBox::activated), this, &PortController::ratePicked);

    m_statusPanel = new QFrame(parent);
    m_statusPanel->setObjectName("Frame9");
    m_statusPanel->setFrameShape(QFrame::StyledPanel);
    m_statusPanel->setGeometry(scale.rect(7300, 5600, 2100, 1000));
    m_statusLabel = new QLabel(m_statusPanel);
    m_statusLabel->setObjectName("Label25");
    m_statusLabel->setGeometry(scale.rect(60, 60, 2000, 880));
    // The label shows the rate. A pick in this list moves every machine on the line, so it only opens
    // through the other-functions entry and its two questions; the list itself stays hidden.
    m_baudList->setParent(m_statusPanel);
    m_baudList->setGeometry(scale.rect(900, 640, 1100, 300));
    m_baudList->hide();

    // A port choice tests the port; a baud choice tells every machine its new rate.
    m_s.ctx.busy.add({m_portButton, m_portList, m_baudList});

    // The serial devices of the system and the mapping of a COM name, from the
    // port button's or the status panel's context menu.
    auto* devices = new QAction(QStringLiteral("串口设备…"), this);
    devices->setObjectName("PortDevicesAction");
    connect(devices, &QAction::triggered, this, &PortController::openDevices);
    for (QWidget* w : {static_cast<QWidget*>(m_portButton), static_cast<QWidget*>(m_statusPanel)}) {
        w->addAction(devices);
        w->setContextMenuPolicy(Qt::ActionsContextMenu);
    }

    connect(m_portButton, &QPushButton::clicked, this, [this] {
        // Only the drop-down shows, under the button; the list itself stays hidden.
        showPortNames(); // portmap.txt may have changed since
        m_portList->setEnabled(true);
        m_portList->setGeometry(m_portButton->x(), m_portButton->y() + m_s.scale.px(160), m_portButton->width(),
                                m_portList->height());
        m_portList->showPopup();
    });
}

QString PortController::comName(int number)
{
    return QStringLiteral("COM%1").arg(number);
}

void PortController::showPortNames()
{
    for (const portlist::Mapping& m : portlist::Mappings(m_s.ctx.folder))
        m_portList->setItemText(m.number, portlist::EntryText(m));
    // The drop-down is as wide as the button; its entries may need more.
    m_portList->view()->setMinimumWidth(m_portList->view()->sizeHintForColumn(0) + m_s.scale.px(300));
}

void PortController::openDevices()
{
    if (!m_devices) {
        m_devices = new PortDevicesDialog(m_s, m_portButton->window());
        connect(m_devices, &PortDevicesDialog::mappingWritten, this, [this](int number) {
            showPortNames();
            // The port in use now leads elsewhere: the link follows at once.
            if (number == m_portList->currentIndex()) {
                m_s.ctx.link.setAddress(portnames::addressFor(number, m_s.ctx.folder));
                updateStatus();
            }
        });
    }
    m_devices->showFor(m_portList->currentIndex());
    m_devices->show();
    m_devices->raise();
    m_devices->activateWindow();
}

bool PortController::portClosed() const
{
    return m_portList->currentIndex() <= 0;
}

void PortController::updateStatus()
{
    // A port mapped to a serial device server shows where it really goes.
    const int index = m_portList->currentIndex();
    const QString port =
        portnames::statusName(index, index > 0 ? comName(index) : m_portList->currentText(), m_s.ctx.folder);
    m_statusLabel->setText(QStringLiteral("  串 口：") + port + "\r\n\r\n" + QStringLiteral("  波特率：") +
                           m_baudList->currentText() + "BPS");
}

void PortController::choosePort(int index)
{
    const SettingsFolder& folder = m_s.ctx.folder;
    Operator& op = m_s.op;
    if (index <= 0) {
        // "关闭": only the label and COM.TXT change; the link keeps its port number.
        updateStatus();
        if (!settingkeys::Write(folder, settingkeys::kPort, settingkeys::kPort.lo))
            op.message(settingkeys::kPort.saveFailedText(), QStringLiteral("错误"), Operator::Icon::Critical);
        return;
    }
    SerialLink& link = m_s.ctx.link;
    link.setPortNumber(index);
    link.setAddress(portnames::addressFor(index, folder));
    link.setPortText(comName(index));

    auto finish = [this, index] {
        const SettingsFolder& f = m_s.ctx.folder;
        if (!f.ensureSaveDir() || !settingkeys::Write(f, settingkeys::kPort, index)) {
            m_s.op.message(settingkeys::kPort.saveFailedText(), QStringLiteral("错误"), Operator::Icon::Critical);
            return;
        }
        updateStatus();
        m_portList->hide();
    };
    if (m_reportWindow.isVisible()) {
        finish();
        return;
    }
    auto result = std::make_shared<int>(0);
    const bool started =
        m_s.device.runDevice([result](SerialLink& l, Operator& deviceOp) { *result = l.testPort(deviceOp); },
                             [result, finish] {
                                 if (*result == 0)
                                     finish();
                             });
    if (!started)
        updateStatus();
}

void PortController::showRate(int index)
{
    const QSignalBlocker quiet(m_baudList);
    m_baudList->setCurrentIndex(index);
    updateStatus();
}

void PortController::closeLists()
{
    m_portList->hide();
    m_portList->hidePopup();
    m_baudList->hidePopup();
}
