/*
 * Drives the caption area of the main window. It wires the send panel, the scroll-parameter panel,
 * the power-on panel and the picture editor to the controller's slots, and switches which of these
 * centre panels is visible. The mode list's current index sets the layout: indices up to 1 set up
 * scrolling text, 2 and 3 set up static text, and any higher index opens the picture editor. Each
 * text mode's editor text is remembered in m_ui.modeTexts as it is typed, and is reloaded from the
 * settings folder when that memory is empty. startupText and restoreMode read the folder at
 * startup, and shutdown writes the mode, texts and settings back.
 */
#include "app/captioncontroller.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>

#include "app/appcontext.h"
#include "app/captionui.h"
#include "app/guioperator.h"
#include "app/mainwindow.h"
#include "app/poweronpanel.h"
#include "app/scrollparamspanel.h"
#include "app/sendpanel.h"
#include "captions/captionlists.h"
#include "captions/fieldchecks.h"
#include "captions/scrollparams.h"
#include "captions/statictextsettings.h"

namespace {

// Prefix for the titles of the send panel and the picture editor; the current mode's caption is
// appended after it.
const QString kModePrefix = QStringLiteral("当前发送模式 → ");
// Shown in the picture text box when no saved picture text is found.
const QString kPicturePrompt = QStringLiteral("在这里输入图文字符信息");

// Returns the editor's plain text with each LF turned into CRLF, so "A\nB" becomes "A\r\nB"; the
// picture text is kept and saved in this form.
QString withCrLf(const QTextEdit* edit)
{
    QString text = edit->toPlainText();
    text.replace(u'\n', QStringLiteral("\r\n"));
    return text;
}

// Checks the box's text on every change. On rejection the operator sees the check's message and
// the box is overwritten with its replacement; since setText emits textChanged again, the
// replacement goes through the same check. The box is the connection's context, so the connection
// ends with the box, while op is held by reference and must outlive it.
void bindCheck(QLineEdit* box, FieldCheck (*check)(const QString&), Operator& op)
{
    QObject::connect(box, &QLineEdit::textChanged, box, [box, check, &op](const QString& text) {
        const FieldCheck verdict = check(text);
        if (verdict.accepted)
            return;
        op.message(verdict.message, verdict.title, verdict.icon);
        box->setText(verdict.replacement);
    });
}

} // namespace

// Parented to the window, so it is deleted with it. Only signals are wired here; no panel is shown
// or loaded until startupText, restoreMode or a slot runs.
CaptionController::CaptionController(MainWindow& window, CaptionUi& ui)
    : QObject(&window)
    , m_w(window)
    , m_ui(ui)
{
    Operator& op = m_w.guiOperator();
    SendPanel* send = m_ui.sendPanel;
    // The send panel's and the scroll panel's position boxes share one check; the auto-close and
    // pause boxes each have their own.
    bindCheck(send->autoCloseBox, CheckAutoCloseTime, op);
    bindCheck(send->positionBox, CheckVerticalPosition, op);
    bindCheck(m_ui.scrollParams->positionBox, CheckVerticalPosition, op);
    bindCheck(m_ui.scrollParams->pauseBox, CheckScrollPause, op);

    connect(send->editor, &QTextEdit::textChanged, this, &CaptionController::onEditorTextChanged);
    // Refresh reaches sendClicked as button 0 and append as button 1.
    connect(send->refreshButton, &QPushButton::clicked, this, [this] { sendClicked(0); });
    connect(send->appendButton, &QPushButton::clicked, this, [this] { sendClicked(1); });
    connect(m_ui.modeButton, &QPushButton::clicked, this, &CaptionController::openModeSelector);
    // The list only serves as the popup opened by openModeSelector, so a pick hides both the popup
    // and the list, then rebuilds the panel for the new index.
    connect(m_ui.modeList, qOverload<int>(&QComboBox::activated), this, [this] {
        m_ui.modeList->hidePopup();
        m_ui.modeList->hide();
        switchSendMode();
    });

    QPushButton* const* b = m_ui.panelButtons;
    // "字幕发送界面" brings back the send panel of the current mode.
    connect(b[CaptionUi::SendScreen], &QPushButton::clicked, this, &CaptionController::switchSendMode);
    connect(b[CaptionUi::ScrollParams], &QPushButton::clicked, this, &CaptionController::openScrollParameters);
    connect(b[CaptionUi::PowerOnScroll], &QPushButton::clicked, this, &CaptionController::openPowerOnScrollEditor);
    connect(b[CaptionUi::PowerOnStatic], &QPushButton::clicked, this, &CaptionController::openPowerOnStaticEditor);

    connect(m_ui.scrollParams->setButton, &QPushButton::clicked, this, &CaptionController::sendScrollParameters);
    connect(m_ui.scrollParams->backButton, &QPushButton::clicked, this, &CaptionController::closeScrollParameters);
    connect(m_ui.powerOn->saveButton, &QPushButton::clicked, this, &CaptionController::savePowerOnScroll);

    // Found by object name among the window's children; when no such child exists, no button is
    // connected to openVideoSourceList here.
    if (auto* videoButton = m_w.findChild<QPushButton*>("Command11_3"))
        connect(videoButton, &QPushButton::clicked, this, &CaptionController::openVideoSourceList);
    connect(m_ui.videoList, qOverload<int>(&QComboBox::activated), this, &CaptionController::selectVideoSource);
}

