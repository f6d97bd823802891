#include "app/common/guioperator.h"

#include <algorithm>
#include <cstdio>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include "link/timing.h"

namespace {
// How often the "操作完成" wait on the device thread looks whether the program is ending.
constexpr int kAbandonLookMs = 50;
} // namespace

GuiOperator::GuiOperator(QWidget* window, Hooks hooks, QObject* parent)
    : QObject(parent)
    , m_window(window)
    , m_hooks(std::move(hooks))
{
}

QWidget* GuiOperator::dialogParent() const
{
    // The window the operator is using when it is one of the program's own (the service window, Form2 in
    // its factory reset role, a message box over them): a box centred on the main window would appear away
    // from where the operator is looking, perhaps behind the window in use.
    QWidget* active = QApplication::activeWindow();
    for (QWidget* w = active; w && m_window; w = w->parentWidget()) {
        if (w == m_window)
            return active;
    }
    return m_window;
}

void GuiOperator::onGui(const std::function<void()>& fn)
{
    if (QThread::currentThread() == thread())
        fn();
    else
        QMetaObject::invokeMethod(this, fn, Qt::BlockingQueuedConnection);
}

namespace {
QMessageBox::Icon boxIcon(Operator::Icon icon)
{
    switch (icon) {
    case Operator::Icon::None: return QMessageBox::NoIcon;
    case Operator::Icon::Information: return QMessageBox::Information;
    case Operator::Icon::Warning: return QMessageBox::Warning;
    case Operator::Icon::Critical: return QMessageBox::Critical;
    case Operator::Icon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}
} // namespace

std::unique_ptr<QMessageBox> MakeMessageBox(const QString& text, const QString& title, Operator::Icon icon,
                                            bool question, bool defaultYes, QWidget* parent)
{
    const QMessageBox::StandardButtons buttons = question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok;
    auto box = std::make_unique<QMessageBox>(boxIcon(icon), title, text, buttons, parent);
    if (question)
        box->setDefaultButton(defaultYes ? QMessageBox::Yes : QMessageBox::No);
    return box;
}

void GuiOperator::message(const QString& text, const QString& title, Icon icon)
{
    onGui([&] {
        if (abandoned()) {
            // No box holds up the end; what it would have said (a save that failed on the way out) is not lost.
            std::fprintf(stderr, "captiondesk: %s\n", qPrintable(QString(text).replace(QStringLiteral("\r\n"), " ")));
            return;
        }
        if (m_interceptor) {
            m_interceptor(text, title, icon, false);
            return;
        }
        MakeMessageBox(text, title, icon, false, false, dialogParent())->exec();
    });
}

bool GuiOperator::confirm(const QString& text, const QString& title, Icon icon, bool defaultYes)
{
    bool answer = false;
    onGui([&] {
        if (abandoned())
            return;
        if (m_interceptor) {
            answer = m_interceptor(text, title, icon, true);
            return;
        }
        answer = MakeMessageBox(text, title, icon, true, defaultYes, dialogParent())->exec() == QMessageBox::Yes;
    });
    return answer;
}

void GuiOperator::busyNotice(const QString& text)
{
    onGui([&] {
        if (m_hooks.showNotice)
            m_hooks.showNotice(text);
    });
}

void GuiOperator::hideNotice()
{
    onGui([&] {
        if (m_hooks.hideNotice)
            m_hooks.hideNotice();
    });
}

void GuiOperator::timedNotice(const QString& text, int ms)
{
    if (abandoned())
        return;
    busyNotice(text);
    beep();
    if (QThread::currentThread() == thread()) {
        // On the GUI thread the notice still has to paint while it waits.
        QEventLoop loop;
        m_noticeWait = &loop;
        QTimer::singleShot(timing::ms(ms), &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        m_noticeWait = nullptr;
    } else {
        // In slices, so that a program that is ending does not sit out the notice.
        const auto deadline = timing::now() + std::chrono::milliseconds(timing::ms(ms));
        while (!abandoned() && timing::now() < deadline)
            timing::sleepUntil(std::min(deadline, timing::now() + std::chrono::milliseconds(kAbandonLookMs)));
    }
    hideNotice();
}

void GuiOperator::abandon()
{
    m_abandoned = true;
    if (m_noticeWait)
        m_noticeWait->quit();
    CloseModalDialogs();
}

namespace {
// The button that answers a box without consequences: No, Cancel, or the only one there is (OK).
QAbstractButton* cancelButton(QMessageBox* box)
{
    if (!box)
        return nullptr;
    if (QAbstractButton* b = box->escapeButton())
        return b;
    for (QMessageBox::StandardButton which : {QMessageBox::No, QMessageBox::Cancel, QMessageBox::Abort}) {
        if (QAbstractButton* b = box->button(which))
            return b;
    }
    const QList<QAbstractButton*> buttons = box->buttons();
    return buttons.size() == 1 ? buttons.first() : nullptr;
}
} // namespace

void CloseModalDialogs()
{
    // A popup menu runs a loop of its own (a context menu's exec()).
    for (int guard = 0; guard < 16 && QApplication::activePopupWidget(); ++guard)
        QApplication::activePopupWidget()->close();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(w);
        if (!dialog || !dialog->isVisible() || !dialog->isModal())
            continue;
        if (QAbstractButton* cancel = cancelButton(qobject_cast<QMessageBox*>(dialog)))
            cancel->click();
        else
            dialog->reject();
    }
}

void GuiOperator::beep()
{
    onGui([] { QApplication::beep(); });
}

void GuiOperator::progress(int done, int total, const QString& what)
{
    QMetaObject::invokeMethod(
        this,
        [this, done, total, what] {
            if (m_hooks.progress)
                m_hooks.progress(done, total, what);
        },
        Qt::QueuedConnection);
}

void GuiOperator::report(const QString& title, const QString& text)
{
    onGui([&] {
        if (!abandoned() && m_hooks.report)
            m_hooks.report(title, text);
    });
}
