#pragma once

#include <QtGlobal>

#include "link/addressing.h"
#include "protocol/framebuilder.h"

class Operator;
class SerialLink;

// Command 0x19: 0 closes the captions on the target machines, 1 restores them.
// The machines do not answer.
enum class CaptionSwitch : quint8 { Close = 0, Restore = 1 };

// The header (address, 19, state, queue count) and, as a write of its own, the queue.
protocol::FrameBuilder BuildCaptionSwitchFrame(const TargetSelection& target, CaptionSwitch state);

// ResolveTarget, then that frame. True when the frame was written.
bool SendCaptionSwitch(SerialLink& link, Operator& op, const AddressingInput& input, CaptionSwitch state);
