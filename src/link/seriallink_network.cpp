// The serial link when the port list names a serial device server: the same
// open, write, drain and read as on a local port, over a Transport.
#include "link/seriallink.h"

#include "link/porterrors.h"
#include "link/portnames.h"
#include "link/transport.h"

bool SerialLink::canSetRate() const
{
    const auto address = portnames::networkAddress(device());
    return !address || address->kind != portnames::NetworkAddress::Kind::RawTcp;
}

int SerialLink::openNetwork(Operator& op, bool report)
{
    m_rx.clear();
    m_failureReported = false;
    const QString name = device();
    const int baud = baudRate();
    const auto address = portnames::networkAddress(name);
    int number = 0;
    if (!address) {
        number = porterrors::kPortMissing; // a malformed name leads to no port
    } else if (baud <= 0) {
        number = porterrors::kBaudUnsupported;
    } else if (address->kind == portnames::NetworkAddress::Kind::RawTcp && name == m_netFixedName &&
               baud != m_netFixedBaud) {
        // The program cannot set this line's rate: never let a change pass as done.
        number = porterrors::kReadOnlySetting;
    } else {
        m_net = Transport::create(*address);
        number = m_net->open(baud);
        if (number == 0 && address->kind == portnames::NetworkAddress::Kind::RawTcp && name != m_netFixedName) {
            m_netFixedName = name;
            m_netFixedBaud = baud;
        }
    }
    if (number != 0) {
        m_net.reset();
        if (report)
            reportPortError(op, number);
        return number;
    }
    return 0;
}

void SerialLink::closeNetwork()
{
    if (!m_net)
        return;
    m_net->close();
    m_net.reset();
}

void SerialLink::drainNetwork()
{
    if (!m_net)
        return;
    if (const int number = m_net->drain()) {
        fail(number);
        m_net.reset();
    }
}

bool SerialLink::waitNetwork(int timeoutMs)
{
    if (!m_net)
        return false;
    if (const int number = m_net->waitForReadyRead(timeoutMs)) {
        fail(number);
        m_net.reset();
        return false;
    }
    m_rx += m_net->readAll();
    return true;
}
