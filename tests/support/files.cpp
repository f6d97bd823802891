/*
 * Reads and writes whole files byte for byte; a read that cannot open the file yields
 * kMissingFile.
 */
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : kMissingFile;
}

bool writeFileBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // A short write counts as failure as well as a failed open.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
