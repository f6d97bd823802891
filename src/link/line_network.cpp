#include "link/line_network.h"

#include <algorithm>
#include <map>
#include <mutex>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTcpSocket>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <ctime>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#endif

#include "link/porterrors.h"
#include "link/timing.h"

namespace {

// What the connections of this process found out about each server.
std::mutex g_reportsMutex;
std::map<QString, bool>& reportsByServer()
{
    static std::map<QString, bool> known;
    return known;
}

quint32 fromBigEndian(const QByteArray& value)
{
    quint32 out = 0;
    for (char c : value)
        out = (out << 8) | quint8(c);
    return out;
}

} // namespace

NetworkLine::NetworkLine(portnames::NetworkAddress address)
    : m_address(std::move(address))
{
}

NetworkLine::~NetworkLine()
{
    if (m_socket)
        m_socket->abort();
}

std::unique_ptr<NetworkLine> NetworkLine::create(const portnames::NetworkAddress& address)
{
    if (address.kind == portnames::NetworkAddress::Kind::Rfc2217)
        return std::make_unique<Rfc2217Line>(address);
    return std::make_unique<RawTcpLine>(address);
}

std::optional<bool> NetworkLine::reportsSent(const portnames::NetworkAddress& address)
{
    if (address.kind == portnames::NetworkAddress::Kind::RawTcp)
        return false;
    std::lock_guard lock(g_reportsMutex);
    const auto& known = reportsByServer();
    const auto found = known.find(address.name());
    if (found == known.end())
        return std::nullopt;
    return found->second;
}

void NetworkLine::rememberReportsSent(const portnames::NetworkAddress& address, bool reports)
{
    std::lock_guard lock(g_reportsMutex);
    reportsByServer()[address.name()] = reports;
}

QString NetworkLine::completionNote(const portnames::NetworkAddress& address)
{
    if (address.kind == portnames::NetworkAddress::Kind::RawTcp)
        return QStringLiteral("（原始 TCP：发送完成时间为估计值）");
    if (reportsSent(address).value_or(false))
        return {};
    return QStringLiteral("（串口服务器未报告发送完毕：发送完成时间为估计值）");
}

bool NetworkLine::isOpen() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

int NetworkLine::failWith(int number)
{
    if (m_socket) {
        m_socket->abort();
        m_socket.reset();
    }
    return number;
}

int NetworkLine::socketFailure() const
{
    if (!m_socket)
        return porterrors::kNotOpen;
    switch (m_socket->error()) {
    // Nothing listens there, or the name leads nowhere: the port does not exist.
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::HostNotFoundError: return porterrors::kPortMissing;
    // A server that does not answer is taken as busy: the choice of port stays.
    case QAbstractSocket::SocketTimeoutError: return porterrors::kDeviceBusy;
    case QAbstractSocket::SocketAccessError: return porterrors::kPortBusy;
    // The connection went away under us, as a USB adapter pulled out would.
    default: return porterrors::kReadFailure;
    }
}

int NetworkLine::connectSocket()
{
    m_rx.clear();
    m_wireWritten = m_lineWritten = m_wireTaken = m_lineTaken = 0;
    m_sent.clear();
    m_lineFreeAt = {}; // nothing to carry yet
    m_socket = std::make_unique<QTcpSocket>();
    // Small frames must leave at once, as on a serial line.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_socket->connectToHost(m_address.host, m_address.port);
    if (!m_socket->waitForConnected(timing::ms(kConnectTimeoutMs))) {
        const bool timedOut = m_socket->state() != QAbstractSocket::UnconnectedState ||
                              m_socket->error() == QAbstractSocket::SocketTimeoutError;
        return failWith(timedOut ? porterrors::kDeviceBusy : socketFailure());
    }
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    return 0;
}

void NetworkLine::abandon()
{
    if (m_socket) {
        m_socket->abort();
        m_socket.reset();
    }
    m_rx.clear();
}

