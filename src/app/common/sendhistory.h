#pragma once

#include <functional>

#include "history/history.h"
#include "link/seriallink.h"
#include "operator/operator.h"

// Runs one device action of the window with its sends kept in the history
// (source "window", the line's port text, each record's item and target
// from its first frame): recorded as soon as the frames are out, before the
// action's done notice or message waits. A record that cannot be written is
// said once at the end, in a message of its own; the action's result stays.
// On the device thread.
void RunWithSendHistory(History& history, SerialLink& link, Operator& op,
                        const std::function<void(SerialLink&, Operator&)>& job);
