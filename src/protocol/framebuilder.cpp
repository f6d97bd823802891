/*
 * Assembles a command frame. The header starts with the two sync bytes, the address and the
 * command byte, and chained byte, bytes and word calls append parameters to it. The target's
 * address queue is held apart so that it can be written separately. queueCount appends the queue's
 * size as one byte, which the target constructor has already set.
 */
#include "protocol/framebuilder.h"

namespace protocol {

FrameBuilder::FrameBuilder(quint8 address, Command command)
{
    m_header.reserve(16);
    m_header.append(static_cast<char>(kSync0));
    m_header.append(static_cast<char>(kSync1));
    m_header.append(static_cast<char>(address));
    m_header.append(static_cast<char>(commandByte(command)));
}

FrameBuilder::FrameBuilder(const TargetSelection& target, Command command)
    : FrameBuilder(target.address, command)
{
    m_queue = target.queue;
}

FrameBuilder& FrameBuilder::byte(quint8 value)
{
    m_header.append(static_cast<char>(value));
    return *this;
}

FrameBuilder& FrameBuilder::bytes(std::initializer_list<quint8> values)
{
    for (quint8 v : values)
        byte(v);
    return *this;
}

FrameBuilder& FrameBuilder::bytes(const QByteArray& values)
{
    m_header.append(values);
    return *this;
}

FrameBuilder& FrameBuilder::word(int value)
{
    // High byte first: 0x1234 appends 0x12, then 0x34.
    byte(static_cast<quint8>((value >> 8) & 0xFF));
    return byte(static_cast<quint8>(value & 0xFF));
}

FrameBuilder& FrameBuilder::queueCount()
{
    return byte(static_cast<quint8>(m_queue.size()));
}

QByteArray frameHeader(quint8 address, Command command, std::initializer_list<quint8> params)
{
    return FrameBuilder(address, command).bytes(params).header();
}

} // namespace protocol
