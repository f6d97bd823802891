#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QIODevice>
#include <QSize>
#include <QString>
#include <QStringList>

#include "graphics/raster.h"

// The file dialog's one filter entry.
inline const char* const kPictureFileFilter = "All files (*.bmp;*.gif;*.jpg;*.ico;*.jpeg)";
// The entry's patterns one by one.
QStringList PictureFilePatterns();

// A picture file as the operator picked it: its bytes and its name without folder.
struct PictureFile {
    QString name;
    QByteArray bytes;
};
// The largest picture file read: an uncompressed 32-bit BMP of the most pixels
// a file may have (kMaxDecodedPixels) is 16 MB, and no picture a caption
// machine can show comes near it.
inline constexpr qint64 kMaxPictureFileBytes = qint64(32) << 20;

// Reads a regular file (or a link to one) of at most kMaxPictureFileBytes;
// nullopt for anything else, with the reason in *problem when given. A fifo or
// a device is never read, so it can neither block nor flood.
std::optional<PictureFile> ReadPictureFile(const QString& path, QString* problem = nullptr);
// The same bound for a stream already open (standard input).
std::optional<PictureFile> ReadPictureStream(QIODevice& stream, const QString& name, QString* problem = nullptr);

// The caller's size limits, applied to the size the file declares before any
// pixel is decoded: an empty text accepts, anything else is the refusal.
using PictureSizeCheck = std::function<QString(int width, int height)>;

struct PictureLoad {
    std::optional<Raster> raster;
    QString refusal; // why there is no raster
};

// Decodes the first image of the file at its own size; transparent pixels are
// laid over white. Files larger than any limit are never decoded, and neither
// are files in another format than BMP, GIF, JPEG, icon or PNG; a file whose
// image is cut short (a decoder would fill the rest with whatever it had) is
// refused, told by its structure and by a decoder that asks for bytes past
// the end.
PictureLoad DecodePicture(const PictureFile& file, const PictureSizeCheck& check);

// Pixels no caption machine takes; a file declaring more is refused unread.
inline constexpr qint64 kMaxDecodedPixels = 4'000'000;
