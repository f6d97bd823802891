#include "sim/simrunner.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>

#include "link/timing.h"

#ifdef Q_OS_UNIX
#include <pthread.h>
#include <sched.h>
#endif

namespace {
qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Ten bits per byte on the line: start, eight data bits, stop.
std::chrono::nanoseconds lineTime(qsizetype bytes, int speed)
{
    return std::chrono::nanoseconds(speed > 0 ? bytes * 10 * 1000000000LL / speed : 0);
}

// Asks for real-time scheduling for the calling thread; false when refused.
bool raiseToRealtime()
{
#ifdef Q_OS_UNIX
    sched_param param{};
    param.sched_priority = std::max(1, sched_get_priority_min(SCHED_FIFO) + 9);
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
#else
    return false;
#endif
}

// Bytes per read or write while emulating the rate: 5 ms of line.
int sliceFor(int speed)
{
    return std::max(1, speed / 10 / 200);
}
} // namespace

SimRunner::SimRunner(std::unique_ptr<LineIo> io, const QList<MachineSetup>& machines)
    : m_io(std::move(io))
    , m_line(machines)
    , m_startNs(steadyNs())
{
}

SimRunner::~SimRunner()
{
    stop();
}

void SimRunner::setEventHandler(EventHandler handler)
{
    std::lock_guard lock(m_mutex);
    m_onEvent = std::move(handler);
}

void SimRunner::setChangeHandler(std::function<void()> handler)
{
    std::lock_guard lock(m_mutex);
    m_onChange = std::move(handler);
}

qint64 SimRunner::nowMs() const
{
    return (steadyNs() - m_startNs) / 1000000;
}

bool SimRunner::start()
{
    if (m_thread)
        return true;
    // The line is opened on the thread that uses it (a serial port belongs to
    // its thread). A QThread, so that a serial port's notifiers have an event
    // dispatcher to belong to.
    std::mutex m;
    std::condition_variable cv;
    int opened = -1;
    m_stop = false;
    m_thread.reset(QThread::create([&, this] {
        const bool ok = m_io->open();
        {
            // Notified under the lock: start() may return and drop m and cv right after.
            std::lock_guard lock(m);
            opened = ok ? 1 : 0;
            cv.notify_one();
        }
        if (ok)
            run();
    }));
    m_thread->start();
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return opened >= 0; });
    if (opened == 0) {
        m_error = m_io->error();
        m_thread->wait();
        m_thread.reset();
        return false;
    }
    return true;
}

void SimRunner::stop()
{
    m_stop = true;
    if (m_thread) {
        m_thread->wait();
        m_thread.reset();
    }
}

void SimRunner::send(const QByteArray& bytes, int speed)
{
    if (!m_rate || speed <= 0) {
        m_io->write(bytes);
        return;
    }
    // Each slice reaches the PC when its last bit would have.
    auto free = std::max(Clock::now(), m_outFree);
    const int slice = sliceFor(speed);
    for (qsizetype i = 0; i < bytes.size() && !m_stop; i += slice) {
        const QByteArray piece = bytes.mid(i, slice);
        free += lineTime(piece.size(), speed);
        timing::sleepUntil(free);
        m_io->write(piece);
    }
    m_outFree = free;
}

void SimRunner::run()
{
    if (m_rate)
        m_realtime = raiseToRealtime();
    m_lastDrained = m_inFree = m_outFree = Clock::now();
    qint64 lastRxMs = 0;
    while (!m_stop) {
        // Wake for the next reply, for a frame that stopped half-way, or to look at the clock.
        qint64 wait = 20;
        {
            std::lock_guard lock(m_mutex);
            const qint64 due = m_line.nextDueMs();
            if (due >= 0)
                wait = std::min(wait, std::max<qint64>(0, due - nowMs()));
            if (m_line.hasPartialFrame())
                wait = std::min(wait, std::max<qint64>(1, lastRxMs + SimLine::kIdleFlushMs - nowMs()));
        }
        const int speedBefore = m_io->lineSpeed();
        // At the line's rate a 5 ms slice of bytes at a time.
        const int maxBytes = m_rate && speedBefore > 0 ? sliceFor(speedBefore) : 1 << 20;
        const auto before = Clock::now();
        const QByteArray in = m_io->read(int(wait), maxBytes);
        const auto after = Clock::now();
        // The speed the bytes came at: the PC may have reopened the line while we waited.
        const int speed = m_io->lineSpeed();
        auto takenAt = after;
        if (m_rate && speed > 0 && !in.isEmpty()) {
            // The line carries bytes back to back from the moment they were
            // written. Bytes that were already waiting arrived after the last
            // read that left nothing behind, and cannot start before the line
            // came free: the line keeps its own schedule however late this
            // thread wakes. Bytes that this read waited for start now.
            const bool waiting = after - before < std::chrono::milliseconds(1);
            const auto start = waiting ? std::max(m_inFree, m_lastDrained) : std::max(m_inFree, after);
            m_inFree = start + lineTime(in.size(), speed);
            timing::sleepUntil(m_inFree);
            takenAt = m_inFree;
        }
        if (in.size() < maxBytes)
            m_lastDrained = after;

        QList<SimLine::Event> events;
        QByteArray out;
        bool changed = false;
        EventHandler onEvent;
        std::function<void()> onChange;
        int machineSpeed = 0;
        {
            std::lock_guard lock(m_mutex);
            const qint64 now = nowMs();
            if (!in.isEmpty()) {
                events = m_line.receive(in, speed, now);
                lastRxMs = now;
            } else if (m_line.hasPartialFrame() && now - lastRxMs >= SimLine::kIdleFlushMs) {
                events = m_line.idle(speed, now);
            }
            changed = m_line.tick(now);
            out = m_line.takeDue(now);
            onEvent = m_onEvent;
            onChange = m_onChange;
            if (!m_line.machines().empty())
                machineSpeed = m_line.machines().front().baud();
        }
        for (SimLine::Event& e : events) {
            e.takenAt = takenAt;
            if (onEvent)
                onEvent(e);
            if (!e.heardBy.isEmpty())
                changed = true;
        }
        if (machineSpeed > 0)
            m_io->followMachineSpeed(machineSpeed);
        if (!out.isEmpty())
            send(out, speed);
        if (changed && onChange)
            onChange();
    }
}
