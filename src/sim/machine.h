#pragma once

#include <QList>

#include "protocol/framedecoder.h"
#include "sim/fault.h"
#include "sim/machinestate.h"

// A reply as it leaves the machine: pieces with the pause before each.
struct ReplyPiece {
    int delayMs = 0;
    QByteArray bytes;
};
using Reply = QList<ReplyPiece>;

// One caption machine: takes the frames that reach it and answers those that
// have a reply. Which frames it hears at all (line speed) is the line's business.
class Machine {
public:
    // Pause between the two parts of a two-part reply (status, static caption):
    // the PC reads them with two separate reads.
    static constexpr int kSecondPartGapMs = 30;

    Machine(quint8 address, int baud, quint8 version);

    const MachineState& state() const { return m_state; }
    MachineState& state() { return m_state; }
    quint8 address() const { return m_state.address; }
    int baud() const { return m_state.baud; }

    // Applies a frame that reaches this machine; returns its reply (possibly
    // empty). nowMs is the line's clock, for the timed closes.
    Reply handle(const DecodedFrame& frame, qint64 nowMs);
    // Lets timed closes fall due; true when the screen changed.
    bool tick(qint64 nowMs);

    // The 3-byte header and the body of the status reply to 0x84.
    QByteArray statusHeader() const;
    QByteArray statusBody() const;
    // The 4 bytes and the text of the static caption reply to 90 55 09.
    QByteArray staticCaptionInfo() const;

    // One fault for every frame (or the frames it names); replaces the others.
    void setFault(const Fault& fault) { m_faults = {fault}; }
    // Faults are tried in the order they were added; the first that names the frame applies.
    void addFault(const Fault& fault) { m_faults.append(fault); }
    Reply applyFault(const DecodedFrame& frame, Reply reply);
    // How long the machine takes before its 55 to 90 00 and to each font block.
    void setFontDelays(int readyMs, int blockMs)
    {
        m_fontReadyMs = readyMs;
        m_fontBlockMs = blockMs;
    }

private:
    void restart();
    void displayCode(quint8 save, quint8 code);
    void staticText(const DecodedFrame& f, qint64 nowMs);
    void staticPicture(const DecodedFrame& f, qint64 nowMs);
    void pictureDisplay(const DecodedFrame& f);
    void scrollParameters(const QByteArray& p);
    void pictureMessage(const DecodedFrame& f);

    MachineState m_state;
    QList<Fault> m_faults;
    int m_fontReadyMs = 0;
    int m_fontBlockMs = 0;
};
