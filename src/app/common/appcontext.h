#pragma once

#include <memory>

#include "app/common/busystate.h"
#include "link/deviceworker.h"
#include "link/seriallink.h"
#include "settings/settingsfolder.h"

// What the GUI shares between its windows: the program folder, the one line,
// the device thread that uses it and the gate of the controls that start it.
struct AppContext {
    explicit AppContext(const QString& programDir)
        : folder(programDir)
    {
    }
    SettingsFolder folder;
    SerialLink link;
    DeviceWorker worker;
    BusyGate busy{worker};
};
