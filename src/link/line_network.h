#pragma once

#include <deque>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QString>

#include "link/line.h"
#include "link/portnames.h"
#include "link/telnetcodec.h"
#include "link/timing.h"

class QTcpSocket;

// A line to the machines that is not a local serial port: a serial device
// server reached over TCP. Every failure is a port failure number of the
// classic table (porterrors.h); after a failure the connection is closed and
// stays closed until the next open(): nothing reconnects by itself.
class NetworkLine : public Line {
public:
    // How long a server may take to accept the connection, and to answer the
    // line settings once connected.
    static constexpr int kConnectTimeoutMs = 3000;
    static constexpr int kSettingsTimeoutMs = 3000;
    // A drain that makes no progress for this long means the server stopped reading.
    static constexpr int kDrainStallMs = 10000;
    // A server passes what it took on to its line a little late (its own
    // buffers, its scheduling): closing allows for that beyond the line time.
    // Drains within an operation do not, so the frames' pacing stays as it was.
    // Not needed where the server reports that its line has sent everything.
    static constexpr int kServerLagMs = 250;

    ~NetworkLine() override;

    // Connects and, where the protocol allows, sets the line to baud,N,8,1.
    // 0 or a failure number.
    int open(int baud) override = 0;
    bool isOpen() const override;
    // Lets what was written reach the server and its line (kServerLagMs more
    // unless the server has reported its line empty), then hangs up.
    void close() override;
    // Aborts the connection: nothing more is sent or drained.
    void abandon() override;

    // Hands bytes to the connection; 0 or a failure number (the connection is then closed).
    int write(const QByteArray& bytes) override;
    // Waits until everything written has been taken by the server and the
    // server's line, at the rate of the open, could have carried it: a server
    // has the bytes long before its serial line has sent them, and closing
    // the connection then may cut the end off.
    int drain() override;
    // The moment the server's line could have carried everything it has
    // taken so far (bytes x 10 / rate from when it took them).
    timing::Clock::time_point lineFreeAt() const { return m_lineFreeAt; }
    // Waits up to timeoutMs for bytes from the line; 0 (bytes or not) or a failure number.
    int waitForReadyRead(int timeoutMs) override;
    int waitReadableUntil(timing::Clock::time_point deadline) override;
    // Serial data received so far.
    QByteArray readAll() override;
    void discardInput() override;

    // A line for the server's address (tcp:// or rfc2217://).
    static std::unique_ptr<NetworkLine> create(const portnames::NetworkAddress& address);

    // Whether the server at this address reported when its line had sent
    // everything, as the last connection to it in this process found;
    // nullopt before any. A raw TCP server never does.
    static std::optional<bool> reportsSent(const portnames::NetworkAddress& address);
    // What the line's description says about when a send is complete: empty
    // where the server reports it, else that the moment is estimated.
    static QString completionNote(const portnames::NetworkAddress& address);

protected:
    explicit NetworkLine(portnames::NetworkAddress address);
    int connectSocket();
    int failWith(int number);
    // Moves what the socket holds into the received data.
    virtual void pull();
    virtual QByteArray encode(const QByteArray& bytes) const { return bytes; }
    // Waits for the socket to deliver something; false on time-out or error.
    bool waitSocket(int timeoutMs);
    bool waitSocketUntil(timing::Clock::time_point deadline);
    int socketFailure() const;
    // Writes to the socket; lineBytes of it are serial data for the server's
    // line (the rest is protocol the server keeps to itself).
    bool sendWire(const QByteArray& wire, qint64 lineBytes);
    // The rate the server's line runs at, as far as the program knows it.
    void setLineRate(int baud) { m_lineRate = baud; }
    // Moves the line's free moment on by what the server took since the last look.
    void accountTaken();
    // Waits, watching the connection, until the line could have carried it
    // all, and lagMs more.
    int waitLineFree(int lagMs);
    // Waits until the server has taken everything written; 0 or a failure number.
    int drainTaken();
    // True when the connection holds nothing unsent: the server has it all.
    bool socketEmpty() const;
    // Bytes for the server's line went out on the connection.
    virtual void wroteLine() {}
    // The server has reported that its line has sent everything written.
    virtual bool sentConfirmed() const { return false; }
    static void rememberReportsSent(const portnames::NetworkAddress& address, bool reports);

    portnames::NetworkAddress m_address;
    std::unique_ptr<QTcpSocket> m_socket;
    QByteArray m_rx;

private:
    // Wire bytes written on the connection, and for each write the running
    // totals of wire and line bytes, until the server has taken it.
    struct Sent {
        qint64 wireEnd;
        qint64 lineEnd;
    };
    qint64 m_wireWritten = 0;
    qint64 m_lineWritten = 0;
    qint64 m_wireTaken = 0;
    qint64 m_lineTaken = 0;
    std::deque<Sent> m_sent;
    int m_lineRate = 0;
    timing::Clock::time_point m_lineFreeAt{};
};

// The bytes as they are; the server's own line settings apply.
class RawTcpLine : public NetworkLine {
public:
    explicit RawTcpLine(portnames::NetworkAddress address)
        : NetworkLine(std::move(address))
    {
    }
    int open(int baud) override;
    // The rate is the server's: the program cannot change it.
    bool rateIsFixed() const override { return true; }
};

// Telnet with the COM-PORT-OPTION: the line settings are the program's,
// checked against the server's acknowledgements. The server is asked to
// report its transmitter (SET-LINESTATE-MASK); one that does tells when its
// line has really sent a frame, and a drain waits for that report. One that
// never does leaves the drain to the estimate of NetworkLine.
class Rfc2217Line : public NetworkLine {
public:
    // How long beyond twice the line time of what is still on its way a
    // server that reports its transmitter may take to report it empty
    // before it counts as stalled.
    static constexpr int kSentAllowanceMs = 2000;

    explicit Rfc2217Line(portnames::NetworkAddress address)
        : NetworkLine(std::move(address))
    {
    }
    int open(int baud) override;
    // Returns once the server has taken everything and its line has sent it:
    // once a server has reported its transmitter busy with the bytes, at its
    // report of the end (a failure when that does not come within the ceiling
    // or the connection goes), else at the estimate.
    int drain() override;
    void close() override;
    // Line-state bits the server reported since the last call (overrun, framing …).
    quint8 takeLineState() { return m_telnet.takeLineState(); }
    // A drain on this connection ended on the server's report that its line
    // had sent the bytes, not on the estimate.
    bool reportsTransmitter() const { return m_confirmed; }

protected:
    void pull() override;
    QByteArray encode(const QByteArray& bytes) const override { return telnet::escape(bytes); }
    void wroteLine() override;
    bool sentConfirmed() const override { return m_emptyAfterTaken && m_busySinceIdle; }

private:
    int setLine(int baud);
    void lineNotice(quint8 state);
    bool lineSent(timing::Clock::time_point now) const;

    telnet::Decoder m_telnet;
    QList<telnet::Decoder::Ack> m_acks;
    // The settings are acknowledged.
    bool m_opened = false;
    // The server has answered the mask (an acknowledgement or its first notice).
    bool m_maskAnswered = false;
    bool m_wrote = false;
    bool m_confirmed = false;
    // The server's last report said its transmitter was empty.
    bool m_lastEmpty = true;
    // A busy report came since bytes went to an empty transmitter.
    bool m_busySinceIdle = false;
    // An empty report came after the server had taken everything written.
    bool m_emptyAfterTaken = true;
};
