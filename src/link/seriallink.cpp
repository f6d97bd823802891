#include "link/seriallink.h"

#include <cerrno>
#include <limits>

#include <QSerialPort>
#include <QThread>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#endif

#include "operator/operator.h"
#include "link/porterrors.h"
#include "link/portnames.h"
#include "link/timing.h"
#include "link/transport.h"

SerialLink::SerialLink() = default;
SerialLink::~SerialLink()
{
    dropPort();
}

void SerialLink::setPortNumber(int number)
{
    std::lock_guard lock(m_mutex);
    m_portNumber = number;
}

int SerialLink::portNumber() const
{
    std::lock_guard lock(m_mutex);
    return m_portNumber;
}

void SerialLink::setDevice(const QString& device)
{
    std::lock_guard lock(m_mutex);
    m_device = device;
}

QString SerialLink::device() const
{
    std::lock_guard lock(m_mutex);
    return m_device.isEmpty() ? QStringLiteral("COM%1").arg(m_portNumber) : m_device;
}

void SerialLink::setPortText(const QString& text)
{
    std::lock_guard lock(m_mutex);
    m_portText = text;
}

QString SerialLink::portText() const
{
    std::lock_guard lock(m_mutex);
    return m_portText.isEmpty() ? QStringLiteral("COM%1").arg(m_portNumber) : m_portText;
}

void SerialLink::setLineSettings(const QString& settings)
{
    std::lock_guard lock(m_mutex);
    m_lineSettings = settings;
}

QString SerialLink::lineSettings() const
{
    std::lock_guard lock(m_mutex);
    return m_lineSettings;
}

int SerialLink::baudRate() const
{
    const QString settings = lineSettings();
    return settings.section(u',', 0, 0).toInt();
}

void SerialLink::setPortMissingHandler(std::function<void()> handler)
{
    std::lock_guard lock(m_mutex);
    m_portMissing = std::move(handler);
}

void SerialLink::setMonitor(Monitor monitor)
{
    std::lock_guard lock(m_mutex);
    m_monitor = std::move(monitor);
}

void SerialLink::setSilenceMonitor(SilenceMonitor monitor)
{
    std::lock_guard lock(m_mutex);
    m_silenceMonitor = std::move(monitor);
}

void SerialLink::setPieceObserver(std::function<void(const QByteArray&)> observer)
{
    std::lock_guard lock(m_mutex);
    m_pieceObserver = std::move(observer);
}

bool SerialLink::isOpen() const
{
    return (m_port && m_port->isOpen()) || (m_net && m_net->isOpen());
}

int SerialLink::openInternal(Operator& op, bool report)
{
    m_op = &op;
    if (isOpen())
        return 0;
    if (portnames::looksLikeNetworkName(device()))
        return openNetwork(op, report);
    m_rx.clear();
    m_failureReported = false;
    m_port = std::make_unique<QSerialPort>();
    m_port->setPortName(device());
    const int baud = baudRate();
    int number = 0;
    if (!m_port->open(QIODevice::ReadWrite)) {
        number = porterrors::numberFor(m_port->error());
    } else if (!m_port->setBaudRate(baud > 0 ? baud : 115200) || !m_port->setDataBits(QSerialPort::Data8) ||
               !m_port->setParity(QSerialPort::NoParity) || !m_port->setStopBits(QSerialPort::OneStop) ||
               !m_port->setFlowControl(QSerialPort::NoFlowControl)) {
        number = baud > 0 ? porterrors::kSettingsRejected : porterrors::kBaudUnsupported;
        m_port->close();
    }
    if (number != 0) {
        m_port.reset();
        if (report)
            showFailure(op, number,
                        porterrors::openFailureText(number, portText(), device(), porterrors::openCauseOf(device())));
        return number;
    }
    // An answer that came after its operation gave up must not be read as
    // the answer to this one.
    discardInput();
    return 0;
}

