#pragma once

#include <QList>
#include <QString>

class SettingsFolder;

// What the COM names of the port list reach on this system, and the serial
// devices the system offers: for `captionctl ports` and the window's port dialog.
namespace portlist {

struct Mapping {
    int number = 0;       // COMn
    QString device;       // the device or server it reaches
    bool mapped = false;  // named in portmap.txt (else the system's default)
    bool present = false; // the device exists (a server is taken as present)
    QString problem;      // why this user cannot open it, or empty
    // A server's line (well formed): whether the moment a send is complete
    // is estimated rather than reported, and NetworkLine::completionNote's
    // words for it (empty where it is reported).
    bool server = false;
    bool completionEstimated = false;
    QString completionNote;
};

struct Device {
    QString path;        // /dev/ttyUSB0
    QString description; // "USB-Serial Controller"
    QString manufacturer;
    QString serialNumber;
    int vendorId = -1; // USB ids, -1 when not a USB device
    int productId = -1;
    QString problem; // why this user cannot open it, or empty
    QString usbIds() const;
};

// COM1..COM12 as the window's port list offers them.
QList<Mapping> Mappings(const SettingsFolder& folder);
// The serial devices of this system.
QList<Device> Devices();
// The port list's entry "COM1 → /dev/ttyUSB0"; the bare "COMn" on Windows, where
// the names are the system's own.
QString EntryText(const Mapping& mapping);
// Why this user cannot open the device ("没有权限：请把当前用户加入 dialout 组…"),
// empty when nothing is known against it.
QString AccessProblem(const QString& device);

} // namespace portlist
