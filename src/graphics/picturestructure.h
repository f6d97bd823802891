#pragma once

#include <QByteArray>

// The picture formats a file may be decoded from, told by the file's first
// bytes rather than by its name.
enum class PictureFormat { Unknown, Bmp, Gif, Jpeg, Ico, Png };

PictureFormat SniffPictureFormat(const QByteArray& bytes);

// The decoder's name of a known format ("bmp", "gif", ...).
const char* PictureFormatName(PictureFormat format);

// Whether the file holds every byte its first image is made of, judged by
// the file's own structure: the pixel rows a BMP header announces, a GIF
// image's data blocks up to their terminator, a JPEG up to its end marker, a
// PNG up to its end chunk, an icon's first image. The decoders fill what is
// missing with whatever the memory held, grey or black, and report success,
// so a file cut short is caught here, before it is decoded (and DecodePicture
// refuses a decoder that asked for bytes past the end all the same).
bool PictureDataComplete(PictureFormat format, const QByteArray& bytes);
