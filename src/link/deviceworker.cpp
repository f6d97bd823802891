/*
 * Runs jobs on one thread that owns a context object. submit queues a job onto that context;
 * afterwards a queued call back to the worker's own thread clears m_busy, emits busyChanged and
 * runs done. m_busy is only changed on that owning thread. The destructor stops the thread after
 * the job in progress returns, and the context is deleted when the thread finishes.
 */
#include "link/deviceworker.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QPointer>

DeviceWorker::DeviceWorker(QObject* parent)
    : QObject(parent)
{
    m_thread.setObjectName(QStringLiteral("device"));
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_context, &QObject::deleteLater);
    m_thread.start();
}

DeviceWorker::~DeviceWorker()
{
    m_thread.quit();
    m_thread.wait();
}

bool DeviceWorker::submit(std::function<void()> job, std::function<void()> done)
{
    if (m_busy)
        return false;
    m_busy = true;
    emit busyChanged(true);
    // The guard lets a job that outlives the worker skip the callback instead of touching a
    // destroyed object.
    QPointer<DeviceWorker> self(this);
    QMetaObject::invokeMethod(
        m_context,
        [self, job = std::move(job), done = std::move(done)]() mutable {
            job();
            if (!self)
                return;
            QMetaObject::invokeMethod(
                self.data(),
                [self, done = std::move(done)]() {
                    if (!self)
                        return;
                    self->m_busy = false;
                    emit self->busyChanged(false);
                    if (done)
                        done();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    return true;
}

void DeviceWorker::waitIdle()
{
    if (!m_busy)
        return;
    // The job's end arrives as a queued call on this thread: the loop runs until it has.
    QEventLoop loop;
    // The connection's context is the loop, so the connection ends when the loop goes out of
    // scope.
    connect(this, &DeviceWorker::busyChanged, &loop, [&loop](bool busy) {
        if (!busy)
            loop.quit();
    });
    loop.exec();
}
