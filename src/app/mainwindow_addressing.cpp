/*
 * Builds and drives the addressing part of the main window. It holds three mode buttons
 * (Broadcast, Specified, Queue), an address field, the address book and other-functions panels,
 * and a countdown timer. Each time a mode is selected, the mode is written to a settings file;
 * restoreAddressingMode reads it back at start. addressingInput gathers the mode, the field text
 * and the book's checked codes for device runs started by the scan and caption-switch handlers.
 * Help and scan reports share Form2. A report disables the main window until Form2's closed signal
 * enables it again. buildAddressingPanels must run first, because every later method dereferences
 * m_addressing.
 */
#include <memory>

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QThread>
#include <QTimer>

#include "addressbook/devicescan.h"
#include "app/addressbookpanel.h"
#include "app/addressingui.h"
#include "app/appcontext.h"
#include "app/form2.h"
#include "app/guioperator.h"
#include "app/helpwindow.h"
#include "app/mainwindow.h"
#include "app/otherfunctionspanel.h"
#include "captions/captionswitch.h"
#include "link/timing.h"

namespace {

// Settings name under which selectMode saves the mode's index.
const char* const kModeFile = "Gb_Dl_Dz";
// Appended to the box's own style sheet only while it counts; finishCountdown puts back the sheet
// saved in the box's "countdownStyle" property.
const char* const kCountdownColour = "background: rgb(255, 128, 128);";

// Index 1 gives Specified and index 2 gives Queue; any other state, including no button checked,
// falls back to Broadcast.
AddressingMode checkedMode(const AddressingUi& ui)
{
    if (ui.option2[1]->isChecked())
        return AddressingMode::Specified;
    if (ui.option2[2]->isChecked())
        return AddressingMode::Queue;
    return AddressingMode::Broadcast;
}

// Selecting a mode button, by the operator or by the program, saves the mode.
void selectMode(MainWindow& w, AddressingMode mode)
{
    // The enum value is both the button index and the saved number, so Queue checks option2[2] and
    // writes "2".
    const int index = static_cast<int>(mode);
    w.addressingUi().option2[index]->setChecked(true);
    // A failed write only shows a critical message; the button stays checked all the same.
    if (!w.context().folder.saveValueFile(kModeFile, QString::number(index)))
        w.guiOperator().message(QStringLiteral("无法写入设置文件 Gb_Dl_Dz.TXT"), QStringLiteral("错误"),
                                Operator::Icon::Critical);
}

void checkAddressField(MainWindow& w)
{
    // Runs on every textChanged. setText below emits textChanged again when the text differs, so
    // the replacement passes through this check once more.
    QLineEdit* field = w.addressingUi().text1;
    const FieldCheck verdict = CheckAddressField(field->text());
    if (verdict.accepted)
        return;
    w.guiOperator().message(verdict.message, verdict.title, verdict.icon);
    field->setText(verdict.replacement);
}

void finishCountdown(AddressingUi& ui)
{
    // Ends a countdown, whether it ran out or was cut short: the box shows its full total again in
    // its saved style, and the box is forgotten.
    ui.timer4->stop();
    if (ui.countdownBox) {
        ui.countdownBox->setText(QString::number(ui.countdownTotal));
        ui.countdownBox->setStyleSheet(ui.countdownBox->property("countdownStyle").toString());
    }
    ui.countdownBox = nullptr;
    ui.countdownOnPicturePanel = false;
}

void countdownTick(AddressingUi& ui)
{
    // With a total of 5, ticks 1 to 4 show 4, 3, 2 and 1; tick 5 reaches the total and finishes,
    // so the box shows 5 again.
    ++ui.countdownElapsed;
    if (ui.countdownElapsed < ui.countdownTotal && ui.countdownBox)
        ui.countdownBox->setText(QString::number(ui.countdownTotal - ui.countdownElapsed));
    else
        finishCountdown(ui);
}

// The bus scan: queue mode for the run, the mode the operator had afterwards.
void scanDevices(MainWindow& w)
{
    // restore runs on every way out: no target, runDevice refusing to start, or the end of the
    // run. Because selectMode saves, the file ends up holding the operator's mode.
    const AddressingMode remembered = checkedMode(w.addressingUi());
    auto restore = [&w, remembered] {
        if (remembered != AddressingMode::Queue)
            selectMode(w, remembered);
    };
    if (remembered != AddressingMode::Queue)
        selectMode(w, AddressingMode::Queue);
    // Called after the switch to Queue, so the input it reads is in Queue mode.
    const auto target = ResolveTarget(w.addressingInput(), w.guiOperator());
    if (!target) {
        restore();
        return;
    }
    // Shared by both lambdas so the work's result reaches the completion callback; the report
    // opens only when the result holds a value.
    auto result = std::make_shared<std::optional<ScanResult>>();
    const QByteArray queue = target->queue;
    const bool started =
        w.runDevice([result, queue](SerialLink& link, Operator& op) { *result = ScanDevices(link, op, queue); },
                    [&w, result, restore] {
                        restore();
                        if (*result)
                            w.showReportWindow(ScanReportText(**result));
                    });
    if (!started)
        restore();
}

} // namespace

