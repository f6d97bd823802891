#pragma once

#include <QLabel>

#include "graphics/raster.h"

// The exact 1-bit raster a download would send, at a whole-number zoom, with
// its size, bytes and cells, or the reason nothing would be sent.
class PicturePreview : public QWidget {
    Q_OBJECT
public:
    explicit PicturePreview(QWidget* parent = nullptr);

    // maxWidth: the room in pixels for the picture.
    void showRaster(const Raster& r, InkRule rule, int bytes, int cells, int maxWidth);
    void showRefusal(const QString& text);

    QLabel* picture;
    QLabel* info;
    Raster shown; // the lit dots as shown, black on white
};