void SerialLink::dropPort()
{
    closeNetwork();
    if (!m_port)
        return;
#ifdef Q_OS_UNIX
    // QSerialPort puts back the settings it found at open when it closes,
    // at once, over bytes the far end may not have taken yet (a pseudo-
    // terminal cannot tell how many its reader still holds). The line keeps
    // the speed it was written at: the descriptor is closed here, after
    // giving up the exclusive hold, and Qt's close meets /dev/null.
    const int fd = static_cast<int>(m_port->handle());
    if (m_port->isOpen() && fd >= 0) {
        ::ioctl(fd, TIOCNXCL);
        const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        if (null >= 0) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
#endif
    m_port->close();
    m_port.reset();
}

void SerialLink::discardInput()
{
    m_rx.clear();
    if (!isOpen())
        return;
    if (m_net) {
        m_net->discardInput();
        return;
    }
#ifdef Q_OS_UNIX
    ::tcflush(static_cast<int>(m_port->handle()), TCIFLUSH);
#endif
    m_port->clear(QSerialPort::Input);
    if (m_port->bytesAvailable() > 0)
        m_port->readAll();
}

bool SerialLink::openPort(Operator& op)
{
    const bool wasOpen = isOpen();
    if (openInternal(op, true) != 0)
        return false;
    if (!wasOpen)
        timing::sleepMs(timing::kOpenSettleMs);
    return true;
}

int SerialLink::tryOpenPort(Operator& op)
{
    return openInternal(op, true);
}

int SerialLink::testPort(Operator& op)
{
    const int number = openInternal(op, true);
    if (number == 0)
        dropPort();
    m_op = nullptr;
    return number;
}

void SerialLink::closePort()
{
    // The last bytes leave first; the 100 ms then follow the drained line.
    waitOutputDrained();
    timing::sleepMs(timing::kCloseLeadMs);
    dropPort();
    m_rx.clear();
    m_op = nullptr;
    timing::sleepMs(timing::kCloseSettleMs);
}

void SerialLink::closeAtOnce()
{
    if (m_port) {
        waitOutputDrained();
        m_port->close();
        m_port.reset();
    }
    if (m_net) {
        waitOutputDrained();
        closeNetwork();
    }
    m_rx.clear();
}

void SerialLink::fail(int number)
{
    if (!m_failureReported && m_op) {
        m_failureReported = true;
        reportPortError(*m_op, number);
    }
}

bool SerialLink::writeAll(const char* data, qsizetype size)
{
    if (m_net)
        return m_net->write(QByteArray(data, size)) == 0;
#ifdef Q_OS_UNIX
    // Written straight to the descriptor: Qt takes a full send queue (EAGAIN)
    // for a failure, while it only means the line has not caught up yet.
    const int fd = static_cast<int>(m_port->handle());
    qsizetype done = 0;
    auto lastProgress = timing::Clock::now();
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, static_cast<size_t>(size - done));
        if (n > 0) {
            done += n;
            lastProgress = timing::Clock::now();
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        if (timing::Clock::now() - lastProgress > std::chrono::milliseconds(timing::kWriteStallMs))
            return false;
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, 100);
    }
    return true;
#else
    if (m_port->write(data, size) != size)
        return false;
    while (m_port->bytesToWrite() > 0) {
        if (!m_port->waitForBytesWritten(timing::kWriteStallMs))
            return false;
    }
    return true;
#endif
}

bool SerialLink::writeFrame(const QByteArray& bytes)
{
    using std::chrono::milliseconds;
    const milliseconds pause(timing::ms(timing::kFramePauseMs));
    timing::sleepUntil(timing::Clock::now() + pause);
    if (!isOpen()) {
        fail(porterrors::kNotOpen);
        return false;
    }
    discardInput();
    {
        std::lock_guard lock(m_mutex);
        if (m_monitor)
            m_monitor(true, bytes);
    }
    // The pauses between pieces run on a grid of deadlines from the first
    // piece on, so a late wake-up is made up by the next pause instead of
    // adding up over a long frame.
    auto due = timing::Clock::now();
    bool ok = true;
    qsizetype offset = 0;
    while (offset < bytes.size()) {
        const qsizetype piece = std::min<qsizetype>(timing::kFramePieceBytes, bytes.size() - offset);
        if (m_pieceObserver)
            m_pieceObserver(bytes.mid(offset, piece));
        const auto started = timing::Clock::now();
        if (!writeAll(bytes.constData() + offset, piece)) {
            ok = false;
            break;
        }
        // Time spent waiting for a full send queue is not owed as a pause.
        due += timing::Clock::now() - started + pause;
        offset += piece;
        if (offset < bytes.size())
            timing::sleepUntil(due);
    }
    if (!ok) {
        fail(m_net ? m_net->lastFailure() : porterrors::kWriteFailure);
        dropPort();
        return false;
    }
    timing::sleepUntil(timing::Clock::now() + pause);
    return true;
}

