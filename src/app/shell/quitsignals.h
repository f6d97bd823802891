#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP (logout, shutdown, Ctrl+C, a closed terminal)
// become a signal on the GUI thread, so that they end the program through the
// window's ordinary close, saves included. The handler only writes the signal's
// number into a socket pair; the rest runs from the event loop. One at a time.
class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;
    // False when the socket pair or a handler could not be set up; the signals then end the program as before.
    bool installed() const { return m_installed; }

signals:
    void quitRequested(int signalNumber);

private:
    void readSignal();

    QSocketNotifier* m_notifier = nullptr;
    bool m_installed = false;
};
