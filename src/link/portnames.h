#pragma once

#include <optional>

#include <QString>

#include "link/lineaddress.h"

class SettingsFolder;

// COMn resolves to a device: on Windows the system's COMn; elsewhere the
// savefiles/portmap.txt line "COMn=/dev/..." when there is one, else /dev/ttyS<n-1>.
// On every system a portmap.txt line may name a serial device server instead
// ("COM3=rfc2217://studio-b.example:4001", "COM4=tcp://10.0.0.7:4001").
namespace portnames {

// The server of a "tcp://HOST:PORT" or "rfc2217://HOST:PORT" name; nullopt
// for anything else, a local device or a malformed server name included.
std::optional<NetworkAddress> networkAddress(const QString& name);

// The server a COMn is mapped to, or nullopt.
std::optional<NetworkAddress> remoteFor(int portNumber, const SettingsFolder& folder);
// The port list's text for the port status: "COM3", or "COM3 rfc2217://host:4001"
// when the port is mapped to a server.
QString statusName(int portNumber, const QString& listText, const SettingsFolder& folder);

inline constexpr const char* kMapFile = "portmap.txt";

// Where COMn leads; deviceFor is its name.
LineAddress addressFor(int portNumber, const SettingsFolder& folder);
QString deviceFor(int portNumber, const SettingsFolder& folder);

// A port as captionctl's --port and a plan's line name it: "COMn" goes through
// portmap.txt; anything else is a device or a server, a relative path ("sim/tty")
// found in the folder relativeTo.
struct PortTarget {
    int number = 0; // COMn, or 0 for a port named by its device
    LineAddress address;
    QString text; // the port's name in messages: "COM3", else the name as given
};
PortTarget resolvePort(const QString& port, const SettingsFolder& folder, const QString& relativeTo);

// "COM3" -> 3; a device path or anything else -> 0.
int comNumber(const QString& name);

// Writes or replaces the mapping of COMn in the folder's portmap.txt.
bool setMapping(const SettingsFolder& folder, int portNumber, const QString& device);

} // namespace portnames