void NetworkLine::close()
{
    if (!m_socket)
        return;
    // What is still in our buffer goes to the server before the goodbye, the
    // way a serial driver keeps sending after close; bounded by the stall limit.
    // A server may drop what its line has not sent when the client leaves.
    if (drain() == 0 && !sentConfirmed())
        waitLineFree(kServerLagMs);
    if (m_socket) {
        m_socket->disconnectFromHost();
        if (m_socket->state() != QAbstractSocket::UnconnectedState)
            m_socket->waitForDisconnected(200);
        m_socket->abort();
        m_socket.reset();
    }
    m_rx.clear();
}

int NetworkLine::write(const QByteArray& bytes)
{
    if (!isOpen())
        return failWith(m_socket ? socketFailure() : porterrors::kNotOpen);
    if (!sendWire(encode(bytes), bytes.size()))
        return failWith(socketFailure());
    if (!bytes.isEmpty())
        wroteLine();
    if (!isOpen())
        return failWith(socketFailure());
    return 0;
}

bool NetworkLine::sendWire(const QByteArray& wire, qint64 lineBytes)
{
    if (!m_socket)
        return false;
    qint64 sent = 0;
#ifdef Q_OS_UNIX
    // Hand the piece to the system now, as a serial port's write does: while
    // the socket holds nothing unsent, in one call of the system's own, not
    // through the socket's buffer (a copy, and its write notifier switched
    // on and off for every piece).
    const int fd = int(m_socket->socketDescriptor());
    if (fd >= 0 && m_socket->bytesToWrite() == 0) {
        ssize_t n = -1;
        do {
            n = ::send(fd, wire.constData(), size_t(wire.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        } while (n < 0 && errno == EINTR);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        sent = std::max<qint64>(n, 0);
    }
#endif
    if (sent < wire.size()) {
        // What the system would not take now waits in the socket's buffer.
        const QByteArray rest = sent == 0 ? wire : wire.mid(sent);
        if (m_socket->write(rest) != rest.size())
            return false;
        m_socket->flush();
    }
    m_wireWritten += wire.size();
    m_lineWritten += lineBytes;
    m_sent.push_back({m_wireWritten, m_lineWritten});
    if (lineBytes > 0 && m_lineRate > 0 && m_lineTaken == m_lineWritten - lineBytes && timing::now() < m_lineFreeAt) {
        // The server's line is still busy with what came before: taken at any
        // moment until then, these bytes go on the line once it is free. They
        // are counted so without asking the system how far the server has got.
        m_lineTaken = m_lineWritten;
        m_lineFreeAt += std::chrono::microseconds(lineBytes * 10 * 1000000 / m_lineRate);
        return true;
    }
    accountTaken();
    return true;
}

void NetworkLine::accountTaken()
{
    if (!m_socket)
        return;
    qint64 pending = m_socket->bytesToWrite();
#ifdef Q_OS_UNIX
    // The system's send queue: bytes the server has not acknowledged yet.
    const int fd = int(m_socket->socketDescriptor());
    int queued = 0;
    if (fd >= 0 && ::ioctl(fd, TIOCOUTQ, &queued) == 0)
        pending += queued;
#endif
    const qint64 wireTaken = m_wireWritten - pending;
    if (wireTaken <= m_wireTaken)
        return;
    // Wire bytes back to line bytes: Telnet doubles 0xFF and adds its own
    // commands, which the server's line never carries.
    qint64 boundWire = m_wireTaken;
    qint64 boundLine = m_lineTaken;
    qint64 lineTaken = m_lineTaken;
    while (!m_sent.empty() && m_sent.front().wireEnd <= wireTaken) {
        boundWire = m_sent.front().wireEnd;
        boundLine = lineTaken = m_sent.front().lineEnd;
        m_sent.pop_front();
    }
    if (!m_sent.empty() && wireTaken > boundWire) {
        const Sent& part = m_sent.front();
        lineTaken = boundLine + (part.lineEnd - boundLine) * (wireTaken - boundWire) / (part.wireEnd - boundWire);
    }
    lineTaken = std::max(lineTaken, m_lineTaken);
    const qint64 fresh = lineTaken - m_lineTaken;
    m_wireTaken = wireTaken;
    m_lineTaken = lineTaken;
    if (fresh <= 0 || m_lineRate <= 0)
        return;
    // Ten bits a byte (start, 8 data, stop), from the moment the server took
    // them or the line became free, whichever is later.
    const auto start = std::max(m_lineFreeAt, timing::Clock::now());
    m_lineFreeAt = start + std::chrono::microseconds(fresh * 10 * 1000000 / m_lineRate);
}

int NetworkLine::waitLineFree(int lagMs)
{
    using namespace std::chrono;
    const auto freeAt = m_lineFreeAt + milliseconds(lagMs);
    for (;;) {
        const auto left = duration_cast<milliseconds>(freeAt - timing::Clock::now()).count() + 1;
        if (left <= 0 || !m_socket)
            return 0;
        // Bytes from the line are kept; a server that goes away is reported.
        if (m_socket->waitForReadyRead(int(std::min<qint64>(left, 100))))
            pull();
        if (!isOpen())
            return failWith(socketFailure());
        if (timing::Clock::now() >= freeAt)
            return 0;
    }
}

bool NetworkLine::socketEmpty() const
{
    if (!m_socket || m_socket->bytesToWrite() > 0)
        return false;
#ifdef Q_OS_UNIX
    const int fd = int(m_socket->socketDescriptor());
    int queued = 0;
    if (fd >= 0 && ::ioctl(fd, TIOCOUTQ, &queued) == 0)
        return queued == 0;
#endif
    return true;
}

int NetworkLine::drain()
{
    if (const int number = drainTaken())
        return number;
    return m_socket ? waitLineFree(0) : 0;
}

int NetworkLine::drainTaken()
{
    QElapsedTimer stall;
    stall.start();
    while (m_socket && m_socket->bytesToWrite() > 0) {
        const qint64 before = m_socket->bytesToWrite();
        if (!m_socket->waitForBytesWritten(50)) {
            if (!isOpen())
                return failWith(socketFailure());
        }
        accountTaken();
        if (m_socket->bytesToWrite() < before)
            stall.restart();
        else if (stall.elapsed() > kDrainStallMs)
            return failWith(porterrors::kDeviceBusy);
    }
    if (!isOpen())
        return m_socket ? failWith(socketFailure()) : 0;
#ifdef Q_OS_UNIX
    // The system's send queue: bytes not yet taken by the server.
    const int fd = int(m_socket->socketDescriptor());
    int pending = 0;
    int last = -1;
    stall.restart();
    while (fd >= 0 && ::ioctl(fd, TIOCOUTQ, &pending) == 0 && pending > 0) {
        accountTaken();
        if (pending != last) {
            last = pending;
            stall.restart();
        } else if (stall.elapsed() > kDrainStallMs) {
            return failWith(porterrors::kDeviceBusy);
        }
        // A reset by the server shows up as readable.
        if (m_socket->waitForReadyRead(1))
            pull();
        if (!isOpen())
            return failWith(socketFailure());
    }
#endif
    accountTaken();
    return 0;
}

void NetworkLine::pull()
{
    if (m_socket && m_socket->bytesAvailable() > 0)
        m_rx += m_socket->readAll();
}

bool NetworkLine::waitSocket(int timeoutMs)
{
    if (!m_socket)
        return false;
    if (m_socket->bytesAvailable() > 0)
        return true;
    return m_socket->waitForReadyRead(timeoutMs);
}

bool NetworkLine::waitSocketUntil(timing::Clock::time_point deadline)
{
    using namespace std::chrono;
    if (!m_socket)
        return false;
    if (m_socket->bytesAvailable() > 0)
        return true;
    const auto left = std::max<nanoseconds>(deadline - timing::now(), nanoseconds(0));
#ifdef Q_OS_UNIX
    // The socket's own wait counts whole milliseconds; the descriptor is
    // waited on to the nanosecond, and the socket then takes what came.
    const int fd = int(m_socket->socketDescriptor());
    if (fd >= 0) {
        const timespec timeout{static_cast<time_t>(left.count() / 1000000000),
                               static_cast<long>(left.count() % 1000000000)};
        pollfd p{fd, POLLIN, 0};
        const int ready = ::ppoll(&p, 1, &timeout, nullptr);
        if (ready == 0 || (ready < 0 && errno == EINTR))
            return false;
        return m_socket->waitForReadyRead(0);
    }
#endif
    return m_socket->waitForReadyRead(int(ceil<milliseconds>(left).count()));
}

int NetworkLine::waitForReadyRead(int timeoutMs)
{
    return waitReadableUntil(timing::now() + std::chrono::milliseconds(std::max(timeoutMs, 0)));
}

int NetworkLine::waitReadableUntil(timing::Clock::time_point deadline)
{
    pull();
    if (!m_rx.isEmpty())
        return 0;
    if (!isOpen())
        return failWith(m_socket ? socketFailure() : porterrors::kNotOpen);
    // Telnet traffic may arrive without serial data in it: keep waiting for data.
    while (m_rx.isEmpty()) {
        if (!waitSocketUntil(deadline)) {
            if (m_socket && m_socket->bytesAvailable() > 0) {
                pull();
                break;
            }
            if (!isOpen())
                return failWith(socketFailure());
            break;
        }
        pull();
        if (timing::now() >= deadline)
            break;
    }
    return 0;
}

QByteArray NetworkLine::readAll()
{
    pull();
    QByteArray out;
    out.swap(m_rx);
    return out;
}

void NetworkLine::discardInput()
{
    readAll();
}

int RawTcpLine::open(int baud)
{
    if (baud <= 0)
        return porterrors::kBaudUnsupported;
    // The server's own line settings apply; the program's rate is the best
    // guess of how fast its line carries what it is given.
    setLineRate(baud);
    return connectSocket();
}

void Rfc2217Line::pull()
{
    if (!m_socket || m_socket->bytesAvailable() == 0)
        return;
    m_telnet.feed(m_socket->readAll());
    m_rx += m_telnet.takeData();
    for (const telnet::Decoder::Ack& ack : m_telnet.takeAcks()) {
        if (ack.command == telnet::ComCommand::SetLineStateMask)
            m_maskAnswered = true;
        else if (!m_opened) // only the open waits for acknowledgements
            m_acks.append(ack);
    }
    const QByteArray replies = m_telnet.takeReplies();
    if (!replies.isEmpty() && m_socket->state() == QAbstractSocket::ConnectedState)
        sendWire(replies, 0);
    for (char state : m_telnet.takeLineNotices())
        lineNotice(quint8(state));
}

void Rfc2217Line::lineNotice(quint8 state)
{
    const bool empty = state & telnet::kLineShiftEmpty;
    if (!m_maskAnswered) {
        // The first notice answers the mask: the state as it stands, before
        // anything was sent. Some servers answer with a notice of nothing at
        // all, which says nothing about the transmitter, whenever it comes.
        m_maskAnswered = true;
        return;
    }
    constexpr quint8 kErrors =
        telnet::kLineOverrun | telnet::kLineParityError | telnet::kLineFramingError | telnet::kLineBreak;
    if (!empty && (state & kErrors))
        return; // a report of trouble on the line, not of the transmitter
    if (!empty) {
        m_busySinceIdle = true;
        m_emptyAfterTaken = false;
    } else {
        accountTaken();
        // An empty transmitter counts for our bytes only once the server has
        // them all: before that it may be the state from before they came.
        if (socketEmpty())
            m_emptyAfterTaken = true;
    }
    m_lastEmpty = empty;
}

void Rfc2217Line::wroteLine()
{
    m_wrote = true;
    m_emptyAfterTaken = false;
    // Bytes for a transmitter last reported empty: its report of being busy
    // with them comes first, else only the estimate tells an old empty from a new one.
    if (m_lastEmpty)
        m_busySinceIdle = false;
}

bool Rfc2217Line::lineSent(timing::Clock::time_point now) const
{
    return m_emptyAfterTaken && (m_busySinceIdle || now >= lineFreeAt());
}

int Rfc2217Line::drain()
{
    if (const int number = drainTaken())
        return number;
    if (!m_socket)
        return 0;
    using namespace std::chrono;
    using Clock = timing::Clock;
    const auto start = Clock::now();
    // Twice the line time of what is still on its way, and the allowance:
    // a server that reports its transmitter and says nothing by then has stopped.
    const auto freeAt = std::max(lineFreeAt(), start);
    const auto ceiling = freeAt + (freeAt - start) + milliseconds(timing::ms(kSentAllowanceMs));
    for (;;) {
        pull();
        if (!isOpen())
            return failWith(socketFailure());
        const auto now = Clock::now();
        if (lineSent(now)) {
            m_confirmed = m_confirmed || sentConfirmed();
            return 0;
        }
        // Once the server has reported its transmitter busy with these bytes,
        // only its report of the end will do. Until then (a server that never
        // reports, or one that polls and missed a short frame) the estimate
        // is all there is.
        const bool watching = m_busySinceIdle;
        if (!watching && now >= lineFreeAt())
            return 0;
        if (watching && now >= ceiling)
            return failWith(porterrors::kDeviceBusy);
        const auto until = std::min(watching ? ceiling : lineFreeAt(), now + milliseconds(100));
        const auto left = duration_cast<milliseconds>(until - now).count() + 1;
        // A reset by the server shows up as readable.
        m_socket->waitForReadyRead(int(std::max<qint64>(left, 1)));
    }
}

void Rfc2217Line::close()
{
    const bool connected = m_socket != nullptr;
    NetworkLine::close();
    // What this connection found out is what the line's description tells.
    if (connected && m_opened && m_wrote)
        rememberReportsSent(m_address, m_confirmed);
}

int Rfc2217Line::open(int baud)
{
    if (baud <= 0)
        return porterrors::kBaudUnsupported;
    m_telnet = telnet::Decoder();
    m_acks.clear();
    m_opened = m_maskAnswered = m_wrote = m_confirmed = m_busySinceIdle = false;
    m_lastEmpty = m_emptyAfterTaken = true;
    if (const int number = connectSocket())
        return number;
    sendWire(m_telnet.greeting(), 0);
    const int number = setLine(baud);
    m_opened = number == 0;
    return number;
}

int Rfc2217Line::setLine(int baud)
{
    using telnet::ComCommand;
    // The mask goes first: a server that answers it does so before it
    // acknowledges the settings, so its answer is in before the first frame.
    const QByteArray request = telnet::setLineStateMask(telnet::kLineHoldingEmpty | telnet::kLineShiftEmpty) +
                               telnet::setBaudRate(quint32(baud)) + telnet::setDataSize(8) +
                               telnet::setParity(telnet::kParityNone) + telnet::setStopSize(telnet::kStopOne);
    QList<ComCommand> expected{ComCommand::SetBaudRate, ComCommand::SetDataSize, ComCommand::SetParity,
                               ComCommand::SetStopSize};
    sendWire(request, 0);

    QDeadlineTimer deadline(timing::ms(kSettingsTimeoutMs));
    while (!expected.isEmpty()) {
        pull();
        if (m_telnet.comPortAccepted() == false)
            return failWith(porterrors::kSettingsRejected);
        while (!m_acks.isEmpty() && !expected.isEmpty()) {
            const telnet::Decoder::Ack ack = m_acks.takeFirst();
            if (!expected.removeOne(ack.command))
                continue;
            const quint32 value = fromBigEndian(ack.value);
            switch (ack.command) {
            case ComCommand::SetBaudRate:
                if (ack.value.size() != 4 || value != quint32(baud))
                    return failWith(porterrors::kBaudUnsupported);
                break;
            case ComCommand::SetDataSize:
                if (value != 8)
                    return failWith(porterrors::kByteSizeInvalid);
                break;
            default:
                if (value != 1)
                    return failWith(porterrors::kSettingsRejected);
                break;
            }
        }
        if (expected.isEmpty())
            break;
        if (deadline.hasExpired())
            return failWith(porterrors::kSettingsRejected);
        // A server whose serial port is held by another client says so in
        // words and hangs up before answering the settings.
        if (!waitSocket(int(deadline.remainingTime())) && !isOpen())
            return failWith(porterrors::kPortBusy);
    }
    // Serial data that came with the acknowledgements stays in m_rx: a reply
    // is collected from the moment the port opened.
    setLineRate(baud);
    return 0;
}