void MainWindow::buildAddressingPanels()
{
    m_addressing = new AddressingUi;
    AddressingUi& ui = *m_addressing;
    QWidget* central = centralWidget();

    ui.panel = new QFrame(central);
    ui.panel->setObjectName("AddressingPanel");
    ui.panel->setFrameShape(QFrame::StyledPanel);
    ui.panel->setGeometry(px(120), px(520), px(5700), px(400));
    static const char16_t* const kModes[3] = {u"按广播", u"按指定地址", u"按地址队列"};
    static const int kModeX[3] = {120, 1300, 3750};
    static const int kModeWidth[3] = {1100, 1500, 1600};
    for (int i = 0; i < 3; ++i) {
        ui.option2[i] = new QRadioButton(QString::fromUtf16(kModes[i]), ui.panel);
        ui.option2[i]->setObjectName(QStringLiteral("Option2_%1").arg(i));
        ui.option2[i]->setGeometry(px(kModeX[i]), px(40), px(kModeWidth[i]), px(320));
        connect(ui.option2[i], &QRadioButton::clicked, this,
                [this, i] { selectMode(*this, static_cast<AddressingMode>(i)); });
    }
    // setChecked does not emit clicked, so this start state is not saved; only selectMode writes
    // the file.
    ui.option2[0]->setChecked(true);
    ui.text1 = new QLineEdit(QStringLiteral("0"), ui.panel);
    ui.text1->setObjectName("Text1");
    ui.text1->setAlignment(Qt::AlignCenter);
    ui.text1->setGeometry(px(2820), px(40), px(720), px(320));
    connect(ui.text1, &QLineEdit::textChanged, this, [this] { checkAddressField(*this); });

    ui.book = new AddressBookPanel(*this, central);
    ui.book->setGeometry(0, px(3750), px(7200), px(3000));
    connect(ui.book, &AddressBookPanel::helpRequested, this,
            [this] { showHelp(QStringLiteral("edit_addr_readme.txt"), QStringLiteral("编辑设备地址")); });
    connect(ui.book, &AddressBookPanel::scanRequested, this, [this] { scanDevices(*this); });

    ui.otherFunctions = new OtherFunctionsPanel(*this, central, ui.book, m_frame9);
    ui.otherFunctions->toggleLabel()->setGeometry(px(120), px(6840), px(1800), px(330));
    connect(ui.otherFunctions, &OtherFunctionsPanel::helpRequested, this,
            [this] { showHelp(QStringLiteral("other_readme.txt"), QStringLiteral("其他功能")); });

    // One timer serves every countdown; which box it counts is kept in AddressingUi.
    ui.timer4 = new QTimer(this);
    ui.timer4->setObjectName("Timer4");
    connect(ui.timer4, &QTimer::timeout, this, [this] { countdownTick(*m_addressing); });

    connect(m_topButtons[0], &QPushButton::clicked, this, [this] {
        // Only the drop-down shows, under the button; the list itself stays hidden.
        QPushButton* button = m_topButtons[0];
        m_combo1->setEnabled(true);
        m_combo1->setGeometry(button->x(), button->y() + px(160), button->width(), m_combo1->height());
        m_combo1->showPopup();
    });
    // State 0 sends Close and state 1 sends Restore.
    connect(m_topButtons[1], &QPushButton::clicked, this, [this] { sendCaptionSwitch(0); });
    connect(m_topButtons[2], &QPushButton::clicked, this, [this] { sendCaptionSwitch(1); });
    connect(m_helpButton, &QPushButton::clicked, this, [this] {
        // The help text depends on the active panel and the current send mode.
        const HelpTopic topic = HelpTopicFor(activePanel(), currentSendMode(), sendModeCaption());
        showHelp(topic.file, topic.title);
    });
    // Closing Form2 in any role gives the window its input back.
    connect(m_form2, &Form2::closed, this, [this] { setEnabled(true); });
}

