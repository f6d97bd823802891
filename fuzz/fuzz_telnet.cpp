// The Telnet layer of an RFC 2217 server's stream takes any bytes the server
// (or whatever answers on its port) sends. The decoder gives the same result
// however the stream is cut into reads, never more data than came in, answers
// each negotiation with one well-formed command at most, keeps its
// sub-negotiations bounded, and takes back exactly what the encoder made:
// escaped data and the server's acknowledgements.
#include <cstddef>
#include <cstdint>
#include <optional>

#include <QByteArray>
#include <QList>

#include "fuzzbytes.h"
#include "fuzzcheck.h"
#include "link/telnetcodec.h"

namespace {

using telnet::ComCommand;
using telnet::Decoder;

// Everything a decoder gives, taken at once.
struct Outcome {
    QByteArray data;
    QByteArray replies;
    QList<Decoder::Ack> acks;
    quint8 lineState = 0;
    quint8 modemState = 0;
    std::optional<bool> comPort;
};

Outcome takeAll(Decoder& d)
{
    Outcome out;
    out.data = d.takeData();
    out.replies = d.takeReplies();
    out.acks = d.takeAcks();
    out.lineState = d.takeLineState();
    out.modemState = d.lastModemState();
    out.comPort = d.comPortAccepted();
    return out;
}

bool sameAcks(const QList<Decoder::Ack>& a, const QList<Decoder::Ack>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].command != b[i].command || a[i].value != b[i].value)
            return false;
    }
    return true;
}

// The stream fed in pieces whose lengths come from cuts (each 1..16 bytes,
// cycled), the greeting sent first or not.
Outcome decodeInPieces(const QByteArray& stream, const QByteArray& cuts, bool greeted)
{
    Decoder d;
    if (greeted)
        d.greeting();
    Outcome all;
    qsizetype at = 0;
    for (qsizetype i = 0; at < stream.size(); ++i) {
        const qsizetype piece = cuts.isEmpty() ? stream.size() : 1 + quint8(cuts.at(i % cuts.size())) % 16;
        d.feed(stream.mid(at, piece));
        at += piece;
        // Taking between reads must not change what the whole gives.
        if (i % 2) {
            const Outcome part = takeAll(d);
            all.data += part.data;
            all.replies += part.replies;
            all.acks += part.acks;
            all.lineState |= part.lineState;
        }
    }
    const Outcome last = takeAll(d);
    all.data += last.data;
    all.replies += last.replies;
    all.acks += last.acks;
    all.lineState |= last.lineState;
    all.modemState = last.modemState;
    all.comPort = last.comPort;
    return all;
}

void anyStream(Bytes& in)
{
    const bool greeted = in.next() & 1;
    const QByteArray cuts = QByteArray(1, char(in.next())) + QByteArray(1, char(in.next()));
    const QByteArray stream = in.rest();

    const Outcome whole = decodeInPieces(stream, {}, greeted);
    const Outcome pieces = decodeInPieces(stream, cuts, greeted);
    require(whole.data == pieces.data && whole.replies == pieces.replies && sameAcks(whole.acks, pieces.acks) &&
                whole.lineState == pieces.lineState && whole.modemState == pieces.modemState &&
                whole.comPort == pieces.comPort,
            "the stream decodes the same however it is cut into reads");

    require(whole.data.size() <= stream.size(), "no more serial data than bytes received");
    require(whole.replies.size() <= stream.size(), "no more answers than the server's requests");
    require(whole.replies.size() % 3 == 0, "answers are whole three-byte commands");
    for (qsizetype i = 0; i < whole.replies.size(); i += 3) {
        const quint8 iac = quint8(whole.replies.at(i));
        const quint8 verb = quint8(whole.replies.at(i + 1));
        require(iac == telnet::kIac && verb >= telnet::kWill && verb <= telnet::kDont,
                "an answer is IAC WILL, WONT, DO or DONT and an option");
    }
    for (const Decoder::Ack& ack : whole.acks) {
        require(ack.value.size() <= 62, "an acknowledgement's value stays within the sub-negotiation bound");
        require(ack.command != ComCommand::NotifyLineState && ack.command != ComCommand::NotifyModemState,
                "line and modem notices are states, not acknowledgements");
    }
}

// Data sent by the encoder comes back unchanged, with nothing else.
void escapedData(Bytes& in)
{
    const QByteArray cuts = QByteArray(1, char(in.next())) + QByteArray(1, char(in.next()));
    const QByteArray data = in.rest();
    const QByteArray wire = telnet::escape(data);
    require(wire.size() == data.size() + data.count(char(telnet::kIac)), "escaping doubles 0xFF and nothing else");
    const Outcome out = decodeInPieces(wire, cuts, true);
    require(out.data == data, "escaped data decodes to itself");
    require(out.replies.isEmpty() && out.acks.isEmpty() && out.lineState == 0, "escaped data carries no commands");
}

// A server's acknowledgement, made as the encoder makes a request with the
// server's offset, between pieces of data: exactly that acknowledgement.
void acknowledgement(Bytes& in)
{
    const auto command = ComCommand(in.inRange(0, 12));
    if (command == ComCommand::NotifyLineState || command == ComCommand::NotifyModemState)
        return;
    const int before = in.inRange(0, 8);
    const QByteArray cuts = QByteArray(1, char(in.next())) + QByteArray(1, char(in.next()));
    const QByteArray rest = in.rest();
    const QByteArray value = rest.left(62);
    const QByteArray data = rest.mid(62);
    QByteArray wire = telnet::escape(data.left(before));
    wire += telnet::comPortRequest(ComCommand(quint8(command) + telnet::kServerOffset), value);
    wire += telnet::escape(data.mid(before));
    const Outcome out = decodeInPieces(wire, cuts, true);
    require(out.acks.size() == 1 && out.acks.front().command == command && out.acks.front().value == value,
            "an acknowledgement decodes to its command and value");
    require(out.data == data, "data around an acknowledgement passes unchanged");
    require(out.replies.isEmpty(), "an acknowledgement is not answered");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Bytes in(data, size);
    switch (in.next() % 3) {
    case 0: anyStream(in); break;
    case 1: escapedData(in); break;
    case 2: acknowledgement(in); break;
    }
    return 0;
}
