// The caption actions that reach the machines: text sends, scroll parameters,
// video source and the power-on scroll text. Inputs are read here on the GUI
// thread; the operations run on the device thread.
#include <memory>

#include <QCheckBox>
#include <QJsonObject>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

#include "app/common/appcontext.h"
#include "app/captions/captioncontroller.h"
#include "app/common/devicerunner.h"
#include "app/captions/displaycountdown.h"
#include "app/common/form2.h"
#include "app/common/noticebox.h"
#include "app/captions/poweronpanel.h"
#include "app/captions/scrollparamspanel.h"
#include "app/captions/sendpanel.h"
#include "app/common/twipsscale.h"
#include "captions/captionlists.h"
#include "captions/fieldchecks.h"
#include "captions/poweron.h"
#include "captions/scrollparams.h"
#include "captions/textsend.h"

namespace {

const QString kErrorTitle = QStringLiteral("错误");

// While the box counts down it shows the seconds left; the operator's time is
// the total it counts from.
int autoCloseSeconds(const DisplayCountdown& countdown, const QLineEdit* box)
{
    // A box that is counting down reports the total it started from, so a box showing 7 in a
    // 30-second countdown gives 30. Otherwise the box's number is parsed, and text that is not a
    // number gives 0.
    if (auto total = countdown.countingTotal(box))
        return *total;
    return BoxNumber(box->text()).value_or(0);
}

} // namespace

// Checks and sends the editor text for the text modes. The order matters: the empty-text refusal
// comes before the auto-close box is filled, the full check then runs with the real position, and
// only after that is the target resolved and the send queued on the device thread.
void CaptionController::sendClicked(SendKind kind)
{
    Operator& op = m_s.op;
    SendPanel* p = m_ui.sendPanel;
    // With no port chosen, the operator sees the refusal and nothing else happens.
    if (auto refusal = CheckPortChosen(m_peers.portClosed())) {
        op.message(refusal->text, refusal->title, Operator::Icon::Critical);
        return;
    }
    const SendMode m = mode();
    // Non-text modes return without a message.
    if (!IsTextMode(m))
        return;

    CaptionSend in;
    in.mode = m;
    in.kind = kind;
    in.text = p->editorText();
    in.powerOnTick = p->powerOnTick->isChecked();
    const bool scrolling = IsScrollMode(m);
    // The empty-text check comes before the box is filled in.
    if (auto refusal = PrecheckCaptionSend(in.mode, in.kind, in.powerOnTick, in.text, QStringLiteral("0"));
        refusal && refusal->reason == CaptionRefusalReason::EmptyText) {
        op.message(refusal->text, refusal->title, Operator::Icon::Critical);
        return;
    }
    // An empty auto-close box is set to "0" in place, so the operator sees the value that is sent.
    if (p->autoCloseBox->text().isEmpty())
        p->autoCloseBox->setText(QStringLiteral("0"));
    // This check sees the real position; a notice box that is still open is hidden before the
    // error shows.
    if (auto refusal = PrecheckCaptionSend(in.mode, in.kind, in.powerOnTick, in.text, p->positionBox->text())) {
        m_s.notice.hide();
        op.message(refusal->text, refusal->title, Operator::Icon::Critical);
        return;
    }
    in.autoClose = autoCloseSeconds(m_peers.countdown, p->autoCloseBox);
    in.look = p->look();

    // Only scroll sends show the busy notice; the early returns after this hide it again.
    if (scrolling)
        op.busyNotice(QString::fromUtf8(kSendingNotice));
    auto target = ResolveTarget(m_peers.addressing(), op);
    if (!target) {
        m_s.notice.hide();
        return;
    }
    in.target = *target;

    // Shared between the device job, which writes it, and the completion, which reads it; each
    // lambda holds its own copy of in.
    auto result = std::make_shared<CaptionSendResult>();
    const bool started = m_s.device.runDevice(
        [in, result](SerialLink& link, Operator& deviceOp) { *result = SendCaption(link, deviceOp, in); },
        [this, in, result] {
            // Nothing is remembered unless the send went out.
            if (!result->sent)
                return;
            const int sentMode = static_cast<int>(in.mode);
            // The sent text becomes that mode's memory, and the mode is flagged as sent.
            m_ui.modeTexts.text[sentMode] = in.text;
            m_ui.modeTexts.sent[sentMode] = true;
            if (result->autoCloseSent)
                m_peers.countdown.start(m_ui.sendPanel->autoCloseBox, false);
            QWidget* window = m_ui.sendPanel->window();
            // Clears only the minimised bit, keeping a maximised or full-screen state.
            window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        });
    // When the job could not be started, the notice shown for a scroll send is hidden.
    if (!started)
        m_s.notice.hide();
}

