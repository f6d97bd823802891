#include "link/seriallink.h"

#include <algorithm>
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
    // The operator has stopped this operation: it opens nothing more, quietly.
    if (m_stop.load())
        return porterrors::kNotOpen;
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
        if (timing::Clock::now() - lastProgress > std::chrono::milliseconds(timing::kWriteStallMs) || m_stop.load())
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
    if (stopNow())
        return false;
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
        if (m_stop.load()) {
            ok = false;
            break;
        }
    }
    if (stopNow())
        return false;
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

qsizetype SerialLink::pullAvailable(qsizetype keep)
{
    QByteArray in;
    if (m_port && m_port->bytesAvailable() > 0)
        in = m_port->readAll();
    if (m_net)
        in += m_net->readAll();
    const qsizetype room = std::max<qsizetype>(0, keep - m_rx.size());
    m_rx += in.left(room);
    return in.size();
}

QString SerialLink::toReplyText(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

void SerialLink::requestStop()
{
    m_stop = true;
}

void SerialLink::clearStop()
{
    m_stop = false;
}

bool SerialLink::stopNow()
{
    if (!m_stop.load())
        return false;
    // The operator knows why the operation ends: no port failure follows.
    m_failureReported = true;
    abandonPort();
    return true;
}

void SerialLink::abandonPort()
{
    if (m_net) {
        m_net.reset(); // aborts the connection: nothing more is sent or drained
    } else if (m_port && m_port->isOpen()) {
#ifdef Q_OS_UNIX
        ::tcflush(static_cast<int>(m_port->handle()), TCIOFLUSH);
#endif
        m_port->clear(QSerialPort::AllDirections);
    }
    dropPort();
    m_rx.clear();
}

int SerialLink::replyCeilingMs(int n) const
{
    const int baud = baudRate();
    // Ten bits a byte at the line's rate; an unknown rate counts as the slowest.
    const qint64 lineMs = qint64(std::max(n, 1)) * 10 * 1000 / (baud > 0 ? baud : 1200);
    return static_cast<int>(
        std::min<qint64>(timing::ms(kReplyAllowanceMs) + 3 * lineMs, std::numeric_limits<int>::max()));
}

QByteArray SerialLink::readReplyBytes(int n, int timeoutMs, const std::atomic<bool>* cancel)
{
    return collectReply(n, timeoutMs, cancel, false);
}

QByteArray SerialLink::readReplyPart(int n, int timeoutMs)
{
    return collectReply(n, timeoutMs, nullptr, true);
}

bool SerialLink::replyEnded(int timeoutMs)
{
    if (m_rx.isEmpty())
        return true;
    collectReply(0, timeoutMs, nullptr, false);
    return false;
}

QByteArray SerialLink::collectReply(int n, int timeoutMs, const std::atomic<bool>* cancel, bool goesOn)
{
    enum class End { Complete, Silence, Overrun, Vanished, Cancelled };
    const int silence = timing::ms(timeoutMs);
    const int ceiling = replyCeilingMs(n);
    // Beyond what the read can use, one more byte is enough to know the
    // answer is wrong; a first part keeps what the next read can use.
    const qsizetype keep = goesOn ? qsizetype(n) + kMaxReplyBytes : qsizetype(n) + 1;
    QElapsedTimer clock; // since the last byte came
    clock.start();
    QElapsedTimer sending; // since the first byte came
    // A first part's surplus is the start of this read.
    qint64 received = m_rx.size();
    qint64 seen = 0;
    QByteArray result;
    End end = End::Silence;
    for (;;) {
        received += pullAvailable(keep);
        if (received > 0 && !sending.isValid())
            sending.start();
        if (m_rx.size() == n || (goesOn && m_rx.size() > n)) {
            result = m_rx.left(n);
            end = End::Complete;
            break;
        }
        if (received > seen) {
            seen = received;
            clock.restart();
        }
        if (m_stop.load() || (cancel && cancel->load())) {
            end = End::Cancelled;
            break;
        }
        if (sending.isValid() && sending.elapsed() > ceiling) {
            end = End::Overrun;
            break;
        }
        const qint64 elapsed = clock.elapsed();
        if (elapsed > silence)
            break;
        if (!isOpen()) {
            // Nothing can arrive on a closed or vanished port.
            end = End::Vanished;
            break;
        }
        qint64 remaining = silence - elapsed + 1;
        if (sending.isValid())
            remaining = std::min<qint64>(remaining, ceiling - sending.elapsed() + 1);
        // Short slices, so that a cancel or the operator's stop is seen soon.
        const int slice = static_cast<int>(std::clamp<qint64>(remaining, 1, kCancelPollMs));
        if (m_net) {
            // A dropped connection is reported at once; nothing more can come.
            if (const int number = m_net->waitForReadyRead(slice)) {
                fail(number);
                m_net.reset();
            }
            continue;
        }
        if (!m_port->waitForReadyRead(slice)) {
            const auto error = m_port->error();
            if (error != QSerialPort::NoError && error != QSerialPort::TimeoutError) {
                fail(porterrors::numberFor(error));
                dropPort();
            }
        }
    }
    {
        std::lock_guard lock(m_mutex);
        const QByteArray shown = end == End::Complete ? result : m_rx;
        if (m_monitor && !shown.isEmpty())
            m_monitor(false, shown);
        if (m_silenceMonitor && end == End::Silence && m_rx.isEmpty() && n > 0)
            m_silenceMonitor(static_cast<int>(clock.elapsed()));
    }
    switch (end) {
    case End::Complete:
        // The rest of a first part is the next read's. A whole answer leaves
        // what came after its n bytes in the system's queue.
        m_rx.remove(0, n);
        if (!goesOn)
            m_rx.clear();
        return result;
    case End::Overrun:
        // The line keeps sending what no answer can be: the operation ends here.
        fail(porterrors::kUnexpectedData);
        abandonPort();
        return {};
    case End::Cancelled:
        if (!stopNow())
            discardInput();
        m_rx.clear();
        return {};
    case End::Silence:
    case End::Vanished:
        // A failed read has ended the exchange and drops everything.
        discardInput();
        m_rx.clear();
        return {};
    }
    return {};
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
