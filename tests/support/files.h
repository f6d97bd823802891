#pragma once

#include <QByteArray>
#include <QString>

// What fileBytes gives for a file that cannot be read.
inline const QByteArray kMissingFile("<missing>");

// A file's bytes exactly as stored, or kMissingFile.
QByteArray fileBytes(const QString& path);
// Writes bytes as they are, creating the folders on the way; false on failure.
bool writeFileBytes(const QString& path, const QByteArray& bytes);
