/*
 * Turns clicks on the other-functions entries into one of three kinds of action: opening a Form2
 * role, popping up the baud or power-on menu, or starting a job through the device runner. Each
 * device job is built from inputs read from widgets at the moment of the click. The job stores its
 * outcome in a shared_ptr, and the optional second lambda given to runDevice reads that outcome
 * and updates the port area, the address field or Form2. The hidden power-on list and the two
 * menus are created here and join the same busy set as the entries.
 */
#include "app/maintenance/maintenancecontroller.h"

#include <memory>

#include <QEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>

#include "app/common/appcontext.h"
#include "app/common/devicerunner.h"
#include "app/common/twipsscale.h"
#include "app/maintenance/otherfunctionspanel.h"
#include "app/port/portcontroller.h"
#include "link/baudrates.h"
#include "maintenance/deviceparams.h"
#include "maintenance/devicewrites.h"
#include "maintenance/othercommands.h"
#include "maintenance/statusreport.h"
#include "operator/operator.h"

namespace {

using othercommands::EntryAction;

// Index of the group that positions the power-on list. Five times this value is that group's first
// entry, entry 5, whose parent is the group's frame.
constexpr int kSecondGroup = 1;
const QString kStatusTitle = QStringLiteral("字幕信息");

} // namespace

// Takes copies of the services and peers. m_ctx and m_op are references into them.
MaintenanceController::MaintenanceController(const AreaServices& services, MaintenancePeers peers, QObject* parent)
    : QObject(parent)
    , m_s(services)
    , m_ctx(services.ctx)
    , m_op(services.op)
    , m_w(std::move(peers))
{
    // The hidden list and both menus are children of the panel's parent widget. That widget's
    // coordinates are the ones openPowerOnMenu maps into.
    QWidget* area = m_w.panel->parentWidget();
    // The list itself stays hidden; only its drop-down is ever seen.
    m_powerOnList = new QComboBox(area);
    m_powerOnList->setObjectName("Combo20");
    for (int i = 0; i < othercommands::kPowerOnEntries; ++i)
        m_powerOnList->addItem(othercommands::PowerOnEntryText(i));
    // The hidden list starts on the startup entry. Later picks from the menu overwrite the
    // selection.
    m_powerOnList->setCurrentIndex(othercommands::kPowerOnStartupEntry);
    // The list stays disabled until openPowerOnMenu enables it, and powerOnChosen refuses to act
    // while it is disabled.
    m_powerOnList->setEnabled(false);
    m_powerOnList->hide();
    // QComboBox::activated fires only on a user pick, not on setCurrentIndex. Programmatic
    // selection therefore sends nothing.
    connect(m_powerOnList, qOverload<int>(&QComboBox::activated), this, &MaintenanceController::powerOnChosen);

    m_powerOnMenu = new QMenu(area);
    m_powerOnMenu->setObjectName("Combo20List");
    for (int i = 0; i < othercommands::kPowerOnEntries; ++i) {
        QAction* a = m_powerOnMenu->addAction(othercommands::PowerOnEntryText(i));
        // A menu pick first mirrors its index into the hidden list, then runs the same handler as
        // a direct list pick.
        connect(a, &QAction::triggered, this, [this, i] {
            m_powerOnList->setCurrentIndex(i);
            powerOnChosen(i);
        });
    }
    m_baudMenu = new QMenu(area);
    m_baudMenu->setObjectName("Combo2List");
    for (int i = 0; i < baudrates::kCount; ++i) {
        // The action's position equals the baud table index, and that index is what baudChosen
        // receives.
        QAction* a = m_baudMenu->addAction(QString::number(baudrates::rate(i)));
        connect(a, &QAction::triggered, this, [this, i] { baudChosen(i); });
    }

    connect(m_w.panel, &OtherFunctionsPanel::entryClicked, this, &MaintenanceController::entryClicked);
    // Picks from the port area's own rate list go through the same rate-change path as this menu.
    connect(m_w.port, &PortController::ratePicked, this, &MaintenanceController::baudChosen);
    connect(m_w.form2, &Form2::writeAddressPressed, this, &MaintenanceController::writeAddress);
    connect(m_w.form2, &Form2::factoryResetPressed, this, &MaintenanceController::factoryReset);
    // Every entry reaches the machines or opens a choice that does.
    for (int i = 0; i < othercommands::kEntries; ++i)
        m_ctx.busy.add({m_w.panel->entry(i)});
    // The hidden list and both menus are added to the same busy set as the entries.
    m_ctx.busy.add({m_powerOnList, m_powerOnMenu, m_baudMenu});
}

