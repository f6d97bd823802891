// Pictures on their way to a machine. Any bytes as a picture file decode to at
// most the pixels a file may have, or are refused; what the static picture and
// the message preparations accept has the shape and the byte count its frame
// announces. The packers, fed a small raster made from the input, put every
// pixel's ink into exactly its bit.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QtGlobal>
#include <QSize>
#include <QString>

#include "fuzzbytes.h"
#include "fuzzcheck.h"
#include "graphics/picturefile.h"
#include "graphics/picturemessage.h"
#include "graphics/raster.h"
#include "graphics/staticpicture.h"

namespace {

int bytesPerRow(int width)
{
    return (width + 7) / 8;
}

bool bitAt(const QByteArray& packed, qsizetype byteIndex, int bit)
{
    return static_cast<quint8>(packed.at(byteIndex)) & (0x80 >> bit);
}

// ---- picture files ----

// The image decoders are not instrumented, so coverage cannot tell a GIF from
// a BMP. A counter of libFuzzer's own for each format the file claims and each
// size class it declares keeps one input of each kind in the corpus.
__attribute__((section("__libfuzzer_extra_counters"))) uint8_t shapeCounters[7 * 5 * 5];

int sizeClass(int side)
{
    return side <= 0 ? 0 : side <= 8 ? 1 : side <= 48 ? 2 : side <= kStaticMaxWidth ? 3 : 4;
}

QSize noteShape(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    static const char* const kFormats[] = {"bmp", "gif", "jpeg", "ico", "png"};
    const QByteArray format = reader.format();
    int kind = format.isEmpty() ? 0 : 6;
    for (int i = 0; i < 5; ++i)
        if (format == kFormats[i])
            kind = 1 + i;
    const QSize size = reader.size();
    shapeCounters[(kind * 5 + sizeClass(size.width())) * 5 + sizeClass(size.height())]++;
    return size;
}

// Both preparations check the size a file declares before decoding and the
// size decoded after; a file that makes the decoder allocate beyond the
// pixel cap anyway trips the run's malloc limit (fuzz_pictures.options).
void pictureFile(Bytes& in)
{
    const int grey = (int(in.next()) - 128) * 5; // "灰度调整" -640..635
    const PictureFile file{QStringLiteral("图片.bmp"), in.rest()};
    const QSize declared = noteShape(file.bytes);
    if (qint64(declared.width()) * declared.height() > kMaxDecodedPixels)
        require(!DecodePicture(file, {}).raster, "a file declaring more than the pixel cap is refused unread");

    const PreparedPicture still = PrepareFilePicture(file, grey);
    if (still.ok()) {
        const Raster& r = still.raster;
        require(r.width > 0 && r.width % 16 == 0 && r.width <= kStaticMaxWidth && r.height > 0 &&
                    r.height <= kStaticMaxHeight,
                "a static picture is a multiple of 16 wide and within the machine's screen");
        require(r.pixels.size() == size_t(r.width) * size_t(r.height), "a raster holds width x height pixels");
        require(still.data.size() == qsizetype(r.width / 8) * r.height, "static picture data is width/8 x height");
    }

    for (const MessageSize size : {MessageSize::Large, MessageSize::Small}) {
        const PreparedMessage m = PreparePictureMessage(file, size);
        if (!m.ok())
            continue;
        const int h = StripHeight(size);
        require(m.strip.height == h && m.strip.width % h == 0 && m.strip.width >= h,
                "a picture message is whole square cells of the strip height");
        require(m.cells == m.strip.width / h && m.cells <= MaxMessageCells(size), "a message has at most its cells");
        require(m.data.size() == qsizetype(m.cells) * h * (h / 8) + 5 + 2 * m.cells,
                "message data is the packed cells and the cell text");
    }
}

// ---- packers ----

// Colours on both sides of every ink rule's edge.
quint32 colourFor(quint8 b)
{
    static const quint32 kColours[] = {
        Raster::kWhite,
        Raster::kBlack,
        0xFFFFFE,
        0x000001,
        quint32(kPixelThreshold),
        0xD63FFF,
        quint32(kPixelThreshold) + 1,
        0x808080,
        0xFEFFFF,
        0x00FF00,
    };
    constexpr size_t kCount = sizeof(kColours) / sizeof(kColours[0]);
    return b < 0x80 ? kColours[b % kCount] : RasterColour(b, quint8(b * 7), quint8(b * 13));
}

InkRule ruleFor(quint8 b, quint8 grey)
{
    switch (b % 3) {
    case 0: return InkRule::notWhite();
    case 1: return InkRule::pureBlack();
    default: return InkRule::forGrey(int(grey) - 128);
    }
}

void packers(Bytes& in)
{
    const int w = in.inRange(1, 72);
    const int h = in.inRange(1, 72);
    const InkRule rule = ruleFor(in.next(), in.next());
    const int cell = in.inRange(1, 64);
    Raster r(w, h);
    for (quint32& p : r.pixels)
        p = colourFor(in.next());

    const Raster ink = InkOnly(r, rule);
    require(ink.width == w && ink.height == h, "the ink picture keeps the size");

    // Rows: every pixel's ink in its bit, the bits past the width clear.
    const QByteArray rows = PackRows(r, rule);
    require(rows.size() == qsizetype(bytesPerRow(w)) * h, "packed rows are ceil(width/8) bytes a row");
    Raster unpacked(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < bytesPerRow(w) * 8; ++x) {
            const bool lit = bitAt(rows, qsizetype(y) * bytesPerRow(w) + x / 8, x % 8);
            if (x >= w) {
                require(!lit, "no bit is set past the picture's width");
                continue;
            }
            require(lit == rule.isInk(r.at(x, y)), "a packed bit is its pixel's ink");
            require(lit == (ink.at(x, y) == Raster::kBlack), "the ink picture shows what is sent");
            unpacked.set(x, y, lit ? Raster::kBlack : Raster::kWhite);
        }
    }
    require(PackRows(unpacked, InkRule::pureBlack()) == rows && PackRows(ink, InkRule::notWhite()) == rows,
            "unpacked rows pack back to the same bytes");

