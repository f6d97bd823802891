#pragma once

#include <QList>
#include <QString>

// Picture files of every kind an operator may pick: one of each format the
// file dialog offers, and files that are not what their name says.
struct PictureFileKind {
    const char* label;
    QString path;
    bool loads; // false: refused, nothing sent
};

// Makes them in folder. The pictures are 40 x 24 (a 6 x 4 GIF), small enough
// for a static picture, the logo and a large or small message alike. The fifo
// has no writer and /dev/zero never ends: a reader that does not check first
// waits or grows for ever.
QList<PictureFileKind> makePictureFileKinds(const QString& folder);
