/*
 * Keeps a serial line's far end in memory. MemoryPeer and every MemoryLine made by maker() share
 * one State. Each write appends to written, fires matching answer() triggers and asks the rule,
 * scheduling replies into coming by arrival time. Reads move arrivals that timing::now() has
 * reached into rx, so a FakeClock decides when replies become readable. failWith stores an error
 * that open refuses with and that closes an open line on its next use.
 */
#include "support/memoryline.h"

#include <chrono>

#include "link/line.h"
#include "link/porterrors.h"
#include "link/timing.h"

using Clock = std::chrono::steady_clock;

// Every field is read and written only under mutex; the shared_ptr keeps it alive while lines made
// by maker() outlive a reopen.
struct MemoryPeer::State {
    mutable std::mutex mutex;
    std::condition_variable arrived;
    struct Pending {
        QByteArray trigger;
        QList<Send> sends;
        // Length of written when answer() was called; the trigger is looked for only from there,
        // so earlier bytes cannot fire it.
        qsizetype from;
    };
    QList<Pending> pending;
    MemoryPeer::Rule rule;
    struct Arrival {
        Clock::time_point at;
        QByteArray bytes;
    };
    // Sorted by arrival time, earliest first, which lets takeDue stop at the first arrival not yet
    // due.
    QList<Arrival> coming;
    QByteArray rx;
    QByteArray written;
    QList<Write> writes;
    int failure = 0;
    int baud = 0;

    // Moves what is due into rx. Locked.
    void takeDue()
    {
        // Measured on timing's clock, so under a FakeClock arrivals come due only as that clock
        // moves.
        const auto now = timing::now();
        while (!coming.isEmpty() && coming.first().at <= now)
            rx += coming.takeFirst().bytes;
    }
    void schedule(Clock::time_point at, const QByteArray& bytes)
    {
        // Walks back past later arrivals only, so equal times keep scheduling order: with coming
        // at 5, 10, 10, 20 and at 10, i goes from 4 to 3 and the new piece lands after both 10s.
        qsizetype i = coming.size();
        while (i > 0 && coming.at(i - 1).at > at)
            --i;
        coming.insert(i, {at, bytes});
        // Wakes a line waiting on the condition variable so it recomputes its wake time with this
        // arrival.
        arrived.notify_all();
    }
};

namespace {

class MemoryLine : public Line {
public:
    explicit MemoryLine(std::shared_ptr<MemoryPeer::State> state)
        : m_state(std::move(state))
    {
    }
    int open(int baud) override
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->failure != 0)
            return m_state->failure;
        m_state->baud = baud;
        // Drops whatever is already due along with rx, so a fresh open starts without old input;
        // later arrivals stay queued.
        m_state->takeDue();
        m_state->rx.clear();
        m_open = true;
        return 0;
    }
    bool isOpen() const override { return m_open; }
    void close() override { m_open = false; }
    void abandon() override { m_open = false; }
    int write(const QByteArray& bytes) override
    {
        std::lock_guard lock(m_state->mutex);
        if (const int number = failure())
            return number;
        const auto now = timing::now();
        m_state->writes.append({now, bytes});
        m_state->written += bytes;
        for (qsizetype i = 0; i < m_state->pending.size();) {
            const auto& p = m_state->pending.at(i);
            // Looking at written rather than bytes lets a trigger span several writes.
            if (!m_state->written.mid(p.from).contains(p.trigger)) {
                ++i;
                continue;
            }
            // Delays add up: pieces {10, A} and {5, B} arrive at now+10 ms and now+15 ms.
            auto at = now;
            for (const MemoryPeer::Send& send : p.sends) {
                at += std::chrono::milliseconds(send.delayMs);
                m_state->schedule(at, send.bytes);
            }
            // Removed without advancing i, so the next entry slides into place and each trigger
            // answers once.
            m_state->pending.removeAt(i);
        }
        if (m_state->rule) {
            auto at = now;
            // The rule runs with the state locked, so it must not call MemoryPeer; it is asked on
            // every write, so pieces it returns again are scheduled again.
            for (const MemoryPeer::Send& send : m_state->rule(m_state->written)) {
                at += std::chrono::milliseconds(send.delayMs);
                m_state->schedule(at, send.bytes);
            }
        }
        return 0;
    }
    int drain() override
    {
        std::lock_guard lock(m_state->mutex);
        return failure();
    }
    int waitForReadyRead(int timeoutMs) override
    {
        return waitReadableUntil(timing::now() + std::chrono::milliseconds(timeoutMs));
    }
    int waitReadableUntil(Clock::time_point deadline) override
    {
        std::unique_lock lock(m_state->mutex);
        for (;;) {
            if (const int number = failure())
                return number;
            m_state->takeDue();
            // 0 means either that bytes are waiting or that the deadline has passed.
            if (!m_state->rx.isEmpty() || timing::now() >= deadline)
                return 0;
            auto until = deadline;
            // Waking no later than the next arrival lets it be moved into rx on time.
            if (!m_state->coming.isEmpty())
                until = std::min(until, m_state->coming.first().at);
            if (timing::clockSource()) {
                // A test's clock moves by this wait, to the next arrival at the latest.
                lock.unlock();
                timing::sleepUntil(until);
                lock.lock();
            } else {
                // Wakes early when schedule or failWith notifies.
                m_state->arrived.wait_until(lock, until);
            }
        }
    }
    QByteArray readAll() override
    {
        std::lock_guard lock(m_state->mutex);
        m_state->takeDue();
        QByteArray out;
        // Swapping hands over all of rx and leaves it empty.
        out.swap(m_state->rx);
        return out;
    }
    void discardInput() override
    {
        std::lock_guard lock(m_state->mutex);
        m_state->takeDue();
        m_state->rx.clear();
    }

private:
    // Locked.
    int failure()
    {
        // Only the first use after failWith reports the stored number; that use closes the line,
        // so later uses report kNotOpen.
        if (!m_open)
            return porterrors::kNotOpen;
        if (m_state->failure != 0)
            m_open = false;
        return m_state->failure;
    }

    std::shared_ptr<MemoryPeer::State> m_state;
    bool m_open = false;
};

} // namespace

MemoryPeer::MemoryPeer()
    : m_state(std::make_shared<State>())
{
}

MemoryPeer::~MemoryPeer() = default;

void MemoryPeer::answer(const QByteArray& trigger, QList<Send> sends)
{
    std::lock_guard lock(m_state->mutex);
    // Records where written ends now so the trigger is matched only in later writes.
    m_state->pending.append({trigger, std::move(sends), m_state->written.size()});
}

void MemoryPeer::setRule(Rule rule)
{
    std::lock_guard lock(m_state->mutex);
    m_state->rule = std::move(rule);
}

void MemoryPeer::sendNow(const QByteArray& bytes)
{
    std::lock_guard lock(m_state->mutex);
    m_state->schedule(timing::now(), bytes);
}

void MemoryPeer::failWith(int number)
{
    std::lock_guard lock(m_state->mutex);
    m_state->failure = number;
    // Wakes waiting lines so they return the failure instead of sleeping to their deadline.
    m_state->arrived.notify_all();
}

SerialLink::LineMaker MemoryPeer::maker()
{
    // The device name is ignored; each call gives a new line onto the same state.
    return [state = m_state](const QString&) { return std::make_unique<MemoryLine>(state); };
}

QList<MemoryPeer::Write> MemoryPeer::writes() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->writes;
}

QByteArray MemoryPeer::written() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->written;
}

int MemoryPeer::openedAt() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->baud;
}
