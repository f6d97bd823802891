#include "graphics/picturestructure.h"

#include <cstdint>

namespace {

// Bounds-checked little- and big-endian reads; a read past the end gives 0
// and clears ok, which every walker below treats as "cut short".
class View {
public:
    explicit View(const QByteArray& bytes, qint64 from = 0)
        : m_data(reinterpret_cast<const quint8*>(bytes.constData()) + from)
        , m_size(bytes.size() - from)
    {
    }
    qint64 size() const { return m_size; }
    bool has(qint64 at, qint64 count) const { return at >= 0 && count >= 0 && at <= m_size && count <= m_size - at; }
    quint32 u8(qint64 at) const { return has(at, 1) ? m_data[at] : 0; }
    quint32 le16(qint64 at) const { return has(at, 2) ? quint32(m_data[at] | m_data[at + 1] << 8) : 0; }
    quint32 le32(qint64 at) const { return has(at, 4) ? le16(at) | le16(at + 2) << 16 : 0; }
    quint32 be16(qint64 at) const { return has(at, 2) ? quint32(m_data[at] << 8 | m_data[at + 1]) : 0; }
    quint32 be32(qint64 at) const { return has(at, 4) ? be16(at) << 16 | be16(at + 2) : 0; }
    bool startsWith(const char* magic, qint64 length, qint64 at = 0) const
    {
        if (!has(at, length))
            return false;
        for (qint64 i = 0; i < length; ++i)
            if (m_data[at + i] != quint8(magic[i]))
                return false;
        return true;
    }

private:
    const quint8* m_data;
    qint64 m_size;
};

qint64 rowBytes(qint64 width, qint64 bitsPerPixel)
{
    return (width * bitsPerPixel + 31) / 32 * 4;
}

qint64 paletteColours(quint32 bitsPerPixel, quint32 coloursUsed)
{
    if (bitsPerPixel > 8)
        return 0;
    return coloursUsed != 0 ? qint64(coloursUsed) : qint64(1) << bitsPerPixel;
}

// A run-length coded BMP is taken when its codes give every pixel of every
// row in turn, each row closed by an end of line (the last one by an end of
// line or of bitmap). A jump, a row closed early or an end of bitmap before
// the last pixel leaves pixels the file never gives, which the decoder leaves
// as its memory held them; a run past the row's end is cut by the decoder,
// which then reads the codes after it otherwise than they were written.
bool rleComplete(const View& v, qint64 at, qint64 width, qint64 rows, bool fourBit)
{
    qint64 row = 0;
    qint64 x = 0;
    while (row < rows) {
        if (!v.has(at, 2))
            return false;
        const quint32 count = v.u8(at);
        const quint32 code = v.u8(at + 1);
        at += 2;
        if (count != 0) { // a run of count pixels of one value
            x += count;
            if (x > width)
                return false;
            continue;
        }
        switch (code) {
        case 0: // end of line
            if (x != width)
                return false;
            ++row;
            x = 0;
            break;
        case 1: // end of bitmap
            return row == rows - 1 && x == width;
        case 2: // move right and down
            return false;
        default: { // that many literal pixels, padded to a 16-bit boundary
            x += code;
            if (x > width)
                return false;
            const qint64 bytes = fourBit ? (code + 1) / 2 : code;
            at += (bytes + 1) / 2 * 2;
            if (!v.has(at, 0))
                return false;
        }
        }
    }
    return true;
}

// A device-independent bitmap starting at dib (the info header): in a BMP
// file the pixels start at pixelsAt when that lies past the header and the
// palette; an icon's has an AND mask after its colour rows and twice the
// image's height in its header.
bool dibComplete(const View& v, qint64 dib, qint64 pixelsAt, bool icon)
{
    const quint32 headerSize = v.le32(dib);
    qint64 width, height;
    quint32 bitsPerPixel, compression = 0, coloursUsed = 0;
    qint64 headerEnd = dib + headerSize;
    if (headerSize == 12) { // the old core header, 3-byte palette entries
        width = v.le16(dib + 4);
        height = v.le16(dib + 6);
        bitsPerPixel = v.le16(dib + 10);
        headerEnd += 3 * paletteColours(bitsPerPixel, 0);
    } else if (headerSize >= 40) {
        width = qint32(v.le32(dib + 4));
        height = qint32(v.le32(dib + 8));
        bitsPerPixel = v.le16(dib + 14);
        compression = v.le32(dib + 16);
        coloursUsed = v.le32(dib + 32);
        if (headerSize == 40 && (compression == 3 || compression == 6))
            headerEnd += compression == 3 ? 12 : 16; // the colour masks
        headerEnd += 4 * paletteColours(bitsPerPixel, coloursUsed);
    } else {
        return false;
    }
    constexpr qint64 kSideLimit = 1 << 24; // keeps the sums below in range; far past any picture taken
    if (!v.has(dib, headerSize) || width <= 0 || width > kSideLimit || height == 0 || height > kSideLimit ||
        height < -kSideLimit || bitsPerPixel == 0 || bitsPerPixel > 32)
        return false;
    if (height < 0)
        height = -height;
    if (icon)
        height /= 2;
    const qint64 start = pixelsAt > headerEnd ? pixelsAt : headerEnd;
    switch (compression) {
    case 0: // plain rows
    case 3: // plain rows with colour masks
    case 6: {
        qint64 needed = rowBytes(width, bitsPerPixel) * height;
        if (icon)
            needed += rowBytes(width, 1) * height; // the AND mask
        return v.has(start, needed);
    }
    case 1: return bitsPerPixel == 8 && rleComplete(v, start, width, height, false);
    case 2: return bitsPerPixel == 4 && rleComplete(v, start, width, height, true);
    default: return false;
    }
}

bool bmpComplete(const View& v)
{
    return v.has(0, 18) && dibComplete(v, 14, v.le32(10), false);
}

// Data sub-blocks up to their empty terminator; at is moved past it.
bool skipSubBlocks(const View& v, qint64& at)
{
    for (;;) {
        if (!v.has(at, 1))
            return false;
        const quint32 length = v.u8(at);
        at += 1 + length;
        if (length == 0)
            return true;
    }
}

qint64 colourTableBytes(quint32 flags)
{
    return (flags & 0x80) ? 3 * (qint64(2) << (flags & 7)) : 0;
}

// The first image's data, up to its terminator.
bool gifComplete(const View& v)
{
    qint64 at = 13 + colourTableBytes(v.u8(10));
    for (;;) {
        if (!v.has(at, 1))
            return false;
        switch (v.u8(at)) {
        case 0x21: // extension: its label, then its blocks
            at += 2;
            if (!skipSubBlocks(v, at))
                return false;
            break;
        case 0x2C: // image: descriptor, local colours, code size, data blocks
            if (!v.has(at, 10))
                return false;
            at += 10 + colourTableBytes(v.u8(at + 9)) + 1;
            return skipSubBlocks(v, at) && v.has(at, 0);
        default: return false; // the trailer before any image, or garbage
        }
    }
}

// Segments up to the end-of-image marker, at least one scan on the way.
bool jpegComplete(const View& v)
{
    qint64 at = 2;
    bool scanned = false;
    for (;;) {
        if (!v.has(at, 2) || v.u8(at) != 0xFF)
            return false;
        while (v.u8(at + 1) == 0xFF) // fill bytes before a marker
            if (!v.has(++at, 2))
                return false;
        const quint32 marker = v.u8(at + 1);
        at += 2;
        if (marker == 0xD9)
            return scanned;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        const quint32 length = v.be16(at);
        if (length < 2 || !v.has(at, length))
            return false;
        at += length;
        if (marker != 0xDA)
            continue;
        // Coded data: 0xFF is followed by 0 (a stuffed byte) or a restart
        // marker; anything else is the next marker.
        scanned = true;
        for (;;) {
            if (!v.has(at, 2))
                return false;
            if (v.u8(at) == 0xFF) {
                const quint32 next = v.u8(at + 1);
                if (next != 0x00 && next != 0xFF && !(next >= 0xD0 && next <= 0xD7))
                    break;
                at += next == 0xFF ? 1 : 2;
            } else {
                ++at;
            }
        }
    }
}

// Chunks up to the end chunk, its check bytes included.
bool pngComplete(const View& v)
{
    qint64 at = 8;
    for (;;) {
        if (!v.has(at, 12))
            return false;
        const qint64 length = v.be32(at);
        const bool end = v.startsWith("IEND", 4, at + 4);
        at += 12 + length;
        if (!v.has(at, 0))
            return false;
        if (end)
            return true;
    }
}

// The decoder reads the icon directory's first image.
bool icoComplete(const QByteArray& bytes)
{
    const View v(bytes);
    if (!v.has(0, 6) || v.le16(4) == 0 || !v.has(6, 16))
        return false;
    const qint64 image = v.le32(6 + 12);
    if (!v.has(image, 8))
        return false;
    if (v.startsWith("\x89PNG\r\n\x1a\n", 8, image))
        return pngComplete(View(bytes, image));
    return dibComplete(v, image, 0, true);
}

} // namespace

