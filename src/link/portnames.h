#pragma once

#include <optional>

#include <QString>

class SettingsFolder;

// COMn resolves to a device: on Windows the system's COMn; elsewhere the
// savefiles/portmap.txt line "COMn=/dev/..." when there is one, else /dev/ttyS<n-1>.
// On every system a portmap.txt line may name a serial device server instead
// ("COM3=rfc2217://studio-b.example:4001", "COM4=tcp://10.0.0.7:4001").
namespace portnames {

// A serial device server: raw TCP (the bytes as they are) or Telnet with the
// COM-PORT-OPTION, which lets the program set the line.
struct NetworkAddress {
    enum class Kind { RawTcp, Rfc2217 };
    Kind kind = Kind::RawTcp;
    QString host;
    quint16 port = 0;
    // "rfc2217://host:port", as the operator sees it.
    QString name() const;
};

// "tcp://HOST:PORT" or "rfc2217://HOST:PORT" (scheme in any case, IPv6 host in
// brackets); nullopt for anything else, a local device included.
std::optional<NetworkAddress> networkAddress(const QString& name);
// True for a name with one of the two schemes, well formed or not.
bool looksLikeNetworkName(const QString& name);

// The server a COMn is mapped to, or nullopt.
std::optional<NetworkAddress> remoteFor(int portNumber, const SettingsFolder& folder);
// The port list's text for the port status: "COM3", or "COM3 rfc2217://host:4001"
// when the port is mapped to a server.
QString statusName(int portNumber, const QString& listText, const SettingsFolder& folder);

inline constexpr const char* kMapFile = "portmap.txt";

QString deviceFor(int portNumber, const SettingsFolder& folder);

// "COM3" -> 3; a device path or anything else -> 0.
int comNumber(const QString& name);

// Writes or replaces the mapping of COMn in the folder's portmap.txt.
bool setMapping(const SettingsFolder& folder, int portNumber, const QString& device);

} // namespace portnames
