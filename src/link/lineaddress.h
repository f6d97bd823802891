#pragma once

#include <QString>

// Where a line leads, read once from the name the operator wrote (portmap.txt,
// --port, a plan's line): the local serial device, or a serial device server
// over raw TCP ("tcp://host:port": the bytes as they are, at the server's rate)
// or Telnet with the COM-PORT-OPTION ("rfc2217://host:port": the program sets
// the line). Everything that depends on the kind of line asks the address.
namespace portnames {

// A serial device server's address.
struct NetworkAddress {
    enum class Kind { RawTcp, Rfc2217 };
    Kind kind = Kind::RawTcp;
    QString host;
    quint16 port = 0;
    // "rfc2217://host:port", as the operator sees it.
    QString name() const;
    bool operator==(const NetworkAddress&) const = default;
};

} // namespace portnames

class LineAddress {
public:
    enum class Kind { Local, RawTcp, Rfc2217 };

    LineAddress() = default;
    // "tcp://HOST:PORT" or "rfc2217://HOST:PORT" (scheme in any case, IPv6 host
    // in brackets) is a server; a name with one of these schemes that is not
    // well formed stays a server of that kind that leads nowhere (opening it
    // reports the failure rather than trying some local port instead).
    // Anything else is a local device, as written.
    static LineAddress parse(const QString& name);
    static LineAddress local(const QString& device);
    static LineAddress server(const portnames::NetworkAddress& address);

    Kind kind() const { return m_kind; }
    bool isLocal() const { return m_kind == Kind::Local; }
    bool isServer() const { return m_kind != Kind::Local; }
    // False for a server name that is not well formed.
    bool valid() const { return m_valid; }
    // The server of a well-formed server address.
    const portnames::NetworkAddress* networkAddress() const;
    QString host() const { return m_server.host; }
    quint16 port() const { return m_server.port; }
    // The local device as written ("/dev/ttyUSB0", "ttyUSB0", "COM3", "sim/tty").
    QString device() const { return isLocal() ? m_text : QString(); }
    // The name as the operator wrote it (a server's as NetworkAddress::name
    // spells it when the address was made from one).
    QString name() const { return m_text; }
    bool isEmpty() const { return isLocal() && m_text.isEmpty(); }

    // A raw TCP server runs its line at its own rate; the program cannot set it.
    bool rateIsFixed() const { return m_kind == Kind::RawTcp; }
    // A local path named relative to a folder ("sim/tty"). A bare name
    // ("ttyUSB0") is the system's device; a server has no path.
    bool isRelativePath() const;
    // The address with a relative path made absolute against folder.
    LineAddress resolvedIn(const QString& folder) const;

    bool operator==(const LineAddress& other) const = default;

private:
    Kind m_kind = Kind::Local;
    bool m_valid = true;
    QString m_text; // the name as written (a local device, a malformed server name)
    portnames::NetworkAddress m_server;
};
