/*
 * BusyGate follows the device worker's busy signal. While an action runs, it disables every
 * starter widget that areas registered, and afterwards gives each one back the enabled state its
 * area wanted. An event filter catches an area enabling a starter in the middle of an action,
 * records that wish and keeps the widget disabled. BusyLine shows the refused-start hint and the
 * close-pending note. StopButton is visible only while busy and asks the serial link to stop.
 * StoppableOperator passes operator calls through only until the link records a stop request.
 */
#include "app/common/busystate.h"

#include <QAbstractButton>
#include <QEvent>

#include "link/deviceworker.h"
#include "link/seriallink.h"

namespace {
// Long enough to be read even when the action ends right after the refused click.
constexpr int kHintMs = 3000;
} // namespace

BusyGate::BusyGate(DeviceWorker& worker, QObject* parent)
    : QObject(parent)
    , m_busy(worker.busy())
{
    // m_busy starts from the worker's current state, so starters added while an action is already
    // running are held at once by add().
    connect(&worker, &DeviceWorker::busyChanged, this, &BusyGate::setBusy);
}

void BusyGate::add(std::initializer_list<QWidget*> starters)
{
    for (QWidget* w : starters) {
        if (!w)
            continue;
        w->installEventFilter(this);
        m_starters.push_back({w, true});
        // A starter registered during an action is disabled now; hold() records whether its area
        // had it enabled.
        if (m_busy)
            hold(m_starters.back());
    }
}

void BusyGate::hold(Starter& s)
{
    // WA_ForceDisabled is set only by an explicit setEnabled(false) on the widget itself, so this
    // records the area's own choice, not a disabled parent. m_applying makes the event filter
    // ignore the gate's own change.
    s.wanted = !s.widget->testAttribute(Qt::WA_ForceDisabled);
    m_applying = true;
    s.widget->setEnabled(false);
    m_applying = false;
}

void BusyGate::setBusy(bool busy)
{
    // Repeated signals with the same state change nothing and emit nothing.
    if (busy == m_busy)
        return;
    m_busy = busy;
    for (Starter& s : m_starters) {
        if (!s.widget)
            continue;
        if (busy) {
            hold(s);
        } else {
            m_applying = true;
            // Restores the wanted state rather than enabling, so a control its area had disabled
            // stays disabled.
            s.widget->setEnabled(s.wanted);
            m_applying = false;
        }
    }
    emit busyChanged(busy);
}

void BusyGate::press(QAbstractButton* button)
{
    // A disabled button while idle is the area's own choice, so it gets neither a click nor the
    // hint.
    if (button->isEnabled())
        button->click();
    else if (m_busy)
        refuse();
}

bool BusyGate::eventFilter(QObject* watched, QEvent* event)
{
    // An area enabling one of its starters while an action runs: remember it for afterwards.
    if (event->type() == QEvent::EnabledChange && m_busy && !m_applying) {
        for (Starter& s : m_starters) {
            // The widget was just enabled by its area: hold() records wanted = true and disables
            // it again until the action ends.
            if (s.widget == watched && !s.widget->testAttribute(Qt::WA_ForceDisabled))
                hold(s);
        }
    }
    return QObject::eventFilter(watched, event);
}

BusyLine::BusyLine(BusyGate& gate, QWidget* parent)
    : QLabel(parent)
    , m_gate(gate)
{
    setObjectName("BusyLine");
    setStyleSheet("#BusyLine { color: rgb(192, 0, 0); }");
    m_hintTime.setSingleShot(true);
    // Once a close is pending, its note keeps the line; a refused start no longer overwrites it.
    connect(&gate, &BusyGate::refused, this, [this] {
        if (m_closePending)
            return;
        setText(refusedText());
        m_hintTime.start(kHintMs);
    });
    connect(&m_hintTime, &QTimer::timeout, this, &BusyLine::clearHintWhenDone);
    connect(&gate, &BusyGate::busyChanged, this, [this](bool busy) {
        // If the action ends after the hint's timer has already run out, the hint is cleared here;
        // otherwise the timeout clears it.
        if (!busy && !m_hintTime.isActive())
            clearHintWhenDone();
    });
}

void BusyLine::clearHintWhenDone()
{
    // At the timeout the hint stays while the action still runs, so it lasts at least kHintMs and
    // until the end of the action.
    if (!m_closePending && !m_gate.busy())
        clear();
}

void BusyLine::showClosePending()
{
    m_closePending = true;
    setText(closePendingText());
}

QString BusyLine::refusedText()
{
    return QStringLiteral("正在与设备通信，请稍候再试");
}

QString BusyLine::closePendingText()
{
    return QStringLiteral("正在等待与设备的通信结束，结束后窗口自动关闭");
}

StopButton::StopButton(BusyGate& gate, SerialLink& link, QWidget* parent)
    : QPushButton(stopText(), parent)
{
    setObjectName("StopButton");
    setVisible(gate.busy());
    connect(&gate, &BusyGate::busyChanged, this, [this](bool busy) {
        // Re-enables the button after a click disabled it, so the next action can be stopped
        // again.
        setEnabled(true);
        setVisible(busy);
    });
    connect(this, &QPushButton::clicked, this, [this, &link] {
        link.requestStop();
        // Disabled after one click, so the stop is requested once per action.
        setEnabled(false);
    });
}

QString StopButton::stopText()
{
    return QStringLiteral("停止");
}

bool StoppableOperator::stopped() const
{
    return m_link.stopRequested();
}

void StoppableOperator::message(const QString& text, const QString& title, Icon icon)
{
    if (!stopped())
        inner().message(text, title, icon);
}

bool StoppableOperator::confirm(const QString& text, const QString& title, Icon icon, bool defaultYes)
{
    // Once stopped, the question is not shown and the answer is No.
    return !stopped() && inner().confirm(text, title, icon, defaultYes);
}

void StoppableOperator::timedNotice(const QString& text, int ms)
{
    if (!stopped())
        inner().timedNotice(text, ms);
}

void StoppableOperator::beep()
{
    if (!stopped())
        inner().beep();
}

void StoppableOperator::report(const QString& title, const QString& text)
{
    if (!stopped())
        inner().report(title, text);
}
