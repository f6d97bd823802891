#include "link/seriallink.h"

#include <QSerialPort>
#include <QThread>

#ifdef Q_OS_UNIX
#include <sys/ioctl.h>
#include <termios.h>
#endif

#include "operator/operator.h"
#include "link/porterrors.h"
#include "link/timing.h"

SerialLink::SerialLink() = default;
SerialLink::~SerialLink()
{
    if (m_port)
        m_port->close();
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

void SerialLink::setPieceObserver(std::function<void(const QByteArray&)> observer)
{
    std::lock_guard lock(m_mutex);
    m_pieceObserver = std::move(observer);
}

bool SerialLink::isOpen() const
{
    return m_port && m_port->isOpen();
}

int SerialLink::openInternal(Operator& op, bool report)
{
    m_op = &op;
    if (isOpen())
        return 0;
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
        m_lastFailure = number;
        if (report)
            reportPortError(op, number);
        return number;
    }
    m_lastFailure = 0;
    return 0;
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
    if (number == 0 && m_port) {
        m_port->close();
        m_port.reset();
    }
    m_op = nullptr;
    return number;
}

void SerialLink::closePort()
{
    timing::sleepMs(timing::kCloseLeadMs);
    if (m_port) {
        // Hand whatever is still buffered to the system before closing; the
        // driver keeps sending it after close.
        while (m_port->isOpen() && m_port->bytesToWrite() > 0) {
            if (!m_port->waitForBytesWritten(1000))
                break;
        }
        m_port->close();
        m_port.reset();
    }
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
    m_rx.clear();
}

void SerialLink::fail(int number)
{
    m_lastFailure = number;
    if (!m_failureReported && m_op) {
        m_failureReported = true;
        reportPortError(*m_op, number);
    }
}

bool SerialLink::writeFrame(const QByteArray& bytes)
{
    timing::sleepMs(timing::kFramePauseMs);
    if (!isOpen()) {
        fail(porterrors::kNotOpen);
        return false;
    }
    {
        std::lock_guard lock(m_mutex);
        if (m_monitor)
            m_monitor(true, bytes);
    }
    bool ok = true;
    qsizetype offset = 0;
    while (ok && offset < bytes.size()) {
        const qsizetype piece = std::min<qsizetype>(timing::kFramePieceBytes, bytes.size() - offset);
        if (m_port->write(bytes.constData() + offset, piece) != piece) {
            ok = false;
            break;
        }
        m_port->flush();
        if (m_pieceObserver)
            m_pieceObserver(bytes.mid(offset, piece));
        if (m_port->error() != QSerialPort::NoError && m_port->error() != QSerialPort::TimeoutError)
            ok = false;
        offset += piece;
        if (ok && offset < bytes.size())
            timing::sleepMs(timing::kFramePauseMs);
    }
    if (!ok) {
        fail(
            porterrors::numberFor(m_port->error() == QSerialPort::NoError ? QSerialPort::WriteError : m_port->error()));
        m_port->close();
        m_port.reset();
        return false;
    }
    timing::sleepMs(timing::kFramePauseMs);
    return true;
}

void SerialLink::waitOutputDrained()
{
    if (!isOpen())
        return;
    while (m_port->bytesToWrite() > 0) {
        if (!m_port->waitForBytesWritten(50) && m_port->error() != QSerialPort::NoError &&
            m_port->error() != QSerialPort::TimeoutError) {
            fail(porterrors::numberFor(m_port->error()));
            return;
        }
    }
#ifdef Q_OS_UNIX
    const int fd = static_cast<int>(m_port->handle());
    int pending = 0;
    while (fd >= 0 && ::ioctl(fd, TIOCOUTQ, &pending) == 0 && pending > 0)
        QThread::msleep(1);
#endif
}

void SerialLink::pullAvailable()
{
    if (m_port && m_port->bytesAvailable() > 0)
        m_rx += m_port->readAll();
}

QString SerialLink::toReplyText(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QByteArray SerialLink::readReplyBytes(int n, int timeoutMs)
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
        if (elapsed > silence)
            break;
        if (!isOpen()) {
            // Nothing can arrive on a closed or vanished port: wait out the silence.
            QThread::msleep(static_cast<unsigned long>(silence - elapsed + 1));
            continue;
        }
        const int remaining = static_cast<int>(silence - elapsed) + 1;
        if (!m_port->waitForReadyRead(remaining)) {
            const auto error = m_port->error();
            if (error != QSerialPort::NoError && error != QSerialPort::TimeoutError) {
                fail(porterrors::numberFor(error));
                m_port->close();
                m_port.reset();
            }
        }
    }
    {
        std::lock_guard lock(m_mutex);
        if (m_monitor && !m_rx.isEmpty())
            m_monitor(false, m_rx);
    }
    m_rx.clear();
    if (m_port)
        m_port->clear(QSerialPort::Input);
    return complete ? result : QByteArray();
}

QString SerialLink::readReply(int n, int timeoutMs)
{
    const QByteArray bytes = readReplyBytes(n, timeoutMs);
    if (bytes.isEmpty() && n > 0)
        return QStringLiteral("Err");
    return toReplyText(bytes);
}

void SerialLink::reportPortError(Operator& op, int number)
{
    if (number == 0)
        return;
    op.message(porterrors::textFor(number, portText()), QString::fromUtf8(porterrors::kTitle),
               Operator::Icon::Critical);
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