void MaintenanceController::entryClicked(int entry)
{
    // Only 0..kEntries-1 are handled here. The help entry never arrives, because the panel emits
    // helpRequested for it instead.
    if (entry < 0 || entry >= othercommands::kEntries)
        return;
    // Written before the action, even when the action is then cancelled.
    m_w.lastOperation->setText(othercommands::LastOperationText(entry));
    m_w.lastOperation->setToolTip(m_w.lastOperation->text());
    // ActionOf classifies the entry. Any entry without a special action falls to sendEntry, which
    // only sends.
    switch (othercommands::ActionOf(entry)) {
    case EntryAction::WriteAddress: m_w.form2->openWriteAddress(); break;
    case EntryAction::ChangeBaud:
        // If the operator declines, no menu opens, but the last-operation text has already
        // changed.
        if (ConfirmBaudChange(m_op))
            openBaudMenu(entry);
        break;
    case EntryAction::StaticCaption: readStaticCaption(); break;
    case EntryAction::ReadParameters: readParameters(); break;
    case EntryAction::FactoryReset: m_w.form2->openFactoryReset(); break;
    case EntryAction::PowerOnItems: openPowerOnMenu(entry); break;
    case EntryAction::Status: readStatus(); break;
    default: sendEntry(entry); break;
    }
}

void MaintenanceController::sendEntry(int entry)
{
    // The addressing snapshot is taken now, so the job never reads widgets later.
    const AddressingInput input = m_w.addressing();
    m_s.device.runDevice([input, entry](SerialLink& link, Operator& op) { RunSendingEntry(link, op, input, entry); },
                         {});
}

void MaintenanceController::openBaudMenu(int entry)
{
    QLabel* label = m_w.panel->entry(entry);
    m_w.port->closeLists();
    // The menu opens 150 twips right of the entry and 70 twips above its top-left corner. At 15
    // twips per pixel and step 1 that is (10, -5). At step 2 it is (10, -4), because 70/15 = 4.67
    // pixels is snapped to 2×2. The port lists are closed first so only one drop-down is open at a
    // time.
    m_baudMenu->popup(label->mapToGlobal(QPoint(m_s.scale.px(150), -m_s.scale.px(70))));
}

void MaintenanceController::openPowerOnMenu(int entry)
{
    QLabel* label = m_w.panel->entry(entry);
    // The parent of entry 5 is the second group's frame. Its left edge fixes the list's x
    // position.
    QWidget* secondGroup = m_w.panel->entry(kSecondGroup * 5)->parentWidget();
    // Enabling the list here is what lets a later pick pass the guard in powerOnChosen.
    m_powerOnList->setEnabled(true);
    // Both points are mapped into the list's parent coordinates. The y position is 50 twips above
    // the clicked entry, and the x position is 150 twips into the second group.
    const QPoint top = label->mapTo(m_powerOnList->parentWidget(), QPoint(0, -m_s.scale.px(50)));
    const QPoint left = secondGroup->mapTo(m_powerOnList->parentWidget(), QPoint(m_s.scale.px(150), 0));
    m_powerOnList->move(left.x(), top.y());
    // The list drops down below the entry, never over it: its entries are always in the same place.
    m_powerOnMenu->popup(
        QPoint(m_powerOnList->mapToGlobal(QPoint(0, 0)).x(), label->mapToGlobal(label->rect().bottomLeft()).y() + 1));
}

void MaintenanceController::powerOnChosen(int index)
{
    // Form2 in any role (the startup window too) keeps the list quiet.
    if (!m_powerOnList->isEnabled() || m_w.startupRunning() || m_w.form2->isVisible() || m_w.port->portClosed() ||
        !othercommands::PowerOnChoice(index))
        return;
    // The addressing snapshot is taken before the job is queued.
    const AddressingInput input = m_w.addressing();
    m_s.device.runDevice([input, index](SerialLink& link, Operator& op) { SendPowerOnItems(link, op, input, index); },
                         {});
}

void MaintenanceController::baudChosen(int index)
{
    // The picked rate is shown at once, even when the pick is then refused. The undo lambda puts
    // the display back.
    m_w.port->showRate(index);
    if (m_w.startupRunning() || index < 0 || index >= baudrates::kCount)
        return;
    // before is the table index of the line's current rate. When it is negative, undo leaves the
    // display unchanged.
    const int before = baudrates::indexOf(m_ctx.link.baudRate());
    // changed is shared because both the job and the finish lambda use it after this method
    // returns.
    auto changed = std::make_shared<bool>(false);
    auto undo = [this, before] {
        // The machines did not move: list and label go back to the line's rate.
        if (before >= 0)
            m_w.port->showRate(before);
    };
    // While Form2 shows in any role the list sends nothing.
    if (m_w.form2->isVisible()) {
        // With Form2 visible, the display is reverted and no job is started.
        undo();
        return;
    }
    // runDevice returns false when it refuses to start the job. In that case the display is
    // reverted immediately.
    const bool started = m_s.device.runDevice(
        [changed, index, &folder = m_ctx.folder](SerialLink& link, Operator& op) {
            *changed = ChangeBaudRate(link, op, folder, index);
        },
        [changed, undo] {
            // The finish lambda reverts the display only when ChangeBaudRate reported no change.
            if (!*changed)
                undo();
        });
    if (!started)
        undo();
}

