#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

namespace cli {

// The bytes of one argument of `raw`: pairs of hexadecimal digits, spaces
// anywhere between them ignored. nullopt for an empty argument, an odd digit
// count or any other character. Header-only, so the fuzz target parses with
// the same code as captionctl.
inline std::optional<QByteArray> rawHexBytes(const QString& piece)
{
    QString hex = piece;
    hex.remove(' ');
    const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    if (hex.isEmpty() || hex.size() % 2 != 0 || bytes.size() * 2 != hex.size() ||
        QString::fromLatin1(bytes.toHex()).compare(hex, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return bytes;
}

} // namespace cli
