#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include <QByteArray>
#include <QList>

#include "link/seriallink.h"

// The far end of a line kept in memory, for tests where a pseudo-terminal
// adds nothing: it records every write as the line was handed it and answers
// by script, each piece after its delay. SerialLink reaches it through
// maker(); every open gets a fresh line onto the same peer.
class MemoryPeer {
public:
    struct Send {
        int delayMs; // after the trigger, or after the previous piece of the same answer
        QByteArray bytes;
    };
    struct Write {
        std::chrono::steady_clock::time_point at;
        QByteArray bytes;
    };

    MemoryPeer();
    ~MemoryPeer();
    MemoryPeer(const MemoryPeer&) = delete;
    MemoryPeer& operator=(const MemoryPeer&) = delete;

    // Once the bytes written from now on contain trigger, the pieces arrive;
    // each trigger answers once.
    void answer(const QByteArray& trigger, QList<Send> sends);
    // Asked after every write with everything written so far; what it
    // returns arrives as answer()'s pieces do.
    using Rule = std::function<QList<Send>(const QByteArray& written)>;
    void setRule(Rule rule);
    // Arrives at once.
    void sendNow(const QByteArray& bytes);
    // Every later use of an open line fails with number, as a vanished port does.
    void failWith(int number);

    SerialLink::LineMaker maker();

    QList<Write> writes() const;
    QByteArray written() const;
    // The rate of the last open (0 before any).
    int openedAt() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};
