#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include <QObject>
#include <QPointer>

#include "operator/operator.h"

class QEventLoop;
class QMessageBox;
class QWidget;

// The message box the operator sees: OK alone, or Yes and No (a question)
// with the default the operation chose. An empty title stays empty.
std::unique_ptr<QMessageBox> MakeMessageBox(const QString& text, const QString& title, Operator::Icon icon,
                                            bool question, bool defaultYes, QWidget* parent);

// The person at the desk, seen from an operation: message boxes with the
// system's titles and icons, the notice box, beeps and progress. Safe to call
// from the device thread: every call is carried to the GUI thread.
class GuiOperator : public QObject, public Operator {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(const QString&)> showNotice; // NoticeBox with text
        std::function<void()> hideNotice;
        std::function<void(int, int, const QString&)> progress;
        std::function<void(const QString&, const QString&)> report; // Form2 report role
    };

    GuiOperator(QWidget* window, Hooks hooks, QObject* parent = nullptr);

    void message(const QString& text, const QString& title, Icon icon) override;
    bool confirm(const QString& text, const QString& title, Icon icon, bool defaultYes) override;
    void busyNotice(const QString& text) override;
    void hideNotice() override;
    void timedNotice(const QString& text, int ms) override;
    void beep() override;
    void progress(int done, int total, const QString& what) override;
    void report(const QString& title, const QString& text) override;

    // The program is ending (a quit signal): every open message box and modal
    // dialog closes with its cancel answer (a question: No), a running
    // "操作完成" wait ends, and from now on nothing is shown or asked: a message
    // returns at once, a question is answered No. Safe from the GUI thread only.
    void abandon();
    bool abandoned() const { return m_abandoned.load(); }

    // The parent of the message boxes: the program's window the operator is using, else the main window.
    QWidget* dialogParent() const;

    // Test seam: answers message boxes and questions instead of showing them.
    using Interceptor = std::function<bool(const QString& text, const QString& title, Icon icon, bool question)>;
    void setInterceptor(Interceptor interceptor) { m_interceptor = std::move(interceptor); }

private:
    void onGui(const std::function<void()>& fn);
    QPointer<QWidget> m_window;
    Hooks m_hooks;
    Interceptor m_interceptor;
    std::atomic<bool> m_abandoned{false};
    QPointer<QEventLoop> m_noticeWait; // the "操作完成" wait on the GUI thread
};

// Closes every modal dialog and message box of the application and every open
// popup menu: a message box by its escape button (No for a question, OK for a
// message), any other dialog as cancelled. Their exec() loops return.
void CloseModalDialogs();
