/*
 * Paints the lines into a white RGB32 image, thresholds it to one bit a dot, then copies each
 * row's used bytes into one array.
 */
#include "picturefloor.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

QByteArray PictureFloor(const QStringList& lines, const QString& family, int dots, bool bold, int spacing, int width,
                        int height)
{
    QFont font(family);
    font.setPixelSize(dots);
    font.setBold(bold);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias));
    font.setHintingPreference(QFont::PreferFullHinting);
    QImage canvas(width, height, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter p(&canvas);
        p.setFont(font);
        p.setPen(Qt::black);
        const int ascent = QFontMetrics(font).ascent();
        for (int i = 0; i < lines.size(); ++i)
            p.drawText(0, i * (dots + spacing) + ascent, lines.at(i));
    }
    const QImage bits = canvas.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    QByteArray rows;
    // QImage pads scanlines to four bytes, so only the first bytesPerRow are copied; width 896
    // gives 112.
    const int bytesPerRow = (width + 7) / 8;
    rows.reserve(qsizetype(bytesPerRow) * height);
    for (int y = 0; y < height; ++y)
        rows.append(reinterpret_cast<const char*>(bits.constScanLine(y)), bytesPerRow);
    return rows;
}
