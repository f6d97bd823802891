#pragma once

#include <functional>

#include <QObject>
#include <QThread>

// Runs device operations one at a time off the GUI thread, so the window keeps
// painting while a reply is awaited. A second job while one runs is refused:
// operations never overlap on the port.
class DeviceWorker : public QObject {
    Q_OBJECT
public:
    explicit DeviceWorker(QObject* parent = nullptr);
    ~DeviceWorker() override;

    // Starts job on the device thread; false (and nothing runs) when busy.
    // done, when given, runs on the caller's (GUI) thread after the job.
    bool submit(std::function<void()> job, std::function<void()> done = {});
    bool busy() const { return m_busy; }
    // Returns once the running job (if any) has finished, running the event loop meanwhile.
    void waitIdle();

signals:
    void busyChanged(bool busy);

private:
    QThread m_thread;
    QObject* m_context = nullptr; // lives on m_thread
    bool m_busy = false;
};
