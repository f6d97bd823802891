// The frame decoder takes any byte stream apart: every byte lands in exactly
// one item, in order, and feeding the stream in pieces gives the same items
// as feeding it whole.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QByteArray>

#include "protocol/framedecoder.h"

namespace {

QList<FrameDecoder::Item> decodeWhole(const QByteArray& bytes)
{
    FrameDecoder decoder;
    QList<FrameDecoder::Item> items = decoder.feed(bytes);
    items += decoder.flush();
    return items;
}

// Piece lengths 1..16 taken from the stream itself, so that every input also
// fixes its own split.
QList<FrameDecoder::Item> decodeInPieces(const QByteArray& bytes)
{
    FrameDecoder decoder;
    QList<FrameDecoder::Item> items;
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype len = 1 + static_cast<quint8>(bytes.at(at)) % 16;
        // The decoder copies what it is fed; the piece need not be a copy too.
        items += decoder.feed(QByteArray::fromRawData(bytes.constData() + at, std::min(len, bytes.size() - at)));
        at += len;
    }
    items += decoder.flush();
    return items;
}

bool sameItems(const QList<FrameDecoder::Item>& a, const QList<FrameDecoder::Item>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind || a[i].bytes != b[i].bytes || a[i].frame.raw() != b[i].frame.raw())
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QList<FrameDecoder::Item> whole = decodeWhole(bytes);

    QByteArray joined;
    for (const FrameDecoder::Item& item : whole) {
        if (item.bytes.isEmpty())
            abort(); // an item without bytes
        if (item.kind == FrameDecoder::Item::Kind::Frame && item.frame.raw() != item.bytes)
            abort(); // a frame whose parts are not its bytes
        joined += item.bytes;
        DescribeItem(item);
        DescribeItem(item, Wording::Chinese);
        DescribeItem(item, Wording::Chinese, [](CodedValue, int index) {
            if (index < 0 || index > 255)
                abort(); // a list index no byte can carry
            return QStringLiteral("值");
        });
    }
    if (joined != bytes)
        abort(); // a byte lost, doubled or moved

    if (!sameItems(whole, decodeInPieces(bytes)))
        abort();
    return 0;
}
