/*
 * Builds the addressing row with its three mode buttons and address field, places the address book
 * panel and the other-functions panel, and forwards their help and scan requests. The checked
 * mode, the address field text and the book's checked codes make up the AddressingInput, which
 * ResolveTarget turns into a target. Each mode chosen through selectMode is written to the
 * settings folder, and restoreMode reads it back. Device work, the caption switch and the bus
 * scan, runs through m_s.device.runDevice; the scan passes its result to the completion through a
 * shared pointer.
 */
#include "app/addressing/addressingcontroller.h"

#include <memory>

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "addressbook/devicescan.h"
#include "app/addressing/addressbookpanel.h"
#include "app/common/appcontext.h"
#include "app/common/devicerunner.h"
#include "app/maintenance/otherfunctionspanel.h"
#include "app/common/twipsscale.h"
#include "link/timing.h"
#include "settings/settingkeys.h"

namespace {
} // namespace

AddressingController::AddressingController(const AreaServices& services, QWidget* parent, QWidget* portStatusPanel)
    : QObject(parent)
    , m_s(services)
{
    const TwipsScale& scale = m_s.scale;
    m_panel = new QFrame(parent);
    m_panel->setObjectName("AddressingPanel");
    m_panel->setFrameShape(QFrame::StyledPanel);
    m_panel->setGeometry(scale.rect(120, 520, 5700, 400));
    // Index i of these arrays matches AddressingMode, which the clicked lambda relies on when it
    // casts i.
    static const char16_t* const kModes[3] = {u"按广播", u"按指定地址", u"按地址队列"};
    static const int kModeX[3] = {120, 1300, 3750};
    static const int kModeWidth[3] = {1100, 1500, 1600};
    for (int i = 0; i < 3; ++i) {
        m_modeButtons[i] = new QRadioButton(QString::fromUtf16(kModes[i]), m_panel);
        m_modeButtons[i]->setObjectName(QStringLiteral("Option2_%1").arg(i));
        m_modeButtons[i]->setGeometry(scale.rect(kModeX[i], 40, kModeWidth[i], 320));
        connect(m_modeButtons[i], &QRadioButton::clicked, this,
                [this, i] { selectMode(static_cast<AddressingMode>(i)); });
    }
    // Checked directly rather than through selectMode, so building the panel writes no setting.
    m_modeButtons[0]->setChecked(true);
    m_addressField = new QLineEdit(QStringLiteral("0"), m_panel);
    m_addressField->setObjectName("Text1");
    m_addressField->setAlignment(Qt::AlignCenter);
    m_addressField->setGeometry(scale.rect(2820, 40, 720, 320));
    connect(m_addressField, &QLineEdit::textChanged, this, &AddressingController::checkAddressField);

    m_book = new AddressBookPanel(m_s, parent);
    m_book->setGeometry(scale.rect(0, 3750, 7200, 3000));
    connect(m_book, &AddressBookPanel::helpRequested, this,
            [this] { emit helpRequested(QStringLiteral("edit_addr_readme.txt"), QStringLiteral("编辑设备地址")); });
    connect(m_book, &AddressBookPanel::scanRequested, this, &AddressingController::scanDevices);

    m_otherFunctions = new OtherFunctionsPanel(scale, parent, m_book, portStatusPanel);
    m_otherFunctions->toggleLabel()->setGeometry(scale.rect(120, 6840, 1800, 330));
    connect(m_otherFunctions, &OtherFunctionsPanel::helpRequested, this,
            [this] { emit helpRequested(QStringLiteral("other_readme.txt"), QStringLiteral("其他功能")); });
}

QList<QWidget*> AddressingController::tabStops() const
{
    // The address field belongs to "按指定地址" and sits right of it.
    return {m_modeButtons[0], m_modeButtons[1], m_addressField,
            m_modeButtons[2], m_book,           m_otherFunctions->entry(OtherFunctionsPanel::kHelpEntry),
            m_otherFunctions};
}

// With neither of the other two buttons checked the mode counts as broadcast.
AddressingMode AddressingController::checkedMode() const
{
    if (m_modeButtons[1]->isChecked())
        return AddressingMode::Specified;
    if (m_modeButtons[2]->isChecked())
        return AddressingMode::Queue;
    return AddressingMode::Broadcast;
}

AddressingInput AddressingController::input() const
{
    return {checkedMode(), m_addressField->text(), m_book->book().checkedCodes()};
}

// Selecting a mode button, by the operator or by the program, saves the mode.
void AddressingController::selectMode(AddressingMode mode)
{
    const int index = static_cast<int>(mode);
    m_modeButtons[index]->setChecked(true);
    if (!settingkeys::Write(m_s.ctx.folder, settingkeys::kAddressingMode, index))
        m_s.op.message(settingkeys::kAddressingMode.saveFailedText(), QStringLiteral("错误"), Operator::Icon::Critical);
}

void AddressingController::checkAddressField()
{
    const FieldCheck verdict = CheckAddressField(m_addressField->text());
    if (verdict.accepted)
        return;
    m_s.op.message(verdict.message, verdict.title, verdict.icon);
    m_addressField->setText(verdict.replacement);
}

void AddressingController::loadAddressBook()
{
    m_book->loadAtStartup();
}

void AddressingController::restoreMode()
{
    for (QRadioButton* b : m_modeButtons)
        b->setEnabled(false);
    const SettingsFolder& folder = m_s.ctx.folder;
    if (settingkeys::Exists(folder, settingkeys::kAddressingMode)) {
        // When the setting exists but reads as nothing, no button is changed and whatever is
        // checked stays checked.
        if (const auto saved = settingkeys::Read(folder, settingkeys::kAddressingMode))
            selectMode(static_cast<AddressingMode>(*saved));
    } else {
        // Without the saved setting broadcast is checked directly and nothing is written.
        m_modeButtons[0]->setChecked(true);
    }
    for (QRadioButton* b : m_modeButtons)
        b->setEnabled(true);
}

void AddressingController::sendCaptionSwitch(CaptionSwitch state)
{
    // The target is copied into the lambda here, so changes to the buttons or fields after
    // queueing do not reach the device run.
    const AddressingInput target = input();
    m_s.device.runDevice([target, state](SerialLink& link, Operator& op) {
        if (SendCaptionSwitch(link, op, target, state))
            op.timedNotice(QStringLiteral("操作完成"), 1000);
        timing::sleepMs(50);
    });
}

void AddressingController::scanDevices()
{
    const AddressingMode remembered = checkedMode();
    // Puts back the operator's mode once the scan is over; with queue mode already chosen there is
    // nothing to put back.
    auto restore = [this, remembered] {
        if (remembered != AddressingMode::Queue)
            selectMode(remembered);
    };
    // The scan always goes to the queue target, so queue mode is selected first, and selectMode
    // saves it as well.
    if (remembered != AddressingMode::Queue)
        selectMode(AddressingMode::Queue);
    const auto target = ResolveTarget(input(), m_s.op);
    if (!target) {
        // A refused target means no device run, so the mode is put back at once.
        restore();
        return;
    }
    // The device lambda fills the shared result and the completion lambda reads it; holding it by
    // pointer makes both copies see one value.
    auto result = std::make_shared<std::optional<ScanResult>>();
    const QByteArray queue = target->queue;
    const bool started = m_s.device.runDevice(
        [result, queue](SerialLink& link, Operator& op) { *result = ScanDevices(link, op, queue); },
        [this, result, restore] {
            restore();
            if (*result)
                emit reportReady(ScanReportText(**result));
        });
    // When the run does not start, the mode is put back here.
    if (!started)
        restore();
}
