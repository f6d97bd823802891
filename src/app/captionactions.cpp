// The caption actions that reach the machines: text sends, scroll parameters,
// video source and the power-on scroll text. Inputs are read here on the GUI
// thread; the operations run on the device thread.
#include <memory>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

#include "app/captioncontroller.h"
#include "app/addressingui.h"
#include "app/appcontext.h"
#include "app/captionui.h"
#include "app/form2.h"
#include "app/guioperator.h"
#include "app/mainwindow.h"
#include "app/poweronpanel.h"
#include "app/scrollparamspanel.h"
#include "app/sendpanel.h"
#include "captions/captionlists.h"
#include "captions/fieldchecks.h"
#include "captions/poweron.h"
#include "captions/scrollparams.h"
#include "captions/textsend.h"

namespace {

const QString kErrorTitle = QStringLiteral("错误");

// While the box counts down it shows the seconds left; the operator's time is
// the total it counts from.
int autoCloseSeconds(MainWindow& w, QLineEdit* box)
{
    const AddressingUi& a = w.addressingUi();
    // While the display countdown for this very box runs, the box shows the seconds left, so the
    // total it started from is used: a 30 s countdown at 12 left gives 30. Otherwise the box's
    // number is used, or 0 when BoxNumber finds none.
    if (a.timer4 && a.timer4->isActive() && a.countdownBox == box)
        return a.countdownTotal;
    return BoxNumber(box->text()).value_or(0);
}

} // namespace

void CaptionController::sendClicked(int button)
{
    GuiOperator& op = m_w.guiOperator();
    SendPanel* p = m_ui.sendPanel;
    // Index 0 of the port list means no port, so a send needs index 1 or more.
    if (m_w.portList()->currentIndex() <= 0) {
        op.message(QStringLiteral("串口关闭，先选择串口"), kErrorTitle, Operator::Icon::Critical);
        return;
    }
    const int m = mode();
    // Only modes 0 to 3 send text; any other mode returns without a message.
    if (m < 0 || m > 3)
        return;

    CaptionSend in;
    in.mode = m;
    in.kind = button == 1 ? SendKind::Append : SendKind::Refresh;
    in.text = p->editorText();
    in.powerOnTick = p->powerOnTick->isChecked();
    // Modes 0 and 1 are the scrolling ones, and only they get the busy notice below.
    const bool scrolling = m <= 1;
    // The empty-text check comes before the box is filled in.
    if (auto refusal = PrecheckCaptionSend(m, in.kind, in.powerOnTick, in.text, QStringLiteral("0"));
        refusal && refusal->text == QStringLiteral("输入信息不能为空")) {
        // The first precheck passes "0" as the position so that only the empty-text refusal is
        // acted on here; every other refusal waits for the second precheck with the real position.
        op.message(refusal->text, refusal->title, Operator::Icon::Critical);
        return;
    }
    if (p->autoCloseBox->text().isEmpty())
        p->autoCloseBox->setText(QStringLiteral("0"));
    // The second precheck uses the real position box, and its refusal also hides any notice still
    // shown.
    if (auto refusal = PrecheckCaptionSend(m, in.kind, in.powerOnTick, in.text, p->positionBox->text())) {
        m_w.hideNotice();
        op.message(refusal->text, refusal->title, Operator::Icon::Critical);
        return;
    }
    // Read after the checks, so the countdown total is the one standing at send time.
    in.autoClose = autoCloseSeconds(m_w, p->autoCloseBox);
    in.look = p->look();

    if (scrolling)
        op.busyNotice(QString::fromUtf8(kSendingNotice));
    // ResolveTarget reports its own refusal through op, so only the busy notice needs hiding here.
    auto target = ResolveTarget(m_w.addressingInput(), op);
    if (!target) {
        m_w.hideNotice();
        return;
    }
    in.target = *target;

    auto result = std::make_shared<CaptionSendResult>();
    const bool started =
        m_w.runDevice([in, result](SerialLink& link, Operator& deviceOp) { *result = SendCaption(link, deviceOp, in); },
                      [this, in, result] {
                          // A failed send keeps the remembered text of the mode and starts no
                          // countdown.
                          if (!result->sent)
                              return;
                          m_ui.modeTexts.text[in.mode] = in.text;
                          m_ui.modeTexts.sent[in.mode] = true;
                          // The countdown starts only when the auto-close time reached the
                          // machines.
                          if (result->autoCloseSent)
                              m_w.startDisplayCountdown(m_ui.sendPanel->autoCloseBox, false);
                          // Clearing only the minimized flag brings the window back without
                          // touching a maximized or full-screen state.
                          m_w.setWindowState(m_w.windowState() & ~Qt::WindowMinimized);
                      });
    // A run that did not start would otherwise leave the busy notice up.
    if (!started)
        m_w.hideNotice();
}

