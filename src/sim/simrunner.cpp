#include "sim/simrunner.h"

#include <chrono>
#include <condition_variable>

namespace {
qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Ten bits per byte on the line: start, eight data bits, stop.
std::chrono::microseconds lineTime(qsizetype bytes, int speed)
{
    return std::chrono::microseconds(speed > 0 ? bytes * 10 * 1000000LL / speed : 0);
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
    if (m_thread.joinable())
        return true;
    // The line is opened on the thread that uses it (a serial port belongs to its thread).
    std::mutex m;
    std::condition_variable cv;
    int opened = -1;
    m_stop = false;
    m_thread = std::thread([&, this] {
        const bool ok = m_io->open();
        {
            // Notified under the lock: start() may return and drop m and cv right after.
            std::lock_guard lock(m);
            opened = ok ? 1 : 0;
            cv.notify_one();
        }
        if (ok)
            run();
    });
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return opened >= 0; });
    if (opened == 0) {
        m_error = m_io->error();
        m_thread.join();
        return false;
    }
    return true;
}

void SimRunner::stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void SimRunner::pace(qsizetype bytes, int speed)
{
    if (m_rate && speed > 0)
        std::this_thread::sleep_for(lineTime(bytes, speed));
}

void SimRunner::run()
{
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
        const int maxBytes = m_rate && speedBefore > 0 ? std::max(1, speedBefore / 10 / 200) : 1 << 20;
        const QByteArray in = m_io->read(int(wait), maxBytes);
        // The speed the bytes came at: the PC may have reopened the line while we waited.
        const int speed = m_io->lineSpeed();
        pace(in.size(), speed);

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
        for (const SimLine::Event& e : events) {
            if (onEvent)
                onEvent(e);
            if (!e.heardBy.isEmpty())
                changed = true;
        }
        if (machineSpeed > 0)
            m_io->followMachineSpeed(machineSpeed);
        if (!out.isEmpty()) {
            if (m_rate && speed > 0) {
                const int slice = std::max(1, speed / 10 / 200);
                for (qsizetype i = 0; i < out.size() && !m_stop; i += slice) {
                    const QByteArray piece = out.mid(i, slice);
                    m_io->write(piece);
                    pace(piece.size(), speed);
                }
            } else {
                m_io->write(out);
            }
        }
        if (changed && onChange)
            onChange();
    }
}