// The index of the mode list's current entry, or -1 when the list has none, as QComboBox reports
// it.
int CaptionController::mode() const
{
    return m_ui.modeList->currentIndex();
}

QString CaptionController::modeCaption() const
{
    return m_ui.modeList->currentText();
}

// Hides the other three centre panels and shows the given one; all four panels must exist, since
// none is null-checked.
void CaptionController::showOnly(QWidget* panel)
{
    QWidget* const panels[] = {m_ui.sendPanel, m_ui.scrollParams, m_ui.powerOn, m_ui.pictureEditor};
    for (QWidget* p : panels) {
        if (p != panel)
            p->hide();
    }
    panel->show();
}

// Indices go straight into panelButtons with no range check; a button that is in neither list
// keeps its state.
void CaptionController::enablePanelButtons(std::initializer_list<int> on, std::initializer_list<int> off)
{
    for (int i : on)
        m_ui.panelButtons[i]->setEnabled(true);
    for (int i : off)
        m_ui.panelButtons[i]->setEnabled(false);
}

// Keeps the typed text of modes 0 to 3 in modeTexts, so switching mode and back restores it; other
// modes keep no memory here.
void CaptionController::onEditorTextChanged()
{
    const int m = mode();
    if (m >= 0 && m <= 3)
        m_ui.modeTexts.text[m] = m_ui.sendPanel->editorText();
}

// Places the hidden list at the button's x and width, shifted up from the button's bottom edge by
// a scaled offset, and opens its popup; the pick is handled by the activated connection.
void CaptionController::openModeSelector()
{
    QPushButton* button = m_ui.modeButton;
    QComboBox* list = m_ui.modeList;
    list->setGeometry(button->x(), button->y() + button->height() - m_w.px(280), button->width(), list->height());
    list->showPopup();
}

// setCurrentIndex does not emit activated, so switchSendMode is called here by hand.
void CaptionController::selectMode(int mode)
{
    m_ui.modeList->setCurrentIndex(mode);
    switchSendMode();
}

