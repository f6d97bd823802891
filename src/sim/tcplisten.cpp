#include "sim/tcplisten.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

TcpListenIo::TcpListenIo(const QString& host, int port, int baud)
    : m_host(host)
    , m_port(port)
    , m_baud(baud)
{
}

TcpListenIo::~TcpListenIo()
{
    dropClient();
    if (m_listen >= 0)
        ::close(m_listen);
}

bool TcpListenIo::parse(const QString& text, QString& host, int& port)
{
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon <= 0)
        return false;
    bool ok = false;
    port = text.mid(colon + 1).toInt(&ok);
    host = text.left(colon);
    in_addr probe{};
    return ok && port >= 0 && port <= 65535 && ::inet_pton(AF_INET, host.toLatin1().constData(), &probe) == 1;
}

bool TcpListenIo::open()
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(m_port));
    if (::inet_pton(AF_INET, m_host.toLatin1().constData(), &address.sin_addr) != 1) {
        m_error = QStringLiteral("not an IPv4 address: ") + m_host;
        return false;
    }
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    if (m_listen < 0 || ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(m_listen, 1) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    socklen_t length = sizeof address;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
    m_device = QStringLiteral("tcp://%1:%2").arg(m_host).arg(ntohs(address.sin_port));
    return true;
}

void TcpListenIo::dropClient()
{
    if (m_client >= 0)
        ::close(m_client);
    m_client = -1;
}

QByteArray TcpListenIo::read(int timeoutMs, int maxBytes)
{
    pollfd fd{m_client >= 0 ? m_client : m_listen, POLLIN, 0};
    if (fd.fd < 0 || ::poll(&fd, 1, timeoutMs) <= 0)
        return {};
    if (m_client < 0) {
        m_client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (m_client >= 0) {
            const int one = 1;
            ::setsockopt(m_client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        }
        return {};
    }
    QByteArray buffer(std::max(1, std::min(maxBytes, 65536)), Qt::Uninitialized);
    const ssize_t got = ::recv(m_client, buffer.data(), size_t(buffer.size()), 0);
    if (got <= 0) {
        // The PC went away; the next one may connect.
        if (got == 0 || (errno != EINTR && errno != EAGAIN))
            dropClient();
        return {};
    }
    buffer.resize(got);
    return buffer;
}

bool TcpListenIo::write(const QByteArray& bytes)
{
    // With nobody connected the answers go nowhere, as on an unplugged line.
    if (m_client < 0)
        return true;
    qsizetype offset = 0;
    while (offset < bytes.size()) {
        const ssize_t sent = ::send(m_client, bytes.constData() + offset, size_t(bytes.size() - offset), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            dropClient();
            return false;
        }
        offset += sent;
    }
    return true;
}
