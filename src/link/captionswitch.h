#pragma once

#include <QtGlobal>

#include "link/addressing.h"

class Operator;
class SerialLink;

// Command 0x19: 0 closes the captions on the target machines, 1 restores them.
// The machines do not answer.
enum class CaptionSwitch : quint8 { Close = 0, Restore = 1 };

// ResolveTarget, then 5A 5B address 19 state n and the n queued addresses.
// True when the frame was written.
bool SendCaptionSwitch(SerialLink& link, Operator& op, const AddressingInput& input, CaptionSwitch state);
