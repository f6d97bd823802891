/*
 * Implements SerialIo over a QSerialPort. open sets 8 data bits, no parity, one stop bit and no
 * flow control at the stored speed. read buffers everything the port has and hands out at most
 * maxBytes; write blocks until the port has sent all. Before a successful open, read returns empty
 * and write false.
 */
#include <QSerialPort>

#include "sim/lineio.h"

SerialIo::SerialIo(const QString& device, int baud)
    : m_device(device)
    , m_baud(baud)
{
}

SerialIo::~SerialIo() = default;

bool SerialIo::open()
{
    m_port = std::make_unique<QSerialPort>();
    m_port->setPortName(m_device);
    // Any failing step records the error and drops the port, so later calls see no port.
    if (!m_port->open(QIODevice::ReadWrite) || !m_port->setBaudRate(m_baud) ||
        !m_port->setDataBits(QSerialPort::Data8) || !m_port->setParity(QSerialPort::NoParity) ||
        !m_port->setStopBits(QSerialPort::OneStop) || !m_port->setFlowControl(QSerialPort::NoFlowControl)) {
        m_error = m_port->errorString();
        m_port.reset();
        return false;
    }
    return true;
}

QByteArray SerialIo::read(int timeoutMs, int maxBytes)
{
    if (!m_port)
        return {};
    // Waits only when nothing is buffered or pending; surplus beyond maxBytes stays in m_buffer
    // for the next read.
    if (m_buffer.isEmpty() && m_port->bytesAvailable() == 0)
        m_port->waitForReadyRead(timeoutMs);
    m_buffer += m_port->readAll();
    const QByteArray out = m_buffer.left(maxBytes);
    m_buffer.remove(0, out.size());
    return out;
}

bool SerialIo::write(const QByteArray& bytes)
{
    if (!m_port || m_port->write(bytes) != bytes.size())
        return false;
    // Waits in rounds of up to 1 s; a round with nothing written returns false.
    while (m_port->bytesToWrite() > 0) {
        if (!m_port->waitForBytesWritten(1000))
            return false;
    }
    return true;
}

void SerialIo::followMachineSpeed(int baud)
{
    // The same speed, or no open port, changes nothing.
    if (baud == m_baud || !m_port)
        return;
    m_baud = baud;
    m_port->setBaudRate(baud);
}
