#pragma once

#include <QString>

class SettingsFolder;

// COMn resolves to a device: on Windows the system's COMn; elsewhere the
// savefiles/portmap.txt line "COMn=/dev/..." when there is one, else /dev/ttyS<n-1>.
namespace portnames {

inline constexpr const char* kMapFile = "portmap.txt";

QString deviceFor(int portNumber, const SettingsFolder& folder);

// "COM3" -> 3; a device path or anything else -> 0.
int comNumber(const QString& name);

// Writes or replaces the mapping of COMn in the folder's portmap.txt.
bool setMapping(const SettingsFolder& folder, int portNumber, const QString& device);

} // namespace portnames
