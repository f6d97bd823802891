#include "graphics/picturefile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include "graphics/picturestructure.h"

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

QString tooLarge()
{
    return QStringLiteral("larger than %1 MB").arg(kMaxPictureFileBytes >> 20);
}

void tell(QString* problem, const QString& text)
{
    if (problem)
        *problem = text;
}

// The file's bytes as the decoder reads them, one request at a time (nothing
// is read ahead for it), noting a request for bytes past the end: a decoder
// that asks for more than the file holds has not met its image's end in it,
// whatever it reports afterwards.
class WatchedBytes : public QIODevice {
public:
    explicit WatchedBytes(const QByteArray& bytes)
        : m_bytes(bytes)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    qint64 size() const override { return m_bytes.size(); }
    bool askedPastTheEnd() const { return m_askedPastTheEnd; }
    // From here on: reading the size may look at the whole file, decoding may not.
    void watch() { m_askedPastTheEnd = false; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 at = pos();
        const qint64 n = std::clamp<qint64>(m_bytes.size() - at, 0, maxSize);
        if (n == 0 && maxSize > 0)
            m_askedPastTheEnd = true;
        if (n > 0)
            std::memcpy(data, m_bytes.constData() + at, size_t(n));
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    const QByteArray m_bytes;
    bool m_askedPastTheEnd = false;
};

quint32 le32(const QByteArray& b, qsizetype at)
{
    return quint32(quint8(b.at(at))) | quint32(quint8(b.at(at + 1))) << 8 | quint32(quint8(b.at(at + 2))) << 16 |
           quint32(quint8(b.at(at + 3))) << 24;
}

quint16 le16(const QByteArray& b, qsizetype at)
{
    return quint16(quint8(b.at(at)) | quint8(b.at(at + 1)) << 8);
}

// An icon's first image keeps its transparency in a mask of one bit a pixel
// after its colours (1 = transparent). The decoder honours the mask for some
// depths only: a 24-bit icon comes out opaque, its transparent pixels in the
// colour stored under them (black, as a rule), and a 32-bit icon whose alpha
// bytes are all zero comes out wholly transparent, where the mask alone says
// what shows. Both are put right here, from the file's own mask.
void applyIconMask(const QByteArray& file, QImage& image)
{
    if (file.size() < 6 + 16 || le16(file, 4) < 1)
        return;
    const qint64 offset = le32(file, 6 + 12);
    if (offset < 0 || offset + 40 > file.size())
        return;
    if (file.mid(offset, 8) == QByteArray("\x89PNG\r\n\x1a\n", 8))
        return; // a PNG image carries its own alpha
    const quint32 headerSize = le32(file, offset);
    const qint64 width = qint32(le32(file, offset + 4));
    const qint64 height = qint32(le32(file, offset + 8)) / 2; // colours and mask
    const int bits = le16(file, offset + 14);
    const quint32 used = le32(file, offset + 32);
    if (width != image.width() || height != image.height() || width <= 0 || height <= 0 || headerSize < 40)
        return;
    const bool allTransparent = [&] {
        for (int y = 0; y < image.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(row[x]) != 0)
                    return false;
            }
        }
        return true;
    }();
    if (bits == 32 && !allTransparent)
        return; // the alpha bytes say it
    const qint64 colours = used != 0 ? qint64(used) : (bits <= 8 ? qint64(1) << bits : 0);
    const qint64 xorRow = (width * bits + 31) / 32 * 4;
    const qint64 andRow = (width + 31) / 32 * 4;
    const qint64 maskAt = offset + headerSize + colours * 4 + xorRow * height;
    if (bits <= 0 || maskAt + andRow * height > file.size())
        return;
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        const qint64 maskRow = maskAt + andRow * (height - 1 - y); // rows stored bottom up
        for (int x = 0; x < image.width(); ++x) {
            const bool transparent = quint8(file.at(maskRow + x / 8)) & (0x80 >> (x % 8));
            QRgb c = row[x];
            if (bits == 32) {
                // Stored without alpha, the colours were lost to it: taken from the file.
                const qint64 at = offset + headerSize + colours * 4 + xorRow * (height - 1 - y) + qint64(x) * 4;
                c = qRgb(quint8(file.at(at + 2)), quint8(file.at(at + 1)), quint8(file.at(at)));
            }
            row[x] = transparent ? qRgba(qRed(c), qGreen(c), qBlue(c), 0) : qRgba(qRed(c), qGreen(c), qBlue(c), 255);
        }
    }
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

