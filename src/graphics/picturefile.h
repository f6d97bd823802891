#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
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
// Reads the file; nullopt when it cannot be read.
std::optional<PictureFile> ReadPictureFile(const QString& path);

// The caller's size limits, applied to the size the file declares before any
// pixel is decoded: an empty text accepts, anything else is the refusal.
using PictureSizeCheck = std::function<QString(int width, int height)>;

struct PictureLoad {
    std::optional<Raster> raster;
    QString refusal; // why there is no raster
};

// Decodes the first image of the file at its own size; transparent pixels are
// laid over white. Files larger than any limit are never decoded.
PictureLoad DecodePicture(const PictureFile& file, const PictureSizeCheck& check);

// Pixels no caption machine takes; a file declaring more is refused unread.
inline constexpr qint64 kMaxDecodedPixels = 4'000'000;
