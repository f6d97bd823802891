/*
 * Saves the static text's five settings as CR LF separated lines and reads them back in the same
 * order, checking each against its range.
 */
#include "captions/statictextsettings.h"

#include <QStringList>

#include "captions/fieldchecks.h"
#include "settings/settingsfolder.h"

bool SaveStaticTextSettings(const SettingsFolder& folder, const StaticTextSettings& s)
{
    const QStringList lines{QString::number(s.spacing), QString::number(s.offset), s.position,
                            QString::number(s.brightness), QString::number(s.background)};
    folder.ensureSaveDir();
    return SettingsFolder::writeText(folder.savePath(QString::fromLatin1(kStaticTextSettingsFile)),
                                     lines.join(QStringLiteral("\r\n")));
}

StaticTextSettingsRead LoadStaticTextSettings(const SettingsFolder& folder)
{
    StaticTextSettingsRead read;
    const auto lines = folder.lines(folder.savePath(QString::fromLatin1(kStaticTextSettingsFile)));
    if (!lines || lines->size() < 5)
        return read;
    // Accepts whole numbers from 0 to hi only; each assignment below ends the load on nullopt,
    // keeping the fields set before it.
    auto index = [&](int line, int hi) -> std::optional<int> {
        auto v = ParsePlainInt(lines->at(line));
        if (!v || *v < 0 || *v > hi)
            return std::nullopt;
        return v;
    };
    if (!(read.spacing = index(0, 16)))
        return read;
    if (!(read.offset = index(1, 72)))
        return read;
    const auto position = ParsePlainInt(lines->at(2));
    // The position is rewritten from the parsed number, so "0150" is kept as "150", and it must
    // also pass the vertical position check.
    if (!position || *position < 0 || !CheckVerticalPosition(QString::number(*position)).accepted)
        return read;
    read.position = QString::number(*position);
    if (!(read.brightness = index(3, 9)))
        return read;
    read.background = index(4, 16);
    return read;
}
