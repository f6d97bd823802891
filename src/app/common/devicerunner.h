#pragma once

#include <functional>

#include "operator/operator.h"

class SerialLink;

// Runs an operation on the device thread. The window implements it; the areas
// of the window are given it instead of the window.
class DeviceRunner {
public:
    using Job = std::function<void(SerialLink&, Operator&)>;

    virtual ~DeviceRunner() = default;
    // Runs job on the device thread; done runs afterwards on the GUI thread.
    // False (and a note in the status bar) when another device action is still running.
    virtual bool runDevice(Job job, std::function<void()> done) = 0;
    bool runDevice(Job job) { return runDevice(std::move(job), {}); }
};
