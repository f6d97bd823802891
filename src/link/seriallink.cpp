#include "link/seriallink.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>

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

void SerialLink::setAddress(const LineAddress& address)
{
    std::lock_guard lock(m_mutex);
    m_address = address;
}

LineAddress SerialLink::address() const
{
    std::lock_guard lock(m_mutex);
    return m_address.isEmpty() ? LineAddress::local(QStringLiteral("COM%1").arg(m_portNumber)) : m_address;
}

void SerialLink::setDevice(const QString& device)
{
    setAddress(LineAddress::parse(device));
}

QString SerialLink::device() const
{
    return address().name();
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

void SerialLink::setBaudRate(int baud)
{
    m_baudRate = baud;
}

void SerialLink::setLineSettings(const QString& settings)
{
    setBaudRate(settings.section(u',', 0, 0).toInt());
}

QString SerialLink::lineSettings() const
{
    return lineSettingsFor(baudRate());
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

std::unique_ptr<Line> SerialLink::makeLine(const LineAddress& address) const
{
    LineMaker maker;
    {
        std::lock_guard lock(m_mutex);
        maker = m_lineMaker;
    }
    return maker ? maker(address.name()) : Line::create(address);
}

bool SerialLink::canSetRate() const
{
    bool made = false;
    {
        std::lock_guard lock(m_mutex);
        made = bool(m_lineMaker);
    }
    const LineAddress where = address();
    if (!made)
        return !(where.networkAddress() && where.rateIsFixed());
    const auto line = makeLine(where);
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
    const LineAddress where = address();
    const QString name = where.name();
    const int baud = baudRate();
    auto line = makeLine(where);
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
        pause(timing::kOpenSettleMs);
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
    pause(timing::kCloseLeadMs);
    dropPort();
    m_rx.clear();
    m_op = nullptr;
    pause(timing::kCloseSettleMs);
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
        ++m_portFailures;
        reportPortError(*m_op, number);
    }
}

timing::Clock::time_point SerialLink::scheduleNow() const
{
    const auto now = timing::now();
    return m_paced ? m_due + (now - m_wokeAt) : now;
}

void SerialLink::sleepOnSchedule(timing::Clock::time_point due)
{
    timing::sleepUntil(due);
    m_due = due;
    m_wokeAt = timing::now();
    m_paced = true;
}

void SerialLink::pause(int ms)
{
    sleepOnSchedule(scheduleNow() + std::chrono::milliseconds(timing::ms(ms)));
}

bool SerialLink::writeFrame(const QByteArray& bytes)
{
    const std::chrono::milliseconds pause(timing::ms(timing::kFramePauseMs));
    sleepOnSchedule(scheduleNow() + pause);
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
    // The pauses between pieces and after the frame follow the chain of
    // deadlines: time spent writing (a full send queue) is owed in full,
    // a late wake-up is made up by the next pause.
    int failure = 0;
    qsizetype offset = 0;
    while (offset < bytes.size()) {
        const qsizetype piece = std::min<qsizetype>(timing::kFramePieceBytes, bytes.size() - offset);
        failure = m_line->write(bytes.mid(offset, piece));
        if (failure != 0)
            break;
        offset += piece;
        if (offset < bytes.size())
            sleepOnSchedule(scheduleNow() + pause);
        if (m_stop.load())
            break;
    }
    // A frame whose every byte was written has been sent, stop or not: the
    // caller keeps what it sent, and the stop ends the operation at its next wait.
    if (offset < bytes.size() && stopNow())
        return false;
    if (failure != 0) {
        fail(failure);
        dropPort();
        return false;
    }
    sleepOnSchedule(scheduleNow() + pause);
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

int SerialLink::answerCeilingMs(int n, int timeoutMs, int baud)
{
    // The first byte within the silence; the n-th at the latest when the pace
    // of the bytes before it allows; then the silence that makes it whole, or
    // the one after a surplus.
    const qint64 lineMs = qint64(std::max(n - 1, 0)) * 10 * 1000 / (baud > 0 ? baud : 1200);
    const qint64 pace = n > 1 ? kReplyAllowanceMs + 3 * lineMs : 0;
    return static_cast<int>(std::min<qint64>(2 * qint64(timeoutMs) + pace, std::numeric_limits<int>::max()));
}

QByteArray SerialLink::readReplyBytes(int n, int timeoutMs, const std::atomic<bool>* cancel)
{
    return collectReply(n, timeoutMs, cancel, ReadMode::Reply);
}

QByteArray SerialLink::readReplyPart(int n, int timeoutMs)
{
    return collectReply(n, timeoutMs, nullptr, ReadMode::Part);
}

SerialLink::Answer SerialLink::readAnswer(int n, int timeoutMs, const std::atomic<bool>* cancel)
{
    Answer a;
    a.bytes = collectReply(n, timeoutMs, cancel, ReadMode::Answer);
    a.received = m_lastReceived;
    a.noise = m_lastNoise;
    return a;
}

bool SerialLink::replyEnded(int timeoutMs)
{
    if (m_rx.isEmpty())
        return true;
    collectReply(0, timeoutMs, nullptr, ReadMode::Reply);
    return false;
}

QByteArray SerialLink::collectReply(int n, int timeoutMs, const std::atomic<bool>* cancel, ReadMode mode)
{
    using Clock = timing::Clock;
    enum class End { Complete, Silence, Overrun, Noise, Vanished, Cancelled };
    const bool goesOn = mode == ReadMode::Part;
    const Clock::duration silence = std::chrono::milliseconds(timing::ms(timeoutMs));
    // Beyond what the read can use, one more byte is enough to know the
    // answer is wrong; a first part keeps what the next read can use, and an
    // answer a little of the noise to show.
    const qsizetype keep = goesOn                     ? qsizetype(n) + kMaxReplyBytes
                           : mode == ReadMode::Answer ? qsizetype(n) + kShownNoiseBytes
                                                      : qsizetype(n) + 1;
    // When the k-th byte after the first is due at the latest.
    auto dueBy = [this, n](Clock::time_point first, qint64 k) {
        return first + std::chrono::milliseconds(replyCeilingMs(static_cast<int>(std::min<qint64>(k, n))));
    };
    // The silence counts from the read's start, then from the moment the
    // last byte was seen: a moment taken after the bytes were, so it never
    // comes out shorter than asked.
    Clock::time_point lastByteAt = timing::now();
    std::optional<Clock::time_point> firstByteAt; // the pace counts from here
    std::optional<Clock::time_point> surplusAt;   // more than n came
    // A first part's surplus is the start of this read.
    qint64 received = m_rx.size();
    qint64 seen = 0;
    bool waited = false;
    QByteArray result;
    End end = End::Silence;
    m_lastNoise = false;
    for (;;) {
        // The moment is taken before looking: whatever came by then is seen,
        // so a silence that has run out has run out with nothing in the queue.
        const Clock::time_point lookedAt = timing::now();
        received += pullAvailable(keep);
        if (mode != ReadMode::Answer && (m_rx.size() == n || (goesOn && m_rx.size() > n))) {
            result = m_rx.left(n);
            end = End::Complete;
            break;
        }
        if (received > seen) {
            seen = received;
            lastByteAt = timing::now();
            if (!firstByteAt)
                firstByteAt = lastByteAt;
            if (received > n && !surplusAt)
                surplusAt = lastByteAt;
        }
        if (m_stop.load() || (cancel && cancel->load())) {
            end = End::Cancelled;
            break;
        }
        if (lookedAt >= lastByteAt + silence) {
            if (mode == ReadMode::Answer && received == n) {
                result = m_rx.left(n);
                end = End::Complete;
            }
            break;
        }
        // A line that goes on sending past what an answer can be: more than
        // n bytes and no silence within timeoutMs, or bytes slower than the
        // line carries an answer.
        Clock::time_point paceDue = Clock::time_point::max();
        if (surplusAt)
            paceDue = std::min(*surplusAt + silence, dueBy(*firstByteAt, n)); // a long silence is no excuse
        else if (firstByteAt && received < n)
            paceDue = dueBy(*firstByteAt, received);
        if (lookedAt >= paceDue) {
            end = mode == ReadMode::Answer ? End::Noise : End::Overrun;
            break;
        }
        if (!isOpen()) {
            // Nothing can arrive on a closed or vanished port.
            end = End::Vanished;
            break;
        }
        auto until = std::min(lastByteAt + silence, paceDue);
        // Short slices, so that a cancel or the operator's stop is seen soon.
        until = std::min(until, timing::now() + std::chrono::milliseconds(kCancelPollMs));
        waited = true;
        // A line that fails or vanishes is reported at once; nothing more can come.
        if (const int number = m_line->waitReadableUntil(until)) {
            fail(number);
            dropPort();
        }
    }
    m_lastReceived = end == End::Complete ? result : m_rx;
    m_lastNoise = end == End::Noise;
    const Clock::time_point endedAt = timing::now();
    if (end == End::Silence) {
        // The next pause of the operation counts from where the silence ran out.
        m_due = lastByteAt + silence;
        m_wokeAt = endedAt;
        m_paced = true;
    } else if (waited) {
        // The reply's moment is the one the line gave; a reply already
        // there at the first look leaves the chain as it was.
        m_due = m_wokeAt = endedAt;
        m_paced = true;
    }
    {
        std::lock_guard lock(m_mutex);
        const QByteArray shown = end == End::Complete ? result : m_rx;
        if (m_monitor && !shown.isEmpty())
            m_monitor(false, shown);
        if (m_silenceMonitor && end == End::Silence && m_rx.isEmpty() && n > 0)
            m_silenceMonitor(
                static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(endedAt - lastByteAt).count()));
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
    case End::Noise:
        // The caller tells the operator; the line's noise is not worth draining.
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
