// Picture files cut short. The input is a picture file (the seed corpus holds
// a small valid one of each format the file dialog offers, and PNG); it is
// loaded whole and cut after every length, through the preparations every
// picture download uses. Each cut is refused, with nothing to send, or gives
// exactly what the whole file gives: no decoder fills a missing part with
// black, grey or whatever its memory held.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include "fuzzcheck.h"
#include "graphics/picturefile.h"
#include "graphics/picturemessage.h"
#include "graphics/staticpicture.h"

namespace {

const QString kName = QStringLiteral("图片.bmp");

void refusedWithNothingToSend(const PreparedPicture& p)
{
    require(p.data.isEmpty(), "a refused picture has nothing to send");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The decoders' warnings about cut files would bury the fuzzer's log.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const PreparedPicture whole = PrepareFilePicture({kName, bytes}, 0);
    if (!whole.ok()) {
        refusedWithNothingToSend(whole);
        return 0;
    }
    for (qsizetype length = 0; length < bytes.size(); ++length) {
        const PreparedPicture cut = PrepareFilePicture({kName, bytes.left(length)}, 0);
        if (!cut.ok()) {
            refusedWithNothingToSend(cut);
            continue;
        }
        require(cut.raster.width == whole.raster.width && cut.raster.height == whole.raster.height &&
                    cut.raster.pixels == whole.raster.pixels,
                "a picture cut short decodes to the whole picture or is refused");
        require(cut.data == whole.data, "a picture cut short sends what the whole would or nothing");
    }

    // A message decodes the same way; one cut, half way, is enough to see it.
    const PreparedMessage message = PreparePictureMessage({kName, bytes}, MessageSize::Large);
    const PreparedMessage half = PreparePictureMessage({kName, bytes.left(bytes.size() / 2)}, MessageSize::Large);
    require(half.ok() ? message.ok() && half.data == message.data : half.data.isEmpty(),
            "a message from a picture cut short is the whole one's or nothing");
    return 0;
}
