/*
 * Shows either the dots of a raster, zoomed to fit, with its size and byte count, or a refusal
 * text with no picture; shown holds what is on screen.
 */
#include "app/pictures/picturepreview.h"

#include <algorithm>

#include <QImage>
#include <QPixmap>
#include <QVBoxLayout>

PicturePreview::PicturePreview(QWidget* parent)
    : QWidget(parent)
    , picture(new QLabel(this))
    , info(new QLabel(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    picture->setObjectName(QStringLiteral("previewPicture"));
    info->setObjectName(QStringLiteral("previewInfo"));
    info->setWordWrap(true);
    layout->addWidget(picture);
    layout->addWidget(info);
}

void PicturePreview::showRaster(const Raster& r, InkRule rule, int bytes, int cells, int maxWidth)
{
    // shown gets what InkOnly makes of the raster under rule; an empty result clears the picture.
    shown = InkOnly(r, rule);
    if (shown.isEmpty()) {
        picture->clear();
    } else {
        QImage img(shown.width, shown.height, QImage::Format_Mono);
        // Colour index 1 is black, so each black dot of shown is set to 1 and every other dot
        // stays white.
        img.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        for (int y = 0; y < shown.height; ++y)
            for (int x = 0; x < shown.width; ++x)
                img.setPixel(x, y, shown.at(x, y) == Raster::kBlack ? 1 : 0);
        // This picks the largest whole zoom, from 1 to 4, that fits maxWidth: a width of 128 in
        // 400 pixels gives 3, and a width of 600 gives 1.
        const int zoom = std::clamp(maxWidth / std::max(1, shown.width), 1, 4);
        picture->setPixmap(QPixmap::fromImage(img.scaled(img.width() * zoom, img.height() * zoom)));
    }
    // The size printed is that of the raster passed in, not that of shown.
    QString text = QStringLiteral("%1 × %2，%3 字节").arg(r.width).arg(r.height).arg(bytes);
    if (cells > 0)
        text += QStringLiteral("，%1 格").arg(cells);
    info->setText(text);
}

void PicturePreview::showRefusal(const QString& text)
{
    shown = Raster();
    picture->clear();
    info->setText(text);
}
