#pragma once

#include <chrono>
#include <deque>
#include <vector>

#include "protocol/framedecoder.h"
#include "sim/machine.h"

struct MachineSetup {
    quint8 address = 0;
    int baud = 115200;
    quint8 version = 15;
};

// Several machines on one line, as on an RS-485 bus: every machine sees every
// byte, takes the frames addressed to it when the line runs at its own speed,
// and answers onto the shared line (two answers at once arrive as one jumble).
// No I/O here; SimRunner moves the bytes.
class SimLine {
public:
    // A frame that stops in the middle for this long is given up.
    static constexpr int kIdleFlushMs = 250;

    struct Event {
        qint64 atMs = 0;
        // When the line delivered the end of the bytes that completed this
        // item; with rate emulation the emulated moment, not the moment this
        // thread got round to it. Set by SimRunner.
        std::chrono::steady_clock::time_point takenAt{};
        int lineSpeed = 0;
        FrameDecoder::Item item;
        QList<quint8> heardBy; // addresses (before the frame) of the machines that took it
        QByteArray reply;      // everything they answer, in order
        // A machine (by its address before the frame) that took a new address or rate.
        struct Change {
            quint8 before = 0;
            quint8 address = 0;
            int baud = 0;
        };
        QList<Change> changes;
    };

    explicit SimLine(const QList<MachineSetup>& machines);

    // Bytes from the PC, which sends at lineSpeed.
    QList<Event> receive(const QByteArray& bytes, int lineSpeed, qint64 nowMs);
    // The line has been quiet for kIdleFlushMs: a pending partial frame is finished.
    QList<Event> idle(int lineSpeed, qint64 nowMs);
    bool hasPartialFrame() const { return m_decoder.hasPending(); }
    // Timed closes; true when a machine's screen changed.
    bool tick(qint64 nowMs);

    // Reply bytes that are due by nowMs, in order.
    QByteArray takeDue(qint64 nowMs);
    // When the next reply bytes fall due; -1 when none wait.
    qint64 nextDueMs() const;

    std::vector<Machine>& machines() { return m_machines; }
    const std::vector<Machine>& machines() const { return m_machines; }
    Machine* machine(quint8 address);
    // Every complete frame received, raw, in order.
    const QList<QByteArray>& frames() const { return m_frames; }

private:
    QList<Event> take(const QList<FrameDecoder::Item>& items, int lineSpeed, qint64 nowMs);

    struct Due {
        qint64 atMs;
        QByteArray bytes;
    };
    FrameDecoder m_decoder;
    std::vector<Machine> m_machines;
    std::deque<Due> m_due;
    QList<QByteArray> m_frames;
};
