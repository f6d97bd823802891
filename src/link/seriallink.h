#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include "link/lineaddress.h"
#include "link/timing.h"

class Line;
class Operator;

// The one serial line to the caption machines. Held open only for the length
// of an operation: openPort -> writeFrame... -> readReply -> closePort.
// All calls of one operation come from one thread (the device thread);
// configuration setters may be called from any thread.
// Whatever kind of line the device name leads to (line.h), the pacing, the
// drain rules, the reply reads and the failure reports are these.
class SerialLink {
public:
    // Observes every frame written and every reply read (the line monitor).
    using Monitor = std::function<void(bool outgoing, const QByteArray& bytes)>;
    // Observes a read that ended with nothing received, with the silence it waited out.
    using SilenceMonitor = std::function<void(int waitedMs)>;

    SerialLink();
    ~SerialLink();
    SerialLink(const SerialLink&) = delete;
    SerialLink& operator=(const SerialLink&) = delete;

    // Port number 1..12 (COMn). Starts as 1.
    void setPortNumber(int number);
    int portNumber() const;
    // Where the port leads: a local device ("/dev/ttyS0", a pty, "COM1") or a server.
    void setAddress(const LineAddress& address);
    LineAddress address() const;
    // The same, from a name as the operator writes it (LineAddress::parse).
    void setDevice(const QString& device);
    // The address's name; "COMn" while none is set.
    QString device() const;
    // The port list's text shown in messages ("COM3"); defaults to COMn.
    void setPortText(const QString& text);
    QString portText() const;

    // The rate in bits per second; the framing is always N,8,1. Never takes
    // the link's lock, so a monitor may ask it while it sees a frame go out.
    void setBaudRate(int baud);
    int baudRate() const;
    // The same as text, "115200,N,8,1"; setLineSettings reads the rate from it.
    void setLineSettings(const QString& settings);
    QString lineSettings() const;
    static QString lineSettingsFor(int baud) { return QString::number(baud) + ",N,8,1"; }

    // Called after a "port does not exist" report (the GUI sets the port list to "关闭").
    void setPortMissingHandler(std::function<void()> handler);
    void setMonitor(Monitor monitor);
    void setSilenceMonitor(SilenceMonitor monitor);
    // Observes every frame handed to the line, beside the monitor: what the
    // window keeps in the send history whether the line monitor shows or not.
    using WriteTap = std::function<void(const QByteArray& frame)>;
    void setWriteTap(WriteTap tap);
    // Makes the line for a device name at each open; by default Line::create
    // (tests put a line in memory there).
    using LineMaker = std::function<std::unique_ptr<Line>(const QString& device)>;
    void setLineMaker(LineMaker maker);

    // OpenPort: opens when closed and waits 5 ms. A failure is reported through
    // op and false returned; the caller stops quietly.
    bool openPort(Operator& op);
    // TryOpenPort: opens without a wait; 0 on success, else the failure number
    // (already reported through op).
    int tryOpenPort(Operator& op);
    // ClosePort: lets everything written leave the PC, then waits 100 ms,
    // closes, waits 5 ms. Failures are ignored. The line keeps its speed: old
    // settings are never put back over bytes still in flight.
    void closePort();
    // Closes once the output has left, without ClosePort's pauses (a probe
    // that walks through the rates).
    void closeAtOnce();
    // Opens and closes at once without waits (the port test of the port choice).
    // Returns the failure number, already reported.
    int testPort(Operator& op);
    bool isOpen() const;
    // False when the line's rate is not the program's to set (a raw TCP server).
    bool canSetRate() const;

    // WriteFrame: 2 ms, pieces of 64 bytes with 2 ms pauses, 2 ms. A new frame
    // starts a new exchange, so whatever waits in the input is discarded first.
    // A full send queue is waited out; false only when the port failed
    // (reported once through the operator of openPort).
    bool writeFrame(const QByteArray& bytes);
    // Returns when everything written has left the PC.
    void waitOutputDrained();
    // Waits ms (scaled) as a step of the running operation. The operation's
    // pauses run on one chain of deadlines: each counts from where the step
    // before it was due to end plus the work done since, so a late wake-up
    // is made up by the next pause instead of adding to it. A reply's silence
    // is never shortened by it: the silence counts from when the read began.
    void pause(int ms);
    // Drops every byte received so far: Qt's buffer and the system's queue.
    void discardInput();
    // ReadReply: n bytes exactly, or "Err" after timeoutMs of silence. The
    // receive queue is empty afterwards. timeoutMs is scaled by timing::scale().
    // A set cancel flag ends the wait early (noticed within kCancelPollMs) as "Err".
    // The bytes count one by one in the order they came, however the line
    // cut them into pieces; more than n by the time the read looks is a
    // wrong answer ("Err" once the line is silent).
    // On top of the silence, a read gives up once the line sends slower
    // than an answer comes: the k-th byte after the first is due within
    // replyCeilingMs(k) of the first, so a drip ends long before the ceiling
    // of n bytes. Once more than n bytes came, the read ends at the latest
    // timeoutMs later: "Err" when the line fell silent by then. What it
    // cannot use is dropped as it comes. A line that goes on sending is
    // reported through the operator as unexpected data, and the port closed.
    // A port that fails or vanishes ends the wait at once.
    QString readReply(int n, int timeoutMs, const std::atomic<bool>* cancel = nullptr);
    // Like readReply but returns the raw bytes (empty on Err).
    QByteArray readReplyBytes(int n, int timeoutMs, const std::atomic<bool>* cancel = nullptr);

