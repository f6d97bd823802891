#pragma once

#include <QByteArray>
#include <QStringList>

// The floor of a text picture: what a minimal Qt program does to turn lines
// of text into 1-bit rows, and nothing else. A fresh QImage of the picture's
// size, white, QPainter::drawText for each line in the same unsmoothed font,
// then QImage's own conversion to one bit a dot. Returns the rows' bytes.
QByteArray PictureFloor(const QStringList& lines, const QString& family, int dots, bool bold, int spacing, int width,
                        int height);
