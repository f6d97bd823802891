#include "graphics/picturefile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

namespace {

QString undecodable(const PictureFile& file)
{
    return QStringLiteral("无法识别这个图片文件：") + file.name;
}

// A decoder sizes its image by what it meets while decoding, which need not be
// the size it declared before (a GIF reports its first frame, then draws on
// its whole screen). No decoder may allocate an image beyond the pixel cap.
void limitDecoderAllocation()
{
    static const bool limited = [] {
        QImageReader::setAllocationLimit(int((kMaxDecodedPixels * 4) >> 20));
        return true;
    }();
    Q_UNUSED(limited);
}

quint8 overWhite(int channel, int alpha)
{
    return quint8((channel * alpha + 255 * (255 - alpha) + 127) / 255);
}

} // namespace

QStringList PictureFilePatterns()
{
    const QString filter = QString::fromLatin1(kPictureFileFilter);
    const qsizetype open = filter.indexOf(u'(');
    return filter.mid(open + 1, filter.size() - open - 2).split(u';');
}

std::optional<PictureFile> ReadPictureFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return PictureFile{QFileInfo(path).fileName(), f.readAll()};
}

PictureLoad DecodePicture(const PictureFile& file, const PictureSizeCheck& check)
{
    PictureLoad load;
    if (file.bytes.isEmpty()) {
        load.refusal = undecodable(file);
        return load;
    }
    QBuffer buffer;
    buffer.setData(file.bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    const QSize declared = reader.size();
    if (!reader.canRead() || !declared.isValid() || declared.isEmpty()) {
        load.refusal = undecodable(file);
        return load;
    }
    if (const QString refused = check ? check(declared.width(), declared.height()) : QString(); !refused.isEmpty()) {
        load.refusal = refused;
        return load;
    }
    if (qint64(declared.width()) * declared.height() > kMaxDecodedPixels) {
        load.refusal = undecodable(file);
        return load;
    }
    limitDecoderAllocation();
    QImage image;
    if (!reader.read(&image) || image.isNull() || qint64(image.width()) * image.height() > kMaxDecodedPixels) {
        load.refusal = undecodable(file);
        return load;
    }
    // A header that understated the picture is judged by what was decoded.
    if (image.size() != declared && check) {
        if (const QString refused = check(image.width(), image.height()); !refused.isEmpty()) {
            load.refusal = refused;
            return load;
        }
    }
    image = image.convertToFormat(QImage::Format_ARGB32);
    Raster r(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = row[x];
            const int a = qAlpha(c);
            r.pixels[size_t(y) * size_t(r.width) + size_t(x)] =
                RasterColour(overWhite(qRed(c), a), overWhite(qGreen(c), a), overWhite(qBlue(c), a));
        }
    }
    load.raster = std::move(r);
    return load;
}
