/*
 * Lets the operator see this system's serial devices and bind one of the names COM1..COM12 to a
 * device path in portmap.txt. showFor fills the device tree and selects the COM name. Picking a
 * row copies its path into the path field, and each change of path or COM name reruns showProblem,
 * which probes the path to say why opening it may fail. write stores the mapping through
 * portnames, rereads the "现在连到" label and emits mappingWritten so the port controller can follow.
 * The write button sits behind the busy gate, and write checks busy again itself.
 */
#include "app/port/portdevicesdialog.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/common/appcontext.h"
#include "app/common/twipsscale.h"
#include "link/line.h"
#include "link/porterrors.h"
#include "link/portlist.h"
#include "link/portnames.h"
#include "operator/operator.h"
#include "settings/settingsfolder.h"

namespace {

// Builds the bare name from its number, e.g. 3 gives "COM3"; the combo's index is always the
// number minus one.
QString comName(int number)
{
    return QStringLiteral("COM%1").arg(number);
}

} // namespace

PortDevicesDialog::PortDevicesDialog(const AreaServices& services, QWidget* parent)
    : QDialog(parent)
    , m_s(services)
{
    setObjectName("PortDevices");
    setWindowTitle(QStringLiteral("串口设备"));

    m_com = new QComboBox(this);
    m_com->setObjectName("PortDevicesCom");
    // Index i holds COM(i+1): index 0 is COM1, and every lookup below adds one to get the number
    // back.
    for (int n = 1; n <= 12; ++n)
        m_com->addItem(comName(n));
    m_current = new QLabel(this);
    m_current->setObjectName("PortDevicesCurrent");

    m_devices = new QTreeWidget(this);
    m_devices->setObjectName("PortDevicesList");
    m_devices->setRootIsDecorated(false);
    m_devices->setHeaderLabels({QStringLiteral("设备"), QStringLiteral("说明"), QStringLiteral("USB 厂商:产品")});
    m_devices->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    m_path = new QLineEdit(this);
    m_path->setObjectName("PortDevicesPath");
    m_path->setPlaceholderText(QStringLiteral("从上面选一个设备，或写出设备路径，例如 /dev/ttyUSB0"));
    m_problem = new QLabel(this);
    m_problem->setObjectName("PortDevicesProblem");
    m_problem->setWordWrap(true);
    m_problem->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* refresh = new QPushButton(QStringLiteral("刷新"), this);
    refresh->setObjectName("PortDevicesRefresh");
    m_write = new QPushButton(QStringLiteral("写入"), this);
    m_write->setObjectName("PortDevicesWrite");
    m_write->setToolTip(QStringLiteral("把这个设备写入 portmap.txt，作为所选串口名称"));
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName("PortDevicesClose");

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("串口名称："), m_com);
    form->addRow(QStringLiteral("现在连到："), m_current);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(refresh);
    buttons->addStretch(1);
    buttons->addWidget(m_write);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("本机的串口设备："), this));
    layout->addWidget(m_devices, 1);
    auto* pathRow = new QFormLayout;
    pathRow->addRow(QStringLiteral("设备："), m_path);
    layout->addLayout(pathRow);
    layout->addWidget(m_problem);
    layout->addLayout(buttons);
    resize(m_s.scale.px(7200), m_s.scale.px(4800));

    // This runs only when the index really changes, so showFor also sets the label and the problem
    // itself.
    connect(m_com, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
        m_current->setText(portnames::deviceFor(m_com->currentIndex() + 1, m_s.ctx.folder));
        showProblem();
    });
    connect(m_devices, &QTreeWidget::currentItemChanged, this, &PortDevicesDialog::pickDevice);
    connect(m_path, &QLineEdit::textChanged, this, &PortDevicesDialog::showProblem);
    connect(refresh, &QPushButton::clicked, this, &PortDevicesDialog::listDevices);
    connect(m_write, &QPushButton::clicked, this, &PortDevicesDialog::write);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    // Writing moves the port the link uses: not while a device action runs.
    m_s.ctx.busy.add({m_write});
}

