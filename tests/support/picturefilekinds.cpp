#include "support/picturefilekinds.h"

#include <sys/stat.h>

#include <QBuffer>
#include <QFile>
#include <QImage>

#include "graphics/picturefile.h"
#include "support/files.h"

namespace {

QByteArray encoded(const char* format)
{
    QImage img(40, 24, QImage::Format_RGB32);
    img.fill(Qt::white);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((x / 5 + y / 3) % 2)
                img.setPixel(x, y, qRgb(0, 0, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, format);
    return bytes;
}

// GIF89a, 6 x 4, two colours, one image of 47 bytes in all.
const QByteArray kGif =
    QByteArray::fromHex("47494638396106000400800000ffffff0000002c000000000600040000020e44881061c08001"
                        "11224418306050003b");

// BMP, 8 x 4, 8 bits coded in runs, two colours, with the runs after the
// headers. Every row given by a run of 8 and closed, then the end of bitmap.
QByteArray runBmp(const char* runs)
{
    const QByteArray data = QByteArray::fromHex(runs);
    QByteArray bmp = QByteArray::fromHex("424d00000000000000003e000000"
                                         "28000000080000000400000001000800010000000000000013"
                                         "0b0000130b00000200000000000000ffffff0000000000");
    const auto put32 = [&bmp](int at, qsizetype v) {
        for (int i = 0; i < 4; ++i)
            bmp[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    put32(2, bmp.size() + data.size());
    put32(34, data.size());
    return bmp + data;
}

} // namespace

QList<PictureFileKind> makePictureFileKinds(const QString& folder)
{
    const auto path = [&](const char* name) { return folder + "/" + QString::fromLatin1(name); };
    QList<PictureFileKind> kinds;
    const auto add = [&](const char* label, const char* name, const QByteArray& bytes, bool loads) {
        writeFileBytes(path(name), bytes);
        kinds.append({label, path(name), loads});
    };
    const QByteArray bmp = encoded("BMP");
    add("valid .bmp", "valid.bmp", bmp, true);
    add("valid .gif", "valid.gif", kGif, true);
    add("valid .jpg", "valid.jpg", encoded("JPEG"), true);
    add("valid .jpeg", "valid.jpeg", encoded("JPEG"), true);
    add("valid .ico", "valid.ico", encoded("ICO"), true);
    add("BMP cut in half", "half.bmp", bmp.left(bmp.size() / 2), false);
    add("GIF cut after 40 bytes", "cut.gif", kGif.left(40), false);
    add("valid .bmp coded in runs", "runs.bmp",
        runBmp("08000000080100000800000008010000"
               "0001"),
        true);
    // The decoder takes a jump past the last row to the last row and reads on;
    // a row closed early keeps whatever the decoder's memory held.
    add("BMP coded in runs that jumps past its last row", "runs-jump.bmp",
        runBmp("08000000"
               "0002000a"
               "08010000"
               "0001"),
        false);
    add("BMP coded in runs that closes a row early", "runs-short.bmp",
        runBmp("08000000"
               "04010000"
               "08000000"
               "08010000"
               "0001"),
        false);

    // A valid picture followed by zeros up to one byte past the cap; sparse, so cheap to make.
    add("oversize", "big.bmp", bmp, false);
    QFile(path("big.bmp")).resize(kMaxPictureFileBytes + 1);

    ::mkfifo(QFile::encodeName(path("fifo.bmp")).constData(), 0600);
    kinds.append({"fifo", path("fifo.bmp"), false});
    QFile::link(QStringLiteral("/dev/zero"), path("zero.bmp"));
    kinds.append({"link to /dev/zero", path("zero.bmp"), false});
    return kinds;
}
