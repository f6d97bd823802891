/*
 * Sends the caption close or restore command. The target is resolved first, so the port is not
 * opened when the operator has already been told nothing may go out. The header goes out, then the
 * queued addresses, and an opened port is always closed.
 */
#include "link/captionswitch.h"

#include "operator/operator.h"
#include "link/seriallink.h"

bool SendCaptionSwitch(SerialLink& link, Operator& op, const AddressingInput& input, CaptionSwitch state)
{
    const auto target = ResolveTarget(input, op);
    if (!target || !link.openPort(op))
        return false;
    QByteArray header = QByteArray::fromHex("5A5B");
    header.append(static_cast<char>(target->address));
    header.append(static_cast<char>(0x19));
    header.append(static_cast<char>(state));
    // The count byte tells the machines how many address bytes follow the header.
    header.append(static_cast<char>(target->queueCount()));
    bool written = link.writeFrame(header);
    if (written && target->queueCount() > 0) {
        written = link.writeFrame(target->queue);
        link.waitOutputDrained();
    }
    link.closePort();
    return written;
}
