#pragma once

#include <initializer_list>
#include <vector>

#include <QLabel>
#include <QPointer>
#include <QTimer>

class DeviceWorker;
class QAbstractButton;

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
