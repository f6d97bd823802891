#include "link/seriallink.h"

#include <algorithm>
#include <limits>

#include "operator/operator.h"
#include "link/line.h"
#include "link/porterrors.h"
#include "link/timing.h"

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
    m_baudRate = settings.section(u',', 0, 0).toInt();
}

QString SerialLink::lineSettings() const
{
    std::lock_guard lock(m_mutex);
    return m_lineSettings;
}

int SerialLink::baudRate() const
{
    return m_baudRate.load();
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

void SerialLink::setWriteTap(WriteTap tap)
{
    std::lock_guard lock(m_mutex);
    m_writeTap = std::move(tap);
}

void SerialLink::setSilenceMonitor(SilenceMonitor monitor)
{
    std::lock_guard lock(m_mutex);
    m_silenceMonitor = std::move(monitor);
}

void SerialLink::setLineMaker(LineMaker maker)
{
    std::lock_guard lock(m_mutex);
    m_lineMaker = std::move(maker);
}

std::unique_ptr<Line> SerialLink::makeLine(const QString& device) const
{
    LineMaker maker;
    {
        std::lock_guard lock(m_mutex);
        maker = m_lineMaker;
    }
    return maker ? maker(device) : Line::create(device);
}

bool SerialLink::canSetRate() const
{
    const auto line = makeLine(device());
    return !line || !line->rateIsFixed();
}

bool SerialLink::isOpen() const
{
    return m_line && m_line->isOpen();
}

int SerialLink::openInternal(Operator& op, bool report)
{
    m_op = &op;
    // The operator has stopped this operation: it opens nothing more, quietly.
    if (m_stop.load())
        return porterrors::kNotOpen;
    if (isOpen())
        return 0;
    m_rx.clear();
    m_failureReported = false;
    const QString name = device();
    const int baud = baudRate();
    auto line = makeLine(name);
    int number = 0;
    porterrors::OpenCause cause;
    if (!line) {
        number = porterrors::kPortMissing; // a malformed server name leads to no port
    } else if (line->rateIsFixed() && baud > 0 && name == m_fixedRateName && baud != m_fixedRateBaud) {
        // The program cannot set this line's rate: never let a change pass as done.
        number = porterrors::kReadOnlySetting;
    } else {
        line->watchStop(&m_stop);
        number = line->open(baud);
        if (number != 0) {
            cause = line->openCause();
        } else if (line->rateIsFixed() && name != m_fixedRateName) {
            m_fixedRateName = name;
            m_fixedRateBaud = baud;
        }
    }
    if (number != 0) {
        if (report)
            showFailure(op, number, porterrors::openFailureText(number, portText(), name, cause));
        return number;
    }
    m_line = std::move(line);
    return 0;
}

void SerialLink::dropPort()
{
    if (!m_line)
        return;
    m_line->close();
    m_line.reset();
}

void SerialLink::discardInput()
{
    m_rx.clear();
    if (isOpen())
        m_line->discardInput();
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
    if (m_line) {
        waitOutputDrained();
        dropPort();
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
        if (m_writeTap)
            m_writeTap(bytes);
    }
    // The pauses between pieces run on a grid of deadlines from the first
    // piece on, so a late wake-up is made up by the next pause instead of
    // adding up over a long frame.
    auto due = timing::Clock::now();
    int failure = 0;
    qsizetype offset = 0;
    while (offset < bytes.size()) {
        const qsizetype piece = std::min<qsizetype>(timing::kFramePieceBytes, bytes.size() - offset);
        const auto started = timing::Clock::now();
        failure = m_line->write(bytes.mid(offset, piece));
        if (failure != 0)
            break;
        // Time spent waiting for a full send queue is not owed as a pause.
        due += timing::Clock::now() - started + pause;
        offset += piece;
        if (offset < bytes.size())
            timing::sleepUntil(due);
        if (m_stop.load())
            break;
    }
    if (stopNow())
        return false;
    if (failure != 0) {
        fail(failure);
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
    if (const int number = m_line->drain()) {
        fail(number);
        dropPort();
    }
}

qsizetype SerialLink::pullAvailable(qsizetype keep)
{
    const QByteArray in = m_line ? m_line->readAll() : QByteArray();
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
    if (m_line) {
        m_line->abandon(); // nothing more is sent or drained
        m_line.reset();
    }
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
        // A line that fails or vanishes is reported at once; nothing more can come.
        if (const int number = m_line->waitForReadyRead(slice)) {
            fail(number);
            dropPort();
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
    showFailure(op, number, porterrors::operatorText(number, portText(), device()));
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