    // A read that has to tell a machine's answer from noise: n bytes that
    // come at the pace of the line and are followed by timeoutMs of silence.
    // More than n bytes and then silence is a wrong answer ("Err", as two
    // machines answering at once give). A line that goes on sending after
    // more than n bytes (a flood, a drip), or bytes that come too slowly to
    // be an answer, are noise: nothing is reported, the caller says so with
    // what came. A port failure is reported as readReply does.
    struct Answer {
        QByteArray bytes;    // the n bytes of a whole answer; empty otherwise
        QByteArray received; // what came, at most n + kShownNoiseBytes of it
        bool noise = false;  // more than n, or too slow: not an answer
        bool whole() const { return !bytes.isEmpty(); }
    };
    Answer readAnswer(int n, int timeoutMs, const std::atomic<bool>* cancel = nullptr);
    static constexpr int kShownNoiseBytes = 16;
    // The longest a readAnswer(n, timeoutMs) can take at a rate (BPS), in
    // unscaled milliseconds, whatever the line sends: the silence before the
    // first byte, the pace of the n - 1 after it, and the silence after.
    static int answerCeilingMs(int n, int timeoutMs, int baud);
    // The first n bytes of an answer that goes on (a header before its body):
    // what came after them is kept as the start of the next read.
    QByteArray readReplyPart(int n, int timeoutMs);
    // After a first part that turned out to be the whole answer: true when
    // nothing came after it. Anything more makes the answer wrong, as more
    // than n bytes do for readReply: false once the line is silent for
    // timeoutMs, or at the ceiling with the unexpected-data failure.
    bool replyEnded(int timeoutMs);
    // How often a wait looks at the cancel flag and at the stop request while it sleeps.
    static constexpr int kCancelPollMs = 50;
    // The longest a reply of n bytes may go on after its first byte, in
    // unscaled milliseconds: the time the machine may pause between pieces
    // (kReplyAllowanceMs, scaled with the test clock) and three times the
    // bytes' own time on the line at the link's rate.
    static constexpr int kReplyAllowanceMs = 3000;
    int replyCeilingMs(int n) const;
    // The largest surplus a first part keeps for the next read.
    static constexpr int kMaxReplyBytes = 32767 + 64;

    // The operator's stop (the window's stop control, or its close): every
    // wait of the running operation ends soon, the port is given up without
    // draining, and nothing more is reported or opened until clearStop(). A
    // frame whose last byte was already written counts as written.
    // Safe from any thread.
    void requestStop();
    void clearStop();
    bool stopRequested() const { return m_stop.load(); }

    // Shows the failure with its number through op (nothing for 0).
    void reportPortError(Operator& op, int number);
    // How many failures of an open line (a write, a drain, a read) have been
    // reported so far. One during closePort() comes after the operation may
    // have called its send done: a caller compares counts to know.
    int portFailures() const { return m_portFailures.load(); }

    static QString toReplyText(const QByteArray& bytes);

private:
    int openInternal(Operator& op, bool report);
    // ReportPortError with the text already made (an open failure names its cause).
    void showFailure(Operator& op, int number, const QString& text);
    void fail(int number);
    std::unique_ptr<Line> makeLine(const LineAddress& address) const;
    // Moves received bytes into m_rx, keeping at most keep of them; returns
    // how many came (the dropped ones too).
    qsizetype pullAvailable(qsizetype keep);
    enum class ReadMode { Reply, Part, Answer };
    QByteArray collectReply(int n, int timeoutMs, const std::atomic<bool>* cancel, ReadMode mode);
    // Set by the last collectReply: what came and whether it was noise.
    QByteArray m_lastReceived;
    bool m_lastNoise = false;
    // Closes without draining or waiting: after a stop or a flood.
    void abandonPort();
    // True (after giving up the port) when the operator has asked to stop.
    bool stopNow();
    // Lets the line close in its own way (a server's line gets its time).
    void dropPort();
    // Where the operation stands on its chain of deadlines: the end of the
    // last pause or silence plus the time worked since waking from it.
    timing::Clock::time_point scheduleNow() const;
    // Sleeps until due and makes it the chain's last deadline.
    void sleepOnSchedule(timing::Clock::time_point due);

    mutable std::mutex m_mutex;
    int m_portNumber = 1;
    LineAddress m_address;
    QString m_portText;
    std::atomic<int> m_baudRate{115200};
    std::function<void()> m_portMissing;
    Monitor m_monitor;
    SilenceMonitor m_silenceMonitor;
    WriteTap m_writeTap;
    LineMaker m_lineMaker;

    std::unique_ptr<Line> m_line;
    Operator* m_op = nullptr;
    QByteArray m_rx;
    bool m_failureReported = false;
    std::atomic<int> m_portFailures{0};
    std::atomic<bool> m_stop{false};
    // The chain of deadlines (see pause()): the last one and the moment the
    // wait for it ended. Unset until the first pause.
    bool m_paced = false;
    timing::Clock::time_point m_due{};
    timing::Clock::time_point m_wokeAt{};

    // A line whose rate is fixed (raw TCP) runs at the rate of the first open on a name,
    // so that a later change of rate is refused instead of passing unnoticed.
    QString m_fixedRateName;
    int m_fixedRateBaud = 0;
};
