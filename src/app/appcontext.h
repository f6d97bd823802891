#pragma once

#include <memory>

#include "link/deviceworker.h"
#include "link/seriallink.h"
#include "settings/settingsfolder.h"

// What the GUI shares between its windows: the program folder, the one line
// and the device thread that uses it.
struct AppContext {
    explicit AppContext(const QString& programDir)
        : folder(programDir)
    {
    }
    SettingsFolder folder;
    SerialLink link;
    DeviceWorker worker;
};