PictureFormat SniffPictureFormat(const QByteArray& bytes)
{
    const View v(bytes);
    if (v.startsWith("BM", 2))
        return PictureFormat::Bmp;
    if (v.startsWith("GIF87a", 6) || v.startsWith("GIF89a", 6))
        return PictureFormat::Gif;
    if (v.startsWith("\xFF\xD8\xFF", 3))
        return PictureFormat::Jpeg;
    if (v.startsWith("\x89PNG\r\n\x1a\n", 8))
        return PictureFormat::Png;
    if (v.startsWith("\0\0\1\0", 4)) // an icon directory; cursors are not pictures
        return PictureFormat::Ico;
    return PictureFormat::Unknown;
}

const char* PictureFormatName(PictureFormat format)
{
    switch (format) {
    case PictureFormat::Bmp: return "bmp";
    case PictureFormat::Gif: return "gif";
    case PictureFormat::Jpeg: return "jpeg";
    case PictureFormat::Ico: return "ico";
    case PictureFormat::Png: return "png";
    case PictureFormat::Unknown: break;
    }
    return "";
}

bool PictureDataComplete(PictureFormat format, const QByteArray& bytes)
{
    const View v(bytes);
    switch (format) {
    case PictureFormat::Bmp: return bmpComplete(v);
    case PictureFormat::Gif: return gifComplete(v);
    case PictureFormat::Jpeg: return jpegComplete(v);
    case PictureFormat::Png: return pngComplete(v);
    case PictureFormat::Ico: return icoComplete(bytes);
    case PictureFormat::Unknown: break;
    }
    return false;
}
