/*
 * Saves the picture editor's eleven settings as CR LF-joined lines in the settings file, and its
 * text in a second file. Loading checks the lines in file order and stops at the first bad one.
 * The read count says how many leading lines passed, and ApplyPictureEditorSettings copies only
 * that many fields. A bad line therefore leaves its field and every later one at the caller's
 * values.
 */
#include "graphics/picturesettings.h"

#include <functional>

#include <QStringList>

#include "graphics/picturechecks.h"
#include "settings/settingsfolder.h"

bool SavePictureEditorSettings(const SettingsFolder& folder, const PictureEditorSettings& s)
{
    // This order must match the load steps and the fields of Apply; bold is written as 1 or 0.
    const QStringList lines{s.dots,
                            QString::number(s.spacing),
                            QString::number(s.font),
                            QString::number(s.shift),
                            QString::number(s.extra),
                            QString::number(s.bold ? 1 : 0),
                            s.offset,
                            s.position,
                            QString::number(s.background),
                            s.grey,
                            QString::number(s.brightness)};
    folder.ensureSaveDir();
    return SettingsFolder::writeText(folder.savePath(QString::fromLatin1(kPictureSettingsFile)),
                                     lines.join(QStringLiteral("\r\n")));
}

PictureEditorSettingsRead LoadPictureEditorSettings(const SettingsFolder& folder, int fontCount)
{
    PictureEditorSettingsRead read;
    const auto lines = folder.lines(folder.savePath(QString::fromLatin1(kPictureSettingsFile)));
    // Fewer than eleven lines gives count 0, so nothing changes; lines past the eleventh are
    // ignored.
    if (!lines || lines->size() < 11)
        return read;
    PictureEditorSettings& v = read.values;
    auto index = [&](int line, int hi, int& into) {
        const auto n = ParsePlainInt(lines->at(line));
        if (!n || *n < 0 || *n > hi)
            return false;
        into = *n;
        return true;
    };
    // A text line passes the check its field would run when typed into.
    auto text = [&](int line, FieldCheck (*check)(const QString&), QString& into) {
        const QString t = lines->at(line);
        if (!check(t).accepted)
            return false;
        into = t;
        return true;
    };
    // The offset needs only a number FieldNumber accepts; the empty refusal text is never shown.
    auto offsetCheck = [](const QString& t) {
        return FieldNumber(t) ? FieldCheck::accept() : FieldCheck::refuse(QString());
    };
    // Bold is read as an integer first, so only 0 or 1 pass.
    int bold = 1;
    // With fontCount 0 the font step always fails, so loading stops at count 2.
    const std::function<bool()> steps[] = {
        [&] { return text(0, CheckPictureDotSize, v.dots); },
        [&] { return index(1, 16, v.spacing); },
        [&] { return fontCount > 0 && index(2, fontCount - 1, v.font); },
        [&] { return index(3, 120, v.shift); },
        [&] { return index(4, 60, v.extra); },
        [&] {
            if (!index(5, 1, bold))
                return false;
            v.bold = bold == 1;
            return true;
        },
        [&] { return text(6, offsetCheck, v.offset); },
        [&] { return text(7, CheckPicturePosition, v.position); },
        [&] { return index(8, 16, v.background); },
        [&] { return text(9, CheckGreyAdjustment, v.grey); },
        [&] { return index(10, 9, v.brightness); },
    };
    // The first failing step ends the loop, so count is the number of leading valid lines.
    for (const auto& step : steps) {
        if (!step())
            break;
        ++read.count;
    }
    return read;
}

void ApplyPictureEditorSettings(const PictureEditorSettingsRead& read, PictureEditorSettings& s)
{
    const PictureEditorSettings& v = read.values;
    const int n = read.count;
    if (n > 0)
        s.dots = v.dots;
    if (n > 1)
        s.spacing = v.spacing;
    if (n > 2)
        s.font = v.font;
    if (n > 3)
        s.shift = v.shift;
    if (n > 4)
        s.extra = v.extra;
    if (n > 5)
        s.bold = v.bold;
    if (n > 6)
        s.offset = v.offset;
    if (n > 7)
        s.position = v.position;
    if (n > 8)
        s.background = v.background;
    if (n > 9)
        s.grey = v.grey;
    if (n > 10)
        s.brightness = v.brightness;
}

bool SavePictureEditorText(const SettingsFolder& folder, const QString& text)
{
    folder.ensureSaveDir();
    return SettingsFolder::writeText(folder.savePath(QString::fromLatin1(kPictureTextFile)), text);
}

QString LoadPictureEditorText(const SettingsFolder& folder)
{
    // Lines are rejoined with CR LF. Nothing read, or a text that is empty after joining, gives
    // the prompt instead.
    const auto lines = folder.lines(folder.savePath(QString::fromLatin1(kPictureTextFile)), kMaxTextFileBytes);
    const QString text = lines ? lines->join(QStringLiteral("\r\n")) : QString();
    return text.isEmpty() ? QString::fromUtf8(kPictureTextPrompt) : text;
}
