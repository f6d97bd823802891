/*
 * Serves the simulated line over a TCP listening socket, one PC at a time. open() checks the host
 * is a numeric IPv4 address and starts listening; read() first accepts a client and afterwards
 * returns that client's bytes; write() sends replies to it and blocks until they are flushed.
 * Every socket call uses Qt's blocking waits, so open, read and write must run on the same thread.
 * A client that disconnects or fails a write is dropped, and the next connection is then accepted;
 * the line speed is only a stored number, reported and updated.
 */
#include "sim/tcplisten.h"

#include <algorithm>

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

TcpListenIo::TcpListenIo(const QString& host, int port, int baud)
    : m_host(host)
    , m_port(port)
    , m_baud(baud)
{
}

TcpListenIo::~TcpListenIo()
{
    dropClient();
}

bool TcpListenIo::parse(const QString& text, QString& host, int& port)
{
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon <= 0)
        return false;
    bool ok = false;
    port = text.mid(colon + 1).toInt(&ok);
    host = text.left(colon);
    QHostAddress probe;
    return ok && port >= 0 && port <= 65535 && probe.setAddress(host) &&
           probe.protocol() == QAbstractSocket::IPv4Protocol;
}

bool TcpListenIo::open()
{
    QHostAddress address;
    if (!address.setAddress(m_host) || address.protocol() != QAbstractSocket::IPv4Protocol) {
        m_error = QStringLiteral("not an IPv4 address: ") + m_host;
        return false;
    }
    m_server = std::make_unique<QTcpServer>();
    // Only one connection waits in the queue while the current client is served.
    m_server->setMaxPendingConnections(1);
    if (!m_server->listen(address, quint16(m_port))) {
        m_error = m_server->errorString();
        m_server.reset();
        return false;
    }
    // The port is read back from the server, so a requested port 0 reports the port actually
    // taken.
    m_device = QStringLiteral("tcp://%1:%2").arg(m_host).arg(m_server->serverPort());
    return true;
}

void TcpListenIo::dropClient()
{
    if (m_client) {
        m_client->abort();
        m_client.reset();
    }
}

QByteArray TcpListenIo::read(int timeoutMs, int maxBytes)
{
    if (!m_server)
        return {};
    // Accepting uses up this call: it returns nothing even when a client arrives, and that
    // client's bytes come on the next read.
    if (!m_client) {
        if (!m_server->hasPendingConnections() && !m_server->waitForNewConnection(std::max(timeoutMs, 0)))
            return {};
        QTcpSocket* client = m_server->nextPendingConnection();
        if (client) {
            // The unique_ptr owns the socket from here, so the server must no longer be its
            // parent.
            client->setParent(nullptr);
            client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            m_client.reset(client);
        }
        return {};
    }
    // Waits only when nothing is buffered; a timeout drops the client only if it has disconnected
    // and has no bytes left to read.
    if (m_client->bytesAvailable() == 0 && !m_client->waitForReadyRead(std::max(timeoutMs, 0))) {
        // The PC went away; the next one may connect.
        if (m_client->state() != QAbstractSocket::ConnectedState && m_client->bytesAvailable() == 0)
            dropClient();
        return {};
    }
    // Reads at least 1 and at most 65536 bytes, whatever maxBytes asks for.
    return m_client->read(std::max(1, std::min(maxBytes, 65536)));
}

bool TcpListenIo::write(const QByteArray& bytes)
{
    // With nobody connected the answers go nowhere, as on an unplugged line.
    if (!m_client)
        return true;
    // A write that queues only part of the bytes drops the client and reports failure.
    if (m_client->write(bytes) != bytes.size()) {
        dropClient();
        return false;
    }
    // Blocks until the socket has flushed everything, allowing up to 5 s per wait; a stall drops
    // the client.
    while (m_client->bytesToWrite() > 0) {
        if (!m_client->waitForBytesWritten(5000)) {
            dropClient();
            return false;
        }
    }
    return true;
}
