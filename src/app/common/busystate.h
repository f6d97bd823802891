#pragma once

#include <initializer_list>
#include <vector>

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "operator/operator.h"
#include "operator/relayoperator.h"

class DeviceWorker;
class QAbstractButton;
class SerialLink;

// While a device action runs (a send, the scan, a read, a maintenance
// command, and the "操作完成" notice that ends one), the controls that would
// start another are disabled; afterwards each gets back the state it had.
// Each area hands over its own starters; nobody else enables or disables them
// for this reason.
class BusyGate : public QObject {
    Q_OBJECT
public:
    explicit BusyGate(DeviceWorker& worker, QObject* parent = nullptr);

    void add(std::initializer_list<QWidget*> starters);
    bool busy() const { return m_busy; }
    // A start that came anyway (a shortcut, a list already open) and was
    // refused: the window says so.
    void refuse() { emit refused(); }
    // A key that stands for a click on button: the click, or the hint when an action runs.
    void press(QAbstractButton* button);

signals:
    void busyChanged(bool busy);
    void refused();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Starter {
        QPointer<QWidget> widget;
        bool wanted = true; // the state the area gave it, restored after the action
    };
    void setBusy(bool busy);
    void hold(Starter& s);

    std::vector<Starter> m_starters;
    bool m_busy = false;
    bool m_applying = false;
};

// The status-bar line for the busy state: the hint for a refused start, kept
// for a few seconds and until the action ends, and the note that a close
// waits for the running action. Progress goes elsewhere, so it never
// overwrites either.
class BusyLine : public QLabel {
    Q_OBJECT
public:
    BusyLine(BusyGate& gate, QWidget* parent);

    // The window was asked to close while an action runs.
    void showClosePending();

    static QString refusedText();
    static QString closePendingText();

private:
    void clearHintWhenDone();

    BusyGate& m_gate;
    QTimer m_hintTime;
    bool m_closePending = false;
};

// The stop control of the status bar: there while a device action runs; a
// click asks the line to stop it (every wait ends, the port is given up).
class StopButton : public QPushButton {
    Q_OBJECT
public:
    StopButton(BusyGate& gate, SerialLink& link, QWidget* parent);

    static QString stopText();
};

// The operator as a stoppable device action sees it: once the person at the
// desk has stopped the action (or closed the window), what the action would
// still say about its end is not shown, and it asks nothing more (No).
class StoppableOperator : public RelayOperator {
public:
    StoppableOperator(Operator& inner, const SerialLink& link)
        : RelayOperator(inner)
        , m_link(link)
    {
    }

    void message(const QString& text, const QString& title, Icon icon) override;
    bool confirm(const QString& text, const QString& title, Icon icon, bool defaultYes) override;
    void timedNotice(const QString& text, int ms) override;
    void beep() override;
    void report(const QString& title, const QString& text) override;

private:
    bool stopped() const;
    const SerialLink& m_link;
};
