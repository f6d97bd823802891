#pragma once

#include <QByteArray>
#include <QString>

// Code page 936 (GBK), the encoding of every settings file, help text and
// caption the machines understand.
namespace cp936 {

// Characters the code page cannot represent become '?' (0x3F).
QByteArray encode(const QString& text);
QString decode(const QByteArray& bytes);

} // namespace cp936