void MaintenanceController::readParameters()
{
    // The port-list state and the window title are read now, on this thread, before the job
    // starts.
    ParametersProbe in;
    in.portListClosed = m_w.port->portClosed();
    in.appTitle = m_w.panel->window()->windowTitle();
    // The probe's callbacks run inside the device job. Each one posts its widget change to the
    // controller through invokeMethod, then checks the QPointer there, so a controller destroyed
    // meanwhile is skipped.
    QPointer<MaintenanceController> self(this);
    in.rateTaken = [self](int index) {
        QMetaObject::invokeMethod(self, [self, index] {
            if (self)
                self->m_w.port->showRate(index);
        });
    };
    in.addressRead = [self](int address) {
        QMetaObject::invokeMethod(self, [self, address] {
            if (self)
                self->m_w.addressField->setText(QString::number(address));
        });
    };
    // Found or not, Form2 gives way before the final message.
    in.outcomeReady = [self] {
        QMetaObject::invokeMethod(self, [self] {
            if (self && self->m_w.form2->isVisible())
                self->m_w.form2->hide();
        });
    };
    m_s.device.runDevice(
        [in, &folder = m_ctx.folder](SerialLink& link, Operator& op) { ReadDeviceParameters(link, op, folder, in); },
        {});
}

// All four sizes are in twips and converted with px. For example, 8600 twips at 15 twips per pixel
// is 573.3, which rounds to 573 at step 1.
void MaintenanceController::showReport(Form2Role role, const QString& title, const QString& text, int formW, int formH,
                                       int boxW, int boxH)
{
    // The form's layout would stretch a merely resized text box to its own size.
    m_w.form2->showSizedText(role, title, text, QSize(m_s.scale.px(formW), m_s.scale.px(formH)),
                             QSize(m_s.scale.px(boxW), m_s.scale.px(boxH)));
}

void MaintenanceController::readStatus()
{
    const QString addressText = m_w.addressField->text();
    // An empty optional after the job means no status was read.
    auto read = std::make_shared<std::optional<StatusRead>>();
    m_s.device.runDevice(
        [read, addressText](SerialLink& link, Operator& op) { *read = ReadDeviceStatus(link, op, addressText); },
        [this, read] {
            // A successful read shows the report in the CaptionData role. A failed read hides a
            // CaptionData form left over from an earlier read.
            if (*read) {
                showReport(Form2Role::CaptionData, kStatusTitle, (*read)->report, 8600, 9500, 8300, 8600);
            } else if (m_w.form2->isVisible() && m_w.form2->role() == Form2Role::CaptionData) {
                // An earlier report must not pass for this machine's.
                m_w.form2->hide();
            }
        });
}

void MaintenanceController::readStaticCaption()
{
    // The address is checked on this side, with the window's operator. An empty result means the
    // operator was already told, and no job starts.
    const auto address = ReadBackAddress(m_op, m_w.addressField->text());
    if (!address)
        return;
    auto read = std::make_shared<StaticCaptionRead>();
    // The address is copied as a byte, so the job does not depend on the text box.
    const quint8 a = *address;
    m_s.device.runDevice([read, a](SerialLink& link, Operator& op) { *read = Get_JzZm(link, op, a); },
                         [this, read] {
                             showReport(Form2Role::Report, QStringLiteral("获得指定地址的静止字幕信息"), read->result,
                                        5600, 4000, 5600, 3600);
                         });
}

void MaintenanceController::writeAddress(const QString& box)
{
    // The QPointers let the finish lambda skip Form2 or the field if either has been destroyed by
    // the time it runs.
    auto written = std::make_shared<std::optional<quint8>>();
    QPointer<Form2> form2 = m_w.form2;
    QPointer<QLineEdit> addressField = m_w.addressField;
    const bool started = m_s.device.runDevice(
        [written, box](SerialLink& link, Operator& op) { *written = WriteDeviceAddress(link, op, box); },
        [written, form2, addressField] {
            // Text1 names the machine's new address only when it was sent.
            if (*written && addressField)
                addressField->setText(QString::number(**written));
            // Form2 closes whether or not the address was written.
            if (form2)
                form2->close();
        });
    // If the runner refuses the job, Form2 closes immediately, just as it would after a finished
    // job.
    if (!started)
        m_w.form2->close();
}

void MaintenanceController::factoryReset(const FactoryResetInput& in)
{
    // The reset's outcome is shared with the finish lambda, which reads its rate index and whether
    // the dialog should close.
    auto result = std::make_shared<FactoryResetResult>();
    m_s.device.runDevice([result, in, &folder = m_ctx.folder](
                             SerialLink& link, Operator& op) { *result = FactoryReset(link, op, folder, in); },
                         [this, result] {
                             // Only a reset that reports a rate index moves the port area's rate
                             // display.
                             if (result->rateIndex)
                                 m_w.port->showRate(*result->rateIndex);
                             if (result->closesDialog())
                                 m_w.form2->close();
                         });
}