// Builds a plan entry from the send panel instead of sending. The entry holds an op name, the text
// with LF line ends and the chosen options as JSON; a refusal shows the same message a refresh
// send would.
std::optional<PlanItem> CaptionController::planItem()
{
    Operator& op = m_s.op;
    const SendPanel* p = m_ui.sendPanel;
    const SendMode m = mode();
    if (!IsTextMode(m))
        return std::nullopt;
    const QString text = p->editorText();
    const bool scrolling = IsScrollMode(m);
    // Refused as a send of it would be, so that the plan never holds what cannot go out.
    const QString position = scrolling ? QStringLiteral("0") : p->positionBox->text();
    // Checked as a refresh send: scroll modes with position "0", static modes with the box's
    // position.
    if (auto refusal = PrecheckCaptionSend(m, SendKind::Refresh, p->powerOnTick->isChecked(), text, position)) {
        op.message(refusal->text, refusal->title, Operator::Icon::Critical);
        return std::nullopt;
    }
    PlanItem item;
    item.op = scrolling ? QStringLiteral("scroll") : QStringLiteral("static");
    QString plain = text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // "small" is true for the two small-font text modes.
    QJsonObject params{{"text", plain}, {"small", m == SendMode::ScrollSmall || m == SendMode::StaticSmall}};
    if (p->powerOnTick->isChecked())
        params.insert("powerOn", true);
    // autoClose is added only for a positive time.
    if (const int close = autoCloseSeconds(m_peers.countdown, p->autoCloseBox); close > 0)
        params.insert("autoClose", close);
    // The look values are kept only for static text.
    if (!scrolling) {
        const StaticTextLook look = p->look();
        params.insert("spacing", look.spacing);
        params.insert("offset", look.offset);
        params.insert("position", look.position);
        params.insert("brightness", look.brightness);
        params.insert("background", look.background);
    }
    item.params = params;
    // Named by the start of its first line, as the operator will recognise it in the table.
    constexpr int kNameChars = 16;
    const QString first = plain.section(u'\n', 0, 0).trimmed();
    // A first line longer than 16 characters is cut to its first 16 and given an ellipsis, so a
    // 20-character line keeps 16. A line of 16 characters or fewer stays whole.
    item.name = first.size() > kNameChars ? first.left(kNameChars) + QStringLiteral("…") : first;
    return item;
}

// The position is checked before anything is filled in or queued; on refusal the panel is left
// unchanged.
void CaptionController::sendScrollParameters()
{
    Operator& op = m_s.op;
    ScrollParamsPanel* panel = m_ui.scrollParams;
    if (auto refusal = CheckScrollPositionForSend(panel->positionBox->text())) {
        op.message(*refusal, kErrorTitle, Operator::Icon::Critical);
        return;
    }
    // An empty pause box sends 0, and says so.
    if (panel->pauseBox->text().isEmpty())
        panel->pauseBox->setText(QStringLiteral("0"));
    // The save directory is made on the GUI side before the device job, which is given the folder
    // by reference.
    m_s.ctx.folder.ensureSaveDir();
    auto target = ResolveTarget(m_peers.addressing(), op);
    if (!target)
        return;
    // The values are copied now, so edits made after queuing do not change what is sent.
    const ScrollParameters params = panel->values();
    const SettingsFolder& folder = m_s.ctx.folder;
    m_s.device.runDevice([params, target = *target, &folder](SerialLink& link, Operator& deviceOp) {
        SendScrollParameters(link, deviceOp, folder, params, target);
    });
}

// build leaves the list disabled and hidden. Here it is enabled and opened below the video button,
// matching the button's width.
void CaptionController::openVideoSourceList()
{
    QComboBox* list = m_ui.videoList;
    const QPushButton* button = m_peers.videoButton;
    list->setEnabled(true);
    list->setGeometry(button->x(), button->y() + m_s.scale.px(210), button->width(), list->height());
    list->showPopup();
}

// The list is hidden on every pick, even one that is then skipped. Nothing is sent while the
// report window is open, when the port is closed, or when the exit entry or no entry was picked;
// otherwise the index goes to the device as it is.
void CaptionController::selectVideoSource(int index)
{
    m_ui.videoList->hidePopup();
    m_ui.videoList->hide();
    if (m_peers.reportWindow.isVisible() || m_peers.portClosed() || index == captionlists::kVideoExitIndex || index < 0)
        return;
    auto target = ResolveTarget(m_peers.addressing(), m_s.op);
    if (!target)
        return;
    m_s.device.runDevice([target = *target, index](SerialLink& link, Operator& deviceOp) {
        SelectVideoSource(link, deviceOp, target, index);
    });
}

void CaptionController::savePowerOnScroll()
{
    Operator& op = m_s.op;
    PowerOnPanel* panel = m_ui.powerOn;
    PowerOnScrollSave in;
    in.text = panel->editorText();
    in.fontSize = panel->sizeList->currentIndex();
    // The list index is 0-based while the slot counts from 1, so the first entry is slot 1; the
    // size list index is passed as it stands.
    in.slot = panel->slotList->currentIndex() + 1;
    if (auto refusal = PrecheckPowerOnScroll(in.text)) {
        op.message(*refusal, kErrorTitle, Operator::Icon::Critical);
        return;
    }
    auto target = ResolveTarget(m_peers.addressing(), op);
    if (!target)
        return;
    in.target = *target;
    const SettingsFolder& folder = m_s.ctx.folder;
    auto result = std::make_shared<PowerOnScrollResult>();
    m_s.device.runDevice(
        [in, result, &folder](SerialLink& link, Operator& deviceOp) {
            *result = SavePowerOnScroll(link, deviceOp, folder, in);
        },
        [this, result] {
            // The machines do not answer and the save shows no notice: say at least that it went out.
            if (result->sent)
                emit statusMessage(QStringLiteral("开机滚动信息已发送"));
            // When a record comes back and the temporary picture mode is current, the send panel's
            // editor shows the record's summary.
            if (result->record && mode() == SendMode::PictureTemporary)
                m_ui.sendPanel->setEditorText(ShortcutSummary(*result->record));
        });
}
