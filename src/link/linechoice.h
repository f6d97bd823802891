#pragma once

#include <QString>

#include "link/baudrates.h"
#include "link/lineaddress.h"
#include "settings/settingkeys.h"

class SerialLink;
class SettingsFolder;

// The line the operator chose, as COM.TXT, BTL.TXT and portmap.txt keep it.
// The window and captionctl read it through LoadLineChoice alone, so both see
// the same port and the same rate for the same folder.
struct LineChoice {
    static constexpr int kClosedIndex = settingkeys::kPort.lo; // "关闭"
    static constexpr int kLastPortIndex = settingkeys::kPort.hi;
    static constexpr int kDefaultPortIndex = settingkeys::kPort.defaultValue;

    int portIndex = kDefaultPortIndex; // port list index: 0 "关闭", n COMn
    int baudIndex = baudrates::kDefaultIndex;
    // Where portNumber() leads: portmap.txt's line for it, else the system's device.
    LineAddress address;
    QString device; // address.name(), as messages and the port dialog show it
    // The files were there; startup writes the defaults of the missing ones.
    bool portFileFound = false;
    bool baudFileFound = false;

    // "关闭" stops the caption sends and makes the video source and the power-on
    // display items do nothing; every other operation goes on with port number 1.
    bool closed() const { return portIndex == kClosedIndex; }
    int portNumber() const { return closed() ? 1 : portIndex; }
    int baudRate() const { return baudrates::rate(baudIndex); }
};

// COM.TXT holds the port list index "0".."12", BTL.TXT the baud list index
// "0".."7". A missing file gives COM1 or 115200; so does content that is not
// such an index, which is left in the file as it is.
LineChoice LoadLineChoice(const SettingsFolder& folder);

// Startup: a missing COM.TXT is created with "1", a missing BTL.TXT with "7".
// False when one could not be written.
bool CreateMissingLineFiles(const SettingsFolder& folder, const LineChoice& choice);

// Port number, device, port text for messages ("COMn") and line settings.
void ApplyLineChoice(const LineChoice& choice, SerialLink& link);
