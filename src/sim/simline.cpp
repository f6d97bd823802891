/*
 * Simulates machines sharing one line. Received bytes go through one FrameDecoder, each decoded
 * item becomes an Event, and complete frames go to every machine at the current line speed that
 * the frame reaches. Their replies become timed pieces queued in m_due in time order; takeDue
 * hands out the pieces whose time has come and nextDueMs tells when the next one is due. idle
 * flushes the decoder the same way; tick advances the machines' timers.
 */
#include "sim/simline.h"

#include <algorithm>

SimLine::SimLine(const QList<MachineSetup>& machines)
{
    // Construction order is the order in which machines handle each frame.
    for (const MachineSetup& m : machines)
        m_machines.emplace_back(m.address, m.baud, m.version);
}

Machine* SimLine::machine(quint8 address)
{
    for (Machine& m : m_machines) {
        // With duplicate addresses the first machine is returned.
        if (m.address() == address)
            return &m;
    }
    return nullptr;
}

QList<SimLine::Event> SimLine::receive(const QByteArray& bytes, int lineSpeed, qint64 nowMs)
{
    return take(m_decoder.feed(bytes), lineSpeed, nowMs);
}

QList<SimLine::Event> SimLine::idle(int lineSpeed, qint64 nowMs)
{
    return take(m_decoder.flush(), lineSpeed, nowMs);
}

QList<SimLine::Event> SimLine::take(const QList<FrameDecoder::Item>& items, int lineSpeed, qint64 nowMs)
{
    QList<Event> events;
    for (const FrameDecoder::Item& item : items) {
        Event e;
        e.atMs = nowMs;
        e.lineSpeed = lineSpeed;
        e.item = item;
        if (item.kind == FrameDecoder::Item::Kind::Frame) {
            m_frames.append(item.bytes);
            // Replies of several machines start together and mix on the line.
            std::vector<Due> answers;
            for (Machine& m : m_machines) {
                // A machine hears a frame only at its own baud and when the frame reaches its
                // address.
                if (m.baud() != lineSpeed || !item.frame.reaches(m.address()))
                    continue;
                e.heardBy.append(m.address());
                const quint8 addressBefore = m.address();
                const int baudBefore = m.baud();
                // The fault is applied to the handled reply; address and baud are compared before
                // and after, and a change is reported with the new values.
                const Reply reply = m.applyFault(item.frame, m.handle(item.frame, nowMs));
                if (m.address() != addressBefore || m.baud() != baudBefore)
                    e.changes.append({addressBefore, m.address(), m.baud()});
                // Piece delays add up per machine from nowMs, e.g. delays 5 and 10 fall due at now
                // + 5 and now + 15.
                qint64 at = nowMs;
                for (const ReplyPiece& piece : reply) {
                    at += piece.delayMs;
                    answers.push_back({at, piece.bytes});
                    e.reply += piece.bytes;
                }
            }
            for (Due& d : answers)
                m_due.push_back(std::move(d));
            // The stable sort keeps pieces with equal times in machine and piece order.
            std::stable_sort(m_due.begin(), m_due.end(), [](const Due& a, const Due& b) { return a.atMs < b.atMs; });
        }
        // Non-frame items still produce an event, with no hearers and no reply.
        events.append(e);
    }
    return events;
}

bool SimLine::tick(qint64 nowMs)
{
    bool changed = false;
    for (Machine& m : m_machines)
        changed = m.tick(nowMs) || changed;
    return changed;
}

QByteArray SimLine::takeDue(qint64 nowMs)
{
    QByteArray out;
    // Concatenates every piece due by nowMs, earliest first.
    while (!m_due.empty() && m_due.front().atMs <= nowMs) {
        out += m_due.front().bytes;
        m_due.pop_front();
    }
    return out;
}

qint64 SimLine::nextDueMs() const
{
    // -1 when nothing is queued.
    return m_due.empty() ? -1 : m_due.front().atMs;
}
