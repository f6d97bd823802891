#pragma once

#include <initializer_list>

#include <QByteArray>

#include "link/addressing.h"
#include "protocol/command.h"

namespace protocol {

// Builds one command frame: 5A 5B, address, command, then the parameters in
// the order they are appended. The address queue's count is one of those
// parameters (queueCount()); the queue itself follows the header, either in
// the same write (withQueue()) or as a write of its own (header(), then queue()).
//
//     FrameBuilder f(target, Command::CaptionSwitch);
//     f.byte(state).queueCount();
//     link.writeFrame(f.header());
//     link.writeFrame(f.queue());
class FrameBuilder {
public:
    FrameBuilder(quint8 address, Command command);
    // Address and queue of a resolved target.
    FrameBuilder(const TargetSelection& target, Command command);

    FrameBuilder& byte(quint8 value);
    FrameBuilder& bytes(std::initializer_list<quint8> values);
    FrameBuilder& bytes(const QByteArray& values);
    // Two bytes, high byte first.
    FrameBuilder& word(int value);
    // The number of addresses in the queue, at this position of the header.
    FrameBuilder& queueCount();

    // 5A 5B address command and the parameters appended so far.
    const QByteArray& header() const { return m_header; }
    // The address queue (empty for a broadcast or a single address).
    const QByteArray& queue() const { return m_queue; }
    // Header and queue as one write.
    QByteArray withQueue() const { return m_header + m_queue; }

private:
    QByteArray m_header;
    QByteArray m_queue;
};

// A whole header in one call, for frames without a queue: 5A 5B address command params...
QByteArray frameHeader(quint8 address, Command command, std::initializer_list<quint8> params = {});

} // namespace protocol