    // Cells: square cell x cell blocks from the left, rows below the picture clear.
    const QByteArray cells = PackCells(r, cell, rule);
    const int cellCount = w / cell;
    const int cellRowBytes = bytesPerRow(cell);
    require(cells.size() == qsizetype(cellCount) * cell * cellRowBytes, "packed cells are whole cells");
    for (int c = 0; c < cellCount; ++c) {
        for (int y = 0; y < cell; ++y) {
            for (int x = 0; x < cellRowBytes * 8; ++x) {
                const qsizetype at = (qsizetype(c) * cell + y) * cellRowBytes + x / 8;
                const bool expected = x < cell && y < h && rule.isInk(r.at(c * cell + x, y));
                require(bitAt(cells, at, x % 8) == expected, "a cell bit is its pixel's ink");
            }
        }
    }

    const Raster padded = PadToCells(r, cell);
    require(padded.height == cell && padded.width % cell == 0 && padded.width >= std::max(w, cell) &&
                padded.width < std::max(w, cell) + cell,
            "padding gives the fewest whole cells that hold the picture");
    for (int y = 0; y < cell; ++y)
        for (int x = 0; x < padded.width; ++x)
            require(padded.at(x, y) == (x < w && y < h ? r.at(x, y) : Raster::kWhite),
                    "padding keeps the picture and adds white");
    require(PackCells(padded, cell, rule).left(cells.size()) == cells,
            "padding does not change the cells the picture filled");

    const Raster wide = StretchToWidth(r);
    require(wide.height == h && wide.width % 16 == 0 && wide.width >= w && wide.width < w + 16,
            "stretching reaches the next multiple of 16");
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < wide.width; ++x)
            require(wide.at(x, y) == r.at(int(qint64(x) * w / wide.width), y), "a stretched column is its source");

    std::optional<int> edge;
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            if (rule.isInk(r.at(x, y)))
                edge = x;
    require(FindRightInkEdge(r, rule) == edge, "the right ink edge is the last column with ink");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The decoders' warnings about refused images would bury the fuzzer's log.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Bytes in(data, size);
    if (in.next() % 2 == 0)
        pictureFile(in);
    else
        packers(in);
    return 0;
}