void SerialLink::waitOutputDrained()
{
    if (!isOpen())
        return;
    if (m_net) {
        drainNetwork();
        return;
    }
    while (m_port->bytesToWrite() > 0) {
        if (!m_port->waitForBytesWritten(50) && m_port->error() != QSerialPort::NoError &&
            m_port->error() != QSerialPort::TimeoutError) {
            fail(porterrors::kWriteFailure);
            return;
        }
    }
#ifdef Q_OS_UNIX
    // Returns once the driver's queue has gone out on the wire.
    while (::tcdrain(static_cast<int>(m_port->handle())) != 0 && errno == EINTR) {
    }
#endif
}

bool SerialLink::changeLineSettings(const QString& settings)
{
    setLineSettings(settings);
    if (!isOpen())
        return true;
    // Bytes still queued must leave at the speed they were written for.
    waitOutputDrained();
    const int baud = baudRate();
    if (m_net) {
        // A server may refuse the rate; raw TCP cannot change it at all.
        const int number = baud > 0 ? m_net->setBaudRate(baud) : porterrors::kBaudUnsupported;
        if (number != 0)
            fail(number);
        return number == 0;
    }
    if (!m_port)
        return false;
    return baud > 0 && m_port->setBaudRate(baud);
}

void SerialLink::pullAvailable()
{
    if (m_port && m_port->bytesAvailable() > 0)
        m_rx += m_port->readAll();
    if (m_net)
        m_rx += m_net->readAll();
}

QString SerialLink::toReplyText(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QByteArray SerialLink::readReplyBytes(int n, int timeoutMs, const std::atomic<bool>* cancel)
{
    const int silence = timing::ms(timeoutMs);
    QElapsedTimer clock;
    clock.start();
    qsizetype seen = 0;
    QByteArray result;
    bool complete = false;
    for (;;) {
        pullAvailable();
        if (m_rx.size() == n) {
            result = m_rx;
            complete = true;
            break;
        }
        if (m_rx.size() > seen) {
            seen = m_rx.size();
            clock.restart();
            continue;
        }
        const qint64 elapsed = clock.elapsed();
        if (elapsed > silence || (cancel && cancel->load()))
            break;
        // A cancellable wait sleeps in short slices so that the flag is seen soon.
        const int slice = cancel ? kCancelPollMs : std::numeric_limits<int>::max();
        if (!isOpen()) {
            // Nothing can arrive on a closed or vanished port: wait out the silence.
            QThread::msleep(static_cast<unsigned long>(std::min<qint64>(silence - elapsed + 1, slice)));
            continue;
        }
        const int remaining = std::min(static_cast<int>(silence - elapsed) + 1, slice);
        if (m_net) {
            // A dropped connection is reported at once; nothing more can come.
            if (!waitNetwork(remaining))
                break;
            continue;
        }
        if (!m_port->waitForReadyRead(remaining)) {
            const auto error = m_port->error();
            if (error != QSerialPort::NoError && error != QSerialPort::TimeoutError) {
                fail(porterrors::numberFor(error));
                dropPort();
            }
        }
    }
    {
        std::lock_guard lock(m_mutex);
        if (m_monitor && !m_rx.isEmpty())
            m_monitor(false, m_rx);
        if (m_silenceMonitor && m_rx.isEmpty() && n > 0)
            m_silenceMonitor(static_cast<int>(clock.elapsed()));
    }
    m_rx.clear();
    // A completed read leaves what came after its n bytes in the system's
    // queue: that is the next part of a two-part reply. A failed one has
    // ended the exchange and drops everything.
    if (!complete)
        discardInput();
    return complete ? result : QByteArray();
}

QString SerialLink::readReply(int n, int timeoutMs, const std::atomic<bool>* cancel)
{
    const QByteArray bytes = readReplyBytes(n, timeoutMs, cancel);
    if (bytes.isEmpty() && n > 0)
        return QStringLiteral("Err");
    return toReplyText(bytes);
}

void SerialLink::reportPortError(Operator& op, int number)
{
    showFailure(op, number, porterrors::textFor(number, portText()));
}

void SerialLink::showFailure(Operator& op, int number, const QString& text)
{
    if (number == 0)
        return;
    op.message(text, QString::fromUtf8(porterrors::kTitle), Operator::Icon::Critical);
    if (number == porterrors::kPortMissing) {
        std::function<void()> handler;
        {
            std::lock_guard lock(m_mutex);
            handler = m_portMissing;
        }
        if (handler)
            handler();
    }
}