std::optional<PictureFile> ReadPictureFile(const QString& path, QString* problem)
{
#ifdef _WIN32
    const QFileInfo info(path);
    if (!info.isFile()) {
        tell(problem,
             info.exists() ? QStringLiteral("not a regular file") : QStringLiteral("No such file or directory"));
        return std::nullopt;
    }
    if (info.size() > kMaxPictureFileBytes) {
        tell(problem, tooLarge());
        return std::nullopt;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        tell(problem, f.errorString());
        return std::nullopt;
    }
#else
    // Opened without waiting (a fifo with no writer would block the open) and
    // judged by what was opened, not by a name that may change in between.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        tell(problem, QString::fromLocal8Bit(std::strerror(errno)));
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        tell(problem, QStringLiteral("not a regular file"));
        return std::nullopt;
    }
    if (st.st_size > kMaxPictureFileBytes) {
        ::close(fd);
        tell(problem, tooLarge());
        return std::nullopt;
    }
    QFile f;
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        tell(problem, f.errorString());
        return std::nullopt;
    }
#endif
    return ReadPictureStream(f, QFileInfo(path).fileName(), problem);
}

std::optional<PictureFile> ReadPictureStream(QIODevice& stream, const QString& name, QString* problem)
{
    // One byte past the bound tells a file that is too large (or grew); read in
    // pieces, so a small file never costs a buffer of the bound.
    constexpr qint64 kPiece = qint64(1) << 20;
    QByteArray bytes;
    while (bytes.size() <= kMaxPictureFileBytes) {
        const QByteArray part = stream.read(std::min(kPiece, kMaxPictureFileBytes + 1 - bytes.size()));
        if (part.isEmpty()) {
            if (stream.atEnd() || !stream.waitForReadyRead(-1))
                break;
            continue;
        }
        bytes += part;
    }
    if (bytes.size() > kMaxPictureFileBytes) {
        tell(problem, tooLarge());
        return std::nullopt;
    }
    return PictureFile{name, bytes};
}

PictureLoad DecodePicture(const PictureFile& file, const PictureSizeCheck& check)
{
    PictureLoad load;
    if (file.bytes.isEmpty()) {
        load.refusal = undecodable(file);
        return load;
    }
    // The format is told by the first bytes and handed to the decoder: asked
    // after the size, a decoder's own guess refuses icons it reads well.
    const PictureFormat format = SniffPictureFormat(file.bytes);
    if (format == PictureFormat::Unknown) {
        load.refusal = undecodable(file);
        return load;
    }
    WatchedBytes bytes(file.bytes);
    QImageReader reader(&bytes, PictureFormatName(format));
    reader.setDecideFormatFromContent(false);
    reader.setAutoTransform(false);
    const QSize declared = reader.size();
    if (!declared.isValid() || declared.isEmpty()) {
        load.refusal = undecodable(file);
        return load;
    }
    if (const QString refused = check ? check(declared.width(), declared.height()) : QString(); !refused.isEmpty()) {
        load.refusal = refused;
        return load;
    }
    if (qint64(declared.width()) * declared.height() > kMaxDecodedPixels || !PictureDataComplete(format, file.bytes)) {
        load.refusal = undecodable(file);
        return load;
    }
    limitDecoderAllocation();
    QImage image;
    bytes.watch();
    if (!reader.read(&image) || bytes.askedPastTheEnd() || image.isNull() ||
        qint64(image.width()) * image.height() > kMaxDecodedPixels) {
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
    if (format == PictureFormat::Ico)
        applyIconMask(file.bytes, image);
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
