// The simulated machine takes whatever frames the decoder finds in a byte
// stream, answers them and builds its status replies without failing.
#include <cstddef>
#include <cstdint>

#include <QByteArray>

#include "protocol/framedecoder.h"
#include "sim/machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    FrameDecoder decoder;
    QList<FrameDecoder::Item> items = decoder.feed(bytes);
    items += decoder.flush();

    Machine machine(5, 115200, 1);
    qint64 now = 0;
    for (const FrameDecoder::Item& item : items) {
        if (item.kind != FrameDecoder::Item::Kind::Frame)
            continue;
        now += 100;
        if (item.frame.reaches(machine.address()))
            machine.handle(item.frame, now);
        framelayout::replyLength(item.frame);
        machine.tick(now);
    }
    machine.tick(now + 100000000);
    machine.statusHeader();
    machine.statusBody();
    machine.staticCaptionInfo();
    return 0;
}