// Rebuilds the centre for the current mode. The send panel is shown first with its power-on tick
// hidden; the tick comes back only for the text modes, while the picture branch shows the picture
// editor instead.
void CaptionController::switchSendMode()
{
    m_w.setActivePanel(0);
    showOnly(m_ui.sendPanel);
    m_ui.sendPanel->powerOnTick->hide();
    const int m = mode();
    if (m <= 1) {
        m_ui.sendPanel->powerOnTick->show();
        setupScrollMode(m);
    } else if (m <= 3) {
        m_ui.sendPanel->powerOnTick->show();
        setupStaticMode(m);
        // The settings are applied after setupStaticMode has filled the editor and loaded the
        // per-mode parameters.
        m_ui.sendPanel->applySettings(LoadStaticTextSettings(m_w.context().folder));
    } else {
        setupPictureMode();
        // The picture text is loaded from the folder only before startup is done; later switches
        // keep what the operator typed.
        if (!m_w.startupDone()) {
            const QString text = m_w.context().folder.loadValueFile(QStringLiteral("pic_char"));
            QString plain = text.isEmpty() ? kPicturePrompt : text;
            // The file keeps CRLF line ends and the editor wants LF. So "A\r\nB" shows as two
            // lines, and savedHorizontalText gets "A\r\nB" back through withCrLf.
            m_ui.pictureText->setPlainText(plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
            m_ui.savedHorizontalText = withCrLf(m_ui.pictureText);
        }
    }
    m_ui.pictureEditor->setTitle(kModePrefix + modeCaption());
    m_w.setActivePanel(0);
    // Index 6 gets an information box warning that this mode allows at most ten thousand changes,
    // and that the machine restarts after the download and loses its temporary information.
    if (m == 6) {
        m_w.guiOperator().message(
            QStringLiteral("您当前选择了静止台标图文模式，一般用于信息不需要经常变更的情况。\r\n\r\n"
                           "系统提示您：此模式允许最多修改次数为1万次，请合理使用，以免影响设备使用寿命！\r\n\r\n"
                           "下载完毕后，字幕机将重启，当前的临时信息将丢失！"),
            QString(), Operator::Icon::Information);
    }
    m_ui.sendPanel->editor->show();
}

// Sets the send panel up for scrolling text: both send buttons shown, an editable editor, the dot
// and adjust lists enabled, and the static and direction groups hidden.
void CaptionController::setupScrollMode(int m)
{
    SendPanel* p = m_ui.sendPanel;
    p->editor->setStyleSheet(QString());
    p->appendButton->show();
    p->refreshButton->show();
    p->powerOnTick->setChecked(false);
    p->staticGroup->hide();
    p->directionGroup->hide();
    m_w.hideNotice();
    p->layoutForScroll();
    p->editor->setEnabled(true);
    p->editor->setReadOnly(false);
    p->editor->show();
    p->refreshButton->setText(QStringLiteral("刷新发送"));
    p->appendButton->setText(QStringLiteral("追加发送"));
    p->dotBox->setEnabled(true);
    p->verticalAdjustList->setEnabled(true);
    p->heightenList->setEnabled(true);

    // This is a reference, so storing the loaded file text also fills the mode's memory. Memory
    // wins over the file; when both are empty, the editor keeps whatever it held.
    QString& remembered = m_ui.modeTexts.text[m];
    if (!remembered.isEmpty()) {
        p->setEditorText(remembered);
    } else {
        const QString saved = m_w.context().folder.loadValueFile(ModeTextFileName(m));
        if (!saved.isEmpty()) {
            remembered = saved;
            p->setEditorText(saved);
        }
    }
    p->setTitle(kModePrefix + modeCaption());
}

// Sets the send panel up for static text: only the refresh button, the static group shown, the
// font, dot and adjust controls disabled, and the direction group shown without its two choices.
void CaptionController::setupStaticMode(int m)
{
    SendPanel* p = m_ui.sendPanel;
    p->editor->setStyleSheet(QString());
    p->appendButton->hide();
    p->refreshButton->show();
    p->powerOnTick->setChecked(false);
    m_w.hideNotice();
    m_ui.modeList->hide();
    showOnly(p);

    p->staticGroup->show();
    p->spacingList->setEnabled(true);
    p->dotBox->setEnabled(false);
    p->verticalAdjustList->setEnabled(false);
    p->heightenList->setEnabled(false);
    p->directionGroup->show();
    p->horizontalChoice->hide();
    p->verticalChoice->hide();
    p->fontList->setEnabled(false);
    p->boldTick->hide();
    p->layoutForStatic();
    p->editor->setEnabled(true);
    p->editor->show();

    // Falls back from memory to the mode's file, then to a built-in default: mode 2 takes the
    // large-font text and any other mode the small one. The result is always stored back, so the
    // memory is never empty after this.
    QString text = m_ui.modeTexts.text[m];
    if (text.isEmpty())
        text = m_w.context().folder.loadValueFile(ModeTextFileName(m));
    if (text.isEmpty())
        text = m == 2 ? QStringLiteral("静止内置大号字库") : QStringLiteral("静止内置小号字库");
    m_ui.modeTexts.text[m] = text;
    p->setEditorText(text);
    p->setTitle(kModePrefix + modeCaption());
    // Stored parameters for this mode override the panel's current values only when they load.
    loadStaticTextParams(m);
}

void CaptionController::loadStaticTextParams(int m)
{
    if (auto params = LoadStaticTextParams(m_w.context().folder, m))
        m_ui.sendPanel->applyParams(*params);
}

// Shows the picture editor in place of the send panel. The power-on static button is disabled
// because this same editor is what that button opens.
void CaptionController::setupPictureMode()
{
    m_ui.pictureStartupTick->setText(QStringLiteral("并设为\n 开机"));
    enablePanelButtons(
        {CaptionUi::SendScreen, CaptionUi::ScrollParams, CaptionUi::PowerOnScroll, CaptionUi::PictureMessages},
        {CaptionUi::PowerOnStatic});
    m_w.setActivePanel(2);
    m_w.hideNotice();
    showOnly(m_ui.pictureEditor);
    // Refreshes the CRLF copy of the picture text from what the box now holds.
    m_ui.savedHorizontalText = withCrLf(m_ui.pictureText);
}

// The scroll-parameters button itself is in neither list, so its enabled state is left as it was.
void CaptionController::openScrollParameters()
{
    m_w.setActivePanel(1);
    enablePanelButtons(
        {CaptionUi::PowerOnScroll, CaptionUi::PowerOnStatic, CaptionUi::PictureMessages, CaptionUi::SendScreen}, {});
    ScrollParamsPanel* panel = m_ui.scrollParams;
    panel->writeLabels();
    showOnly(panel);
    // A missing or unreadable GDCS.txt gives the defaults; the two boxes keep what they show.
    if (auto stored = LoadScrollParameters(m_w.context().folder, ScrollParameters{}))
        panel->setStored(*stored, true);
    else
        panel->setStored(ScrollParameters{}, false);
}

// Returns to the send panel of the current mode, which also re-runs that mode's setup.
void CaptionController::closeScrollParameters()
{
    m_ui.scrollParams->hide();
    switchSendMode();
}

// The scroll panel is hidden explicitly here as well as by showOnly.
void CaptionController::openPowerOnScrollEditor()
{
    m_w.setActivePanel(3);
    m_ui.scrollParams->hide();
    enablePanelButtons({CaptionUi::PowerOnStatic, CaptionUi::PictureMessages, CaptionUi::SendScreen},
                       {CaptionUi::PowerOnScroll});
    m_w.hideNotice();
    showOnly(m_ui.powerOn);
}

// Opens the same picture editor as the picture modes and refreshes its CRLF copy.
void CaptionController::openPowerOnStaticEditor()
{
    m_w.setActivePanel(2);
    m_ui.scrollParams->hide();
    enablePanelButtons({CaptionUi::PowerOnScroll, CaptionUi::PictureMessages, CaptionUi::SendScreen},
                       {CaptionUi::PowerOnStatic});
    m_w.hideNotice();
    showOnly(m_ui.pictureEditor);
    m_ui.savedHorizontalText = withCrLf(m_ui.pictureText);
}

// Fills the editor with the saved startup text, or with a fixed welcome line when that file gives
// nothing, and records it as mode 0's memory.
void CaptionController::startupText()
{
    QString text = m_w.context().folder.loadValueFile(QStringLiteral("Fszk_Gdd"));
    if (text.isEmpty())
        text = QStringLiteral("欢迎使用多功能彩色滚动字幕机。");
    m_ui.sendPanel->setEditorText(text);
    m_ui.modeTexts.text[0] = text;
}

// Without a saved mode file, index 0 is set and the scroll setup runs directly, without
// switchSendMode's panel switching. With one, a stored index between 0 and kModeCount−1 is
// selected; when readSaveIndex gives nothing, the mode list is left as it is.
void CaptionController::restoreMode()
{
    const SettingsFolder& folder = m_w.context().folder;
    if (!SettingsFolder::exists(folder.savePath(QStringLiteral("end_fs_mode.txt")))) {
        m_ui.modeList->setCurrentIndex(0);
        setupScrollMode(0);
        return;
    }
    if (auto saved = folder.readSaveIndex(QStringLiteral("end_fs_mode.txt"), 0, captionlists::kModeCount - 1))
        selectMode(*saved);
}

// Writes the static settings, the current mode index as a number, the mode texts and the CRLF
// picture text. Each write is reported on its own, so a failure shows an error naming its file but
// does not stop the other writes.
void CaptionController::shutdown()
{
    const SettingsFolder& folder = m_w.context().folder;
    Operator& op = m_w.guiOperator();
    auto report = [&op](bool ok, const char* file) {
        if (!ok)
            op.message(QStringLiteral("无法写入设置文件 ") + QString::fromLatin1(file), QStringLiteral("错误"),
                       Operator::Icon::Critical);
    };
    SendPanel* p = m_ui.sendPanel;
    report(SaveStaticTextSettings(folder, p->settings()), kStaticTextSettingsFile);
    report(folder.writeSaveValue(QStringLiteral("end_fs_mode.txt"), QString::number(mode())), "end_fs_mode.txt");
    report(SaveModeTexts(folder, m_ui.modeTexts, {p->params(), p->params()}), "Fszk_*.TXT");
    report(folder.writeSaveValue(QStringLiteral("pic_char.txt"), withCrLf(m_ui.pictureText)), "pic_char.txt");
}