void MainWindow::startupAddressBook()
{
    m_addressing->book->loadAtStartup();
}

void MainWindow::restoreAddressingMode()
{
    if (!m_addressing)
        return;
    AddressingUi& ui = *m_addressing;
    // The buttons are disabled while the saved mode is applied and enabled again afterwards.
    for (QRadioButton* b : ui.option2)
        b->setEnabled(false);
    const QString path = m_ctx.folder.savePath(QStringLiteral("Gb_Dl_Dz.txt"));
    if (SettingsFolder::exists(path)) {
        // Accepts only 0 to 2; an unreadable or out-of-range value leaves the current button
        // checked. A valid one is saved again by selectMode.
        const auto saved = m_ctx.folder.readSaveIndex(QStringLiteral("Gb_Dl_Dz.txt"), 0, 2);
        if (saved)
            selectMode(*this, static_cast<AddressingMode>(*saved));
    } else {
        ui.option2[0]->setChecked(true);
    }
    for (QRadioButton* b : ui.option2)
        b->setEnabled(true);
    // The send panel's title is refreshed once the mode has been restored.
    updateCaptionPanelCaption();
}

AddressingInput MainWindow::addressingInput() const
{
    const AddressingUi& ui = *m_addressing;
    return {checkedMode(ui), ui.text1->text(), ui.book->book().checkedCodes()};
}

void MainWindow::startDisplayCountdown(QLineEdit* box, bool onPicturePanel)
{
    AddressingUi& ui = *m_addressing;
    // A box that is counting shows what is left, not its value.
    const bool sameBox = ui.timer4->isActive() && ui.countdownBox == box;
    // Example: a box counting 10 and showing 3 is restarted with 10, not 3. A box with no number,
    // or with zero or less, starts nothing but still ends any running count.
    const int total = sameBox ? ui.countdownTotal : parsePlainInt(box->text()).value_or(0);
    // A box left behind by a restart would keep its half-counted number for the next send.
    if (ui.timer4->isActive())
        finishCountdown(ui);
    if (total <= 0)
        return;
    // The sheet is saved before the colour is added, so finishing restores it exactly.
    box->setProperty("countdownStyle", box->styleSheet());
    box->setStyleSheet(box->styleSheet() + kCountdownColour);
    ui.countdownBox = box;
    ui.countdownElapsed = 0;
    ui.countdownTotal = total;
    ui.countdownOnPicturePanel = onPicturePanel;
    ui.timer4->start(timing::ms(1000));
}

void MainWindow::sendCaptionSwitch(int state)
{
    // The input is read here, on the calling side, and copied into the work lambda.
    const AddressingInput input = addressingInput();
    runDevice([input, state](SerialLink& link, Operator& op) {
        // The notice appears only when the switch succeeds; the 50 ms pause follows either way.
        if (SendCaptionSwitch(link, op, input, state == 0 ? CaptionSwitch::Close : CaptionSwitch::Restore))
            op.timedNotice(QStringLiteral("操作完成"), 1000);
        timing::sleepMs(50);
    });
}

void MainWindow::showHelp(const QString& file, const QString& title)
{
    m_form2->showText(QStringLiteral("使用帮助---") + title, ReadHelpFile(HelpFilePath(m_ctx.folder, file)));
    m_form2->resize(px(8600), px(9300));
    m_form2->raise();
    m_form2->activateWindow();
}

void MainWindow::showReportWindow(const QString& text)
{
    // Read before Form2 moves; the report opens a third of the way across and halfway down the
    // main window's frame.
    const QRect main = frameGeometry();
    m_form2->showText(QString(), text);
    for (QLabel* label : m_form2->findChildren<QLabel*>())
        label->hide();
    m_form2->resize(px(5300), px(5200));
    m_form2->move(main.left() + main.width() / 3, main.top() + main.height() / 2);
    for (int i = 0; i < 3; ++i) {
        // Events are processed before each of the three beeps so the report can paint; the beeps
        // are 50 ms apart with no pause after the last.
        QApplication::processEvents();
        m_op->beep();
        if (i < 2)
            QThread::msleep(50);
    }
    setEnabled(false);
    // Form2 is a child window: it keeps its input while the main window has none.
    m_form2->setEnabled(true);
}
