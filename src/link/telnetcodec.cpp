/*
 * Turns the bytes a Telnet server sends into serial data, answers to send back and COM-PORT
 * notices, and builds the requests sent the other way. Each COM-PORT request is framed as IAC SB,
 * the option, the command and the escaped value, then IAC SE. Decoder::feed reads byte by byte
 * through a state machine and sorts what it finds into plain data, negotiation replies,
 * acknowledgements, line notices and modem state. The take methods hand each of these out once and
 * leave it empty. greeting sets the flags for what it offers, so the server's agreement to those
 * offers draws no second answer.
 */
#include "link/telnetcodec.h"

namespace telnet {

namespace {

// A sub-negotiation longer than this is not a COM-PORT answer: drop it rather
// than let a confused server grow the buffer.
constexpr qsizetype kMaxSub = 64;

QByteArray bigEndian(quint32 value)
{
    // Most significant byte first: 115200 (0x0001C200) gives 00 01 C2 00.
    QByteArray out(4, '\0');
    out[0] = char((value >> 24) & 0xFF);
    out[1] = char((value >> 16) & 0xFF);
    out[2] = char((value >> 8) & 0xFF);
    out[3] = char(value & 0xFF);
    return out;
}

QByteArray command(quint8 verb, quint8 option)
{
    const char bytes[] = {char(kIac), char(verb), char(option)};
    return QByteArray(bytes, sizeof bytes);
}

} // namespace

QByteArray escape(const QByteArray& data)
{
    // A value with no IAC byte is returned as it is; otherwise each IAC is doubled, so FF 01 goes
    // out as FF FF 01.
    if (!data.contains(char(kIac)))
        return data;
    QByteArray out;
    out.reserve(data.size() + 8);
    for (char c : data) {
        out += c;
        if (quint8(c) == kIac)
            out += c;
    }
    return out;
}

QByteArray comPortRequest(ComCommand cmd, const QByteArray& value)
{
    // subnegotiation only takes codes at kServerOffset or above, so a request echoed back
    // unchanged is ignored there.
    const char start[] = {char(kIac), char(kSb), char(kOptComPort), char(cmd)};
    QByteArray out(start, sizeof start);
    out += escape(value);
    out += char(kIac);
    out += char(kSe);
    return out;
}

QByteArray setBaudRate(quint32 baud)
{
    return comPortRequest(ComCommand::SetBaudRate, bigEndian(baud));
}

QByteArray setDataSize(quint8 bits)
{
    return comPortRequest(ComCommand::SetDataSize, QByteArray(1, char(bits)));
}

QByteArray setParity(quint8 parity)
{
    return comPortRequest(ComCommand::SetParity, QByteArray(1, char(parity)));
}

QByteArray setStopSize(quint8 stop)
{
    return comPortRequest(ComCommand::SetStopSize, QByteArray(1, char(stop)));
}

QByteArray setLineStateMask(quint8 mask)
{
    return comPortRequest(ComCommand::SetLineStateMask, QByteArray(1, char(mask)));
}

QByteArray Decoder::greeting()
{
    // With these flags already set, a DO BINARY, WILL BINARY or DO COM-PORT from the server finds
    // its flag true and is not answered again.
    m_localBinary = m_remoteBinary = m_localComPort = true;
    return command(kWill, kOptBinary) + command(kDo, kOptBinary) + command(kWill, kOptComPort);
}

void Decoder::feed(const QByteArray& bytes)
{
    for (char ch : bytes) {
        const quint8 c = quint8(ch);
        // m_state survives between calls, so an IAC at the end of one chunk and its verb at the
        // start of the next still make one command.
        switch (m_state) {
        case State::Data:
            if (c == kIac)
                m_state = State::Iac;
            else
                m_data += ch;
            break;
        case State::Iac:
            if (c == kIac) {
                m_data += ch;
                m_state = State::Data;
            } else if (c == kDo || c == kDont || c == kWill || c == kWont) {
                m_verb = c;
                m_state = State::Option;
            } else if (c == kSb) {
                m_sub.clear();
                m_state = State::Sub;
            } else {
                // NOP, GA, data mark and the other two-byte commands carry nothing for us.
                m_state = State::Data;
            }
            break;
        case State::Option:
            // The option byte completes a three-byte command, and the stream goes back to plain
            // data.
            negotiate(m_verb, c);
            m_state = State::Data;
            break;
        case State::Sub:
            if (c == kIac)
                m_state = State::SubIac;
            else if (m_sub.size() < kMaxSub)
                m_sub += ch;
            break;
        case State::SubIac:
            if (c == kSe) {
                // m_sub holds everything between SB and IAC SE, starting with the option byte.
                subnegotiation();
                m_state = State::Data;
            } else {
                // IAC IAC inside a sub-negotiation is one 0xFF of its value.
                if (m_sub.size() < kMaxSub)
                    m_sub += ch;
                m_state = State::Sub;
            }
            break;
        }
    }
}

void Decoder::negotiate(quint8 verb, quint8 option)
{
    // Each flag says what we have last told the server, so an agreement to our
    // own request is not answered and no loop of answers can start.
    auto local = [&](bool& flag, bool wanted) {
        if (verb == kDo) {
            if (!wanted) {
                m_replies += command(kWont, option);
            } else if (!flag) {
                flag = true;
                m_replies += command(kWill, option);
            }
        } else if (flag) { // DONT
            flag = false;
            m_replies += command(kWont, option);
        }
    };
    auto remote = [&](bool& flag, bool wanted) {
        if (verb == kWill) {
            if (!wanted) {
                m_replies += command(kDont, option);
            } else if (!flag) {
                flag = true;
                m_replies += command(kDo, option);
            }
        } else if (flag) { // WONT
            flag = false;
            m_replies += command(kDont, option);
        }
    };
    bool unused = false;
    if (verb == kDo || verb == kDont) {
        if (option == kOptBinary)
            local(m_localBinary, true);
        else if (option == kOptSuppressGoAhead)
            local(m_localSga, true);
        else if (option == kOptComPort) {
            local(m_localComPort, true);
            // Follows the last DO or DONT for COM-PORT, even when local() queues no reply.
            m_comPort = verb == kDo;
        } else
            local(unused, false);
    } else {
        if (option == kOptBinary)
            remote(m_remoteBinary, true);
        else if (option == kOptSuppressGoAhead)
            remote(m_remoteSga, true);
        else
            remote(unused, false);
    }
}

void Decoder::subnegotiation()
{
    if (m_sub.size() < 2 || quint8(m_sub.at(0)) != kOptComPort)
        return;
    const quint8 code = quint8(m_sub.at(1));
    const QByteArray value = m_sub.mid(2);
    if (code < kServerOffset)
        return; // a client's command echoed back: not ours to answer
    const auto cmd = ComCommand(code - kServerOffset);
    if (cmd == ComCommand::NotifyLineState) {
        if (!value.isEmpty()) {
            // Bits OR together until takeLineState clears them, so any bit reported since the last
            // take stays set. Each raw notice is also kept in order, with the oldest dropped past
            // kMaxSub.
            m_lineState |= quint8(value.at(0));
            // Bounded: a client that never takes them keeps the latest.
            if (m_lineNotices.size() >= kMaxSub)
                m_lineNotices.remove(0, 1);
            m_lineNotices += value.at(0);
        }
        return;
    }
    if (cmd == ComCommand::NotifyModemState) {
        // The modem state is replaced, not accumulated.
        if (!value.isEmpty())
            m_modemState = quint8(value.at(0));
        return;
    }
    // Any other server command is kept with its value for takeAcks.
    m_acks.append({cmd, value});
}

QByteArray Decoder::takeData()
{
    QByteArray out;
    // The swap hands over the buffer and leaves the member empty for the next feed.
    out.swap(m_data);
    return out;
}

QByteArray Decoder::takeReplies()
{
    QByteArray out;
    out.swap(m_replies);
    return out;
}

QList<Decoder::Ack> Decoder::takeAcks()
{
    QList<Ack> out;
    out.swap(m_acks);
    return out;
}

QByteArray Decoder::takeLineNotices()
{
    QByteArray out;
    out.swap(m_lineNotices);
    return out;
}

quint8 Decoder::takeLineState()
{
    const quint8 out = m_lineState;
    m_lineState = 0;
    return out;
}

} // namespace telnet
