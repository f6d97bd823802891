/*
 * Sends the caption close or restore command: the target is resolved from the addressing input and
 * the port is opened, then the header is written. The address queue goes as a second write, which
 * is skipped when the header fails or the queue is empty.
 */
#include "protocol/captionswitch.h"

#include "link/seriallink.h"
#include "operator/operator.h"

protocol::FrameBuilder BuildCaptionSwitchFrame(const TargetSelection& target, CaptionSwitch state)
{
    protocol::FrameBuilder frame(target, protocol::Command::CaptionSwitch);
    frame.byte(static_cast<quint8>(state)).queueCount();
    return frame;
}

bool SendCaptionSwitch(SerialLink& link, Operator& op, const AddressingInput& input, CaptionSwitch state)
{
    const auto target = ResolveTarget(input, op);
    if (!target || !link.openPort(op))
        return false;
    const protocol::FrameBuilder frame = BuildCaptionSwitchFrame(*target, state);
    bool written = link.writeFrame(frame.header());
    if (written && !frame.queue().isEmpty()) {
        written = link.writeFrame(frame.queue());
        link.waitOutputDrained();
    }
    // The port is closed whether the writes succeeded or not.
    link.closePort();
    return written;
}
