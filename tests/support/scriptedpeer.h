#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <QByteArray>
#include <QList>

#include "sim/pty.h"

// The far end of a pseudo-terminal for tests. It records every byte it
// receives with the time it came and answers by script.
class ScriptedPeer {
public:
    struct Chunk {
        qint64 atMs; // since the peer started
        QByteArray bytes;
    };
    struct Send {
        int delayMs; // after the trigger (or after the previous send of the same rule)
        QByteArray bytes;
    };
    // Looks at everything received so far; returns what to send (empty: nothing).
    using Rule = std::function<QList<Send>(const QByteArray& received)>;

    ScriptedPeer();
    ~ScriptedPeer();

    QString device() const { return m_pty.slavePath(); }
    int lineSpeed() const { return m_pty.lineSpeed(); }

    // count pieces, gapMs apart: a line that drips (small pieces, long gaps)
    // or floods (large pieces, short gaps).
    static QList<Send> stream(const QByteArray& piece, int count, int gapMs);

    // Once the received stream contains trigger (counted from now), send the
    // pieces; each trigger answers once.
    void answer(const QByteArray& trigger, QList<Send> sends);
    // Sends immediately (from the peer's thread).
    void sendNow(const QByteArray& bytes);
    // A general rule, consulted after every received chunk.
    void setRule(Rule rule);

    // Every line speed the program set while the peer watched, in order
    // (a port opened for a few milliseconds or longer shows up here).
    QList<int> speedsSeen() const;

    QList<Chunk> chunks() const;
    QByteArray received() const;
    void clearReceived();
    // Waits until at least n bytes have arrived in total; false on time-out.
    bool waitForBytes(int n, int timeoutMs) const;

private:
    void run();

    Pty m_pty;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cv;
    QList<Chunk> m_chunks;
    QByteArray m_received;
    struct Pending {
        QByteArray trigger;
        QList<Send> sends;
        qsizetype from;
    };
    QList<Pending> m_pending;
    QList<QByteArray> m_outbox;
    Rule m_rule;
    QList<int> m_speeds;
    qint64 m_startNs = 0;
};