void CaptionController::sendScrollParameters()
{
    GuiOperator& op = m_w.guiOperator();
    ScrollParamsPanel* panel = m_ui.scrollParams;
    if (auto refusal = CheckScrollPositionForSend(panel->positionBox->text())) {
        op.message(*refusal, kErrorTitle, Operator::Icon::Critical);
        return;
    }
    // An empty pause box sends 0, and says so.
    if (panel->pauseBox->text().isEmpty())
        panel->pauseBox->setText(QStringLiteral("0"));
    // The save folder is made before the run is queued; SendScrollParameters receives the settings
    // folder.
    m_w.context().folder.ensureSaveDir();
    auto target = ResolveTarget(m_w.addressingInput(), op);
    if (!target)
        return;
    const ScrollParameters params = panel->values();
    const SettingsFolder& folder = m_w.context().folder;
    // folder is captured by reference to the shared context's folder rather than copied into the
    // run.
    m_w.runDevice([params, target = *target, &folder](SerialLink& link, Operator& deviceOp) {
        SendScrollParameters(link, deviceOp, folder, params, target);
    });
}

void CaptionController::openVideoSourceList()
{
    QComboBox* list = m_ui.videoList;
    QPushButton* button = m_w.findChild<QPushButton*>("Command11_3");
    list->setEnabled(true);
    if (button)
        list->setGeometry(button->x(), button->y() + m_w.px(210), button->width(), list->height());
    list->showPopup();
}

void CaptionController::selectVideoSource(int index)
{
    m_ui.videoList->hidePopup();
    m_ui.videoList->hide();
    // The list is hidden first in every case; nothing is sent while Form2 is visible, with no port
    // chosen, on the exit entry or with no selection.
    if (m_w.form2()->isVisible() || m_w.portList()->currentIndex() <= 0 || index == captionlists::kVideoExitIndex ||
        index < 0)
        return;
    auto target = ResolveTarget(m_w.addressingInput(), m_w.guiOperator());
    if (!target)
        return;
    m_w.runDevice([target = *target, index](SerialLink& link, Operator& deviceOp) {
        SelectVideoSource(link, deviceOp, target, index);
    });
}

void CaptionController::savePowerOnScroll()
{
    GuiOperator& op = m_w.guiOperator();
    PowerOnPanel* panel = m_ui.powerOn;
    PowerOnScrollSave in;
    in.text = panel->editorText();
    in.fontSize = panel->sizeList->currentIndex();
    // The slot list is zero-based while slots start at 1, so the first entry gives slot 1.
    in.slot = panel->slotList->currentIndex() + 1;
    if (auto refusal = PrecheckPowerOnScroll(in.text)) {
        op.message(*refusal, kErrorTitle, Operator::Icon::Critical);
        return;
    }
    auto target = ResolveTarget(m_w.addressingInput(), op);
    if (!target)
        return;
    in.target = *target;
    const SettingsFolder& folder = m_w.context().folder;
    auto result = std::make_shared<PowerOnScrollResult>();
    m_w.runDevice(
        [in, result, &folder](SerialLink& link, Operator& deviceOp) {
            *result = SavePowerOnScroll(link, deviceOp, folder, in);
        },
        [this, result] {
            // The summary goes into the send editor only when a record came back and the mode is 4
            // at the moment the run ends.
            if (result->record && mode() == 4)
                m_ui.sendPanel->setEditorText(ShortcutSummary(*result->record));
        });
}
