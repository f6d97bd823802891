/*
 * Plays the far end of a pseudo-terminal on its own thread. run() loops: it reads from the pty,
 * notes line speed changes, records chunks, fires triggers and the rule into a schedule local to
 * the thread, then writes the outbox and whatever has come due. Test threads share the recorded
 * data, pending triggers, outbox and rule with the loop under m_mutex. The destructor sets m_stop
 * and joins the thread.
 */
#include "support/scriptedpeer.h"

#include <chrono>

namespace {
qint64 nowNs()
{
    // Nanoseconds on the steady clock, the base for chunk times and send deadlines.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

ScriptedPeer::ScriptedPeer()
    : m_startNs(nowNs())
{
    m_thread = std::thread([this] { run(); });
}

ScriptedPeer::~ScriptedPeer()
{
    m_stop = true;
    // The loop tests m_stop at the top of each turn, so join waits for the current turn to finish.
    m_thread.join();
}

QList<ScriptedPeer::Send> ScriptedPeer::stream(const QByteArray& piece, int count, int gapMs)
{
    QList<Send> sends;
    sends.reserve(count);
    for (int i = 0; i < count; ++i)
        sends.append({gapMs, piece});
    return sends;
}

void ScriptedPeer::answer(const QByteArray& trigger, QList<Send> sends)
{
    std::lock_guard lock(m_mutex);
    // Records where received ends now so only later bytes can fire the trigger.
    m_pending.append({trigger, std::move(sends), m_received.size()});
}

void ScriptedPeer::sendNow(const QByteArray& bytes)
{
    std::lock_guard lock(m_mutex);
    m_outbox.append(bytes);
}

void ScriptedPeer::setRule(Rule rule)
{
    std::lock_guard lock(m_mutex);
    m_rule = std::move(rule);
}

QList<int> ScriptedPeer::speedsSeen() const
{
    std::lock_guard lock(m_mutex);
    return m_speeds;
}

QList<ScriptedPeer::Chunk> ScriptedPeer::chunks() const
{
    std::lock_guard lock(m_mutex);
    return m_chunks;
}

QByteArray ScriptedPeer::received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

void ScriptedPeer::clearReceived()
{
    std::lock_guard lock(m_mutex);
    m_received.clear();
    m_chunks.clear();
    // received is emptied, so each trigger's search start goes back to 0 in the new stream.
    for (Pending& p : m_pending)
        p.from = 0;
}

bool ScriptedPeer::waitForBytes(int n, int timeoutMs) const
{
    std::unique_lock lock(m_mutex);
    // Woken by the notify after each received chunk.
    return m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_received.size() >= n; });
}

void ScriptedPeer::run()
{
    struct Scheduled {
        qint64 dueNs;
        QByteArray bytes;
    };
    QList<Scheduled> schedule;
    while (!m_stop) {
        const QByteArray in = m_pty.read(1);
        const qint64 now = nowNs();
        if (const int speed = m_pty.lineSpeed(); speed != 0) {
            std::lock_guard lock(m_mutex);
            // Only changes are kept: readings 9600, 9600, 19200 give [9600, 19200].
            if (m_speeds.isEmpty() || m_speeds.last() != speed)
                m_speeds << speed;
        }
        QList<QByteArray> immediate;
        if (!in.isEmpty()) {
            std::lock_guard lock(m_mutex);
            // Whole milliseconds since construction.
            m_chunks.append({(now - m_startNs) / 1000000, in});
            m_received += in;
            for (qsizetype i = 0; i < m_pending.size();) {
                Pending& p = m_pending[i];
                if (m_received.indexOf(p.trigger, p.from) >= 0) {
                    qint64 due = now;
                    for (const Send& s : p.sends) {
                        // Delays add up along the list: {10, A}, {5, B} come due 10 ms and 15 ms
                        // after the trigger.
                        due += qint64(s.delayMs) * 1000000;
                        schedule.append({due, s.bytes});
                    }
                    // Removed without advancing i, so each trigger answers once.
                    m_pending.removeAt(i);
                } else {
                    ++i;
                }
            }
            if (m_rule) {
                qint64 due = now;
                // The rule runs with m_mutex held and sees everything received so far, on every
                // chunk.
                for (const Send& s : m_rule(m_received)) {
                    due += qint64(s.delayMs) * 1000000;
                    schedule.append({due, s.bytes});
                }
            }
            m_cv.notify_all();
        }
        {
            std::lock_guard lock(m_mutex);
            // Taken under the lock, written outside it, so a blocking write never holds m_mutex.
            immediate = m_outbox;
            m_outbox.clear();
        }
        for (const QByteArray& b : immediate)
            m_pty.write(b, 3000);
        // The schedule is not sorted, so each entry is checked against the time on its own.
        for (qsizetype i = 0; i < schedule.size() && !m_stop;) {
            if (schedule[i].dueNs <= nowNs()) {
                // A stream at a program that has gone stops instead of blocking the peer.
                if (!m_pty.write(schedule[i].bytes, 3000))
                    schedule.clear();
                else
                    schedule.removeAt(i);
            } else {
                // Entries not yet due stay for a later turn of the loop.
                ++i;
            }
        }
    }
}
