#pragma once

#include <optional>

#include <QByteArray>
#include <QList>

// The Telnet layer of a serial device server with the COM-PORT-OPTION
// (RFC 2217): data bytes pass with 0xFF doubled, line settings travel as
// sub-negotiations and come back acknowledged with the value the server took.
// Pure byte work, no I/O: feed() what the socket delivered, then take the
// data, the answers to send back and the acknowledgements.
namespace telnet {

inline constexpr quint8 kIac = 255;
inline constexpr quint8 kDont = 254;
inline constexpr quint8 kDo = 253;
inline constexpr quint8 kWont = 252;
inline constexpr quint8 kWill = 251;
inline constexpr quint8 kSb = 250;
inline constexpr quint8 kSe = 240;

inline constexpr quint8 kOptBinary = 0;
inline constexpr quint8 kOptSuppressGoAhead = 3;
inline constexpr quint8 kOptComPort = 44;

// COM-PORT-OPTION commands, client to server; the server answers with +100.
enum class ComCommand : quint8 {
    Signature = 0,
    SetBaudRate = 1,
    SetDataSize = 2,
    SetParity = 3,
    SetStopSize = 4,
    SetControl = 5,
    NotifyLineState = 6,
    NotifyModemState = 7,
    SetLineStateMask = 10,
    SetModemStateMask = 11,
    PurgeData = 12,
};
inline constexpr quint8 kServerOffset = 100;

// Values of SET-PARITY and SET-STOPSIZE.
inline constexpr quint8 kParityNone = 1;
inline constexpr quint8 kStopOne = 1;

// Line-state bits the server reports (NOTIFY-LINESTATE).
inline constexpr quint8 kLineOverrun = 0x02;
inline constexpr quint8 kLineParityError = 0x04;
inline constexpr quint8 kLineFramingError = 0x08;
inline constexpr quint8 kLineBreak = 0x10;
// The server's transmitter: the holding register, then the shift register
// (everything handed to the line has left it).
inline constexpr quint8 kLineHoldingEmpty = 0x20;
inline constexpr quint8 kLineShiftEmpty = 0x40;

// 0xFF doubled, for data sent to the server.
QByteArray escape(const QByteArray& data);

// IAC SB COM-PORT-OPTION command value IAC SE, value bytes escaped.
QByteArray comPortRequest(ComCommand command, const QByteArray& value);
QByteArray setBaudRate(quint32 baud);
QByteArray setDataSize(quint8 bits);
QByteArray setParity(quint8 parity);
QByteArray setStopSize(quint8 stop);
// Which line-state changes the server is to report with NOTIFY-LINESTATE.
QByteArray setLineStateMask(quint8 mask);

class Decoder {
public:
    // What the client offers when the connection opens: binary both ways and
    // the COM-PORT-OPTION. Marks them as asked for, so the server's agreement
    // is not answered again.
    QByteArray greeting();

    // One server answer to a COM-PORT-OPTION command (command without the +100).
    struct Ack {
        ComCommand command;
        QByteArray value;
    };

    // Takes bytes as they came from the socket; a sequence split between
    // two calls is completed by the next.
    void feed(const QByteArray& bytes);

    // The serial data received so far (IAC IAC undone), taken away.
    QByteArray takeData();
    // Negotiation answers owed to the server, taken away.
    QByteArray takeReplies();
    // Acknowledgements received so far, in order, taken away.
    QList<Ack> takeAcks();

    // The server's answer to WILL COM-PORT-OPTION: nullopt until it comes.
    std::optional<bool> comPortAccepted() const { return m_comPort; }
    // Line-state bits of the last NOTIFY-LINESTATE, OR-ed since the last take.
    quint8 takeLineState();
    // Every NOTIFY-LINESTATE value since the last take, in arrival order.
    QByteArray takeLineNotices();
    quint8 lastModemState() const { return m_modemState; }

private:
    enum class State { Data, Iac, Option, Sub, SubIac };
    void negotiate(quint8 verb, quint8 option);
    void subnegotiation();

    State m_state = State::Data;
    quint8 m_verb = 0;
    QByteArray m_sub;
    QByteArray m_data;
    QByteArray m_replies;
    QList<Ack> m_acks;
    std::optional<bool> m_comPort;
    quint8 m_lineState = 0;
    QByteArray m_lineNotices;
    quint8 m_modemState = 0;
    // Options already agreed, so that a repeated request is not answered twice.
    bool m_localBinary = false;
    bool m_remoteBinary = false;
    bool m_localSga = false;
    bool m_remoteSga = false;
    bool m_localComPort = false;
};

} // namespace telnet