void PortDevicesDialog::showFor(int portNumber)
{
    listDevices();
    // Numbers outside 1..12, the port list's "关闭" (0) among them, fall back to COM1: 5 selects
    // index 4, while 0 and 13 select index 0.
    m_com->setCurrentIndex(portNumber >= 1 && portNumber <= 12 ? portNumber - 1 : 0);
    m_current->setText(portnames::deviceFor(m_com->currentIndex() + 1, m_s.ctx.folder));
    showProblem();
}

void PortDevicesDialog::listDevices()
{
    // Cleared first, so that "刷新" replaces the rows rather than adding them a second time.
    m_devices->clear();
    const QList<portlist::Device> devices = portlist::Devices();
    for (const portlist::Device& d : devices) {
        // The manufacturer is appended in full-width brackets only when it adds something: an
        // empty one, or one the description already contains, leaves the description alone.
        const QString description = d.manufacturer.isEmpty() || d.description.contains(d.manufacturer)
                                        ? d.description
                                        : d.description + "（" + d.manufacturer + "）";
        auto* item = new QTreeWidgetItem(m_devices, {d.path, description, d.usbIds()});
        item->setToolTip(0, d.serialNumber.isEmpty() ? d.path : d.path + QStringLiteral("，序列号 ") + d.serialNumber);
    }
    // The placeholder row has no flags, so it cannot be selected, and pickDevice's flag check
    // keeps its text out of the path field.
    if (devices.isEmpty()) {
        auto* none = new QTreeWidgetItem(m_devices, {QStringLiteral("本机没有串口设备")});
        none->setFlags(Qt::NoItemFlags);
    }
}

void PortDevicesDialog::pickDevice()
{
    // A cleared tree gives a null current item, and the placeholder is not selectable: neither
    // touches the path field.
    if (const QTreeWidgetItem* item = m_devices->currentItem(); item && (item->flags() & Qt::ItemIsSelectable))
        m_path->setText(item->text(0));
}

void PortDevicesDialog::showProblem()
{
    // Surrounding spaces of a typed path are dropped here and in write alike, so the probe and the
    // mapping see the same path.
    const QString device = m_path->text().trimmed();
    QString problem;
    // Only a path that parses as a local address is probed; an empty field or any other address
    // leaves the problem line empty.
    if (!device.isEmpty() && LineAddress::parse(device).isLocal()) {
        // The line is made only to read its open cause. NoPermission gives the failed-open text,
        // any other known cause "不是串口设备", and Unknown falls through to the existence check, which
        // says nothing for a path that exists.
        const porterrors::OpenCause cause = makeLocalLine(device)->openCause();
        if (cause.kind == porterrors::OpenCause::Kind::NoPermission) {
            // The text a failed open shows, so the operator meets one advice for one fault.
            problem =
                porterrors::openFailureText(porterrors::kPortBusy, comName(m_com->currentIndex() + 1), device, cause);
            // The open-failure text uses CRLF line ends; the label gets plain newlines.
            problem.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        } else if (cause.kind != porterrors::OpenCause::Kind::Unknown) {
            problem = device + QStringLiteral(" 不是串口设备");
        } else if (!QFileInfo::exists(device)) {
            problem = device + QStringLiteral(" 不存在");
        }
    }
    m_problem->setText(problem);
}

void PortDevicesDialog::write()
{
    const QString device = m_path->text().trimmed();
    // An empty path writes nothing; the busy check also covers a call that does not come through
    // the disabled button.
    if (device.isEmpty() || m_s.ctx.busy.busy())
        return;
    const int number = m_com->currentIndex() + 1;
    const SettingsFolder& folder = m_s.ctx.folder;
    // A save folder that cannot be made or a failed write is reported under the map file's name;
    // the label stays as it was and no signal goes out.
    if (!folder.ensureSaveDir() || !portnames::setMapping(folder, number, device)) {
        m_s.op.saveFailed(QString::fromLatin1(portnames::kMapFile));
        return;
    }
    // Reread through portnames, so the label shows what the COM name now resolves to rather than
    // the typed text.
    m_current->setText(portnames::deviceFor(number, folder));
    showProblem();
    // Emitted after the label is updated; the port controller reloads its names and moves the link
    // when this number is the port in use.
    emit mappingWritten(number);
}
