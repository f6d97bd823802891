/*
 * Writes and reads the static text settings files, and saves the editor texts at shutdown.
 * CaptureStaticTextParams lays out the eleven settings as CR LF separated lines.
 * ParseStaticTextParams reads seven of them back, and only when exactly eleven lines are present
 * and each checked value is in range. The file for a mode follows the mode's font size.
 * SaveModeTexts writes only the modes sent this run and keeps going after a failed write,
 * returning false at the end.
 */
#include "captions/modetexts.h"

#include "captions/captionlists.h"
#include "captions/fieldchecks.h"
#include "settings/settingsfolder.h"

namespace {

std::optional<int> indexIn(const QString& text, int lo, int hi)
{
    auto v = ParsePlainInt(text);
    if (!v || *v < lo || *v > hi)
        return std::nullopt;
    return v;
}

} // namespace

QString CaptureStaticTextParams(const StaticTextParams& p)
{
    // The line order here is the order ParseStaticTextParams reads by index. Direction is written
    // as 255 for horizontal and 0 otherwise; bold is written as 1 or 0.
    const QStringList lines{p.horizontal ? QStringLiteral("255") : QStringLiteral("0"),
                            QString::number(p.fontIndex),
                            QString::number(p.brightness),
                            p.dotBox,
                            QString::number(p.spacing),
                            QString::number(p.offset),
                            p.position,
                            QString::number(p.verticalAdjust),
                            QString::number(p.heighten),
                            QString::number(p.background),
                            p.bold ? QStringLiteral("1") : QStringLiteral("0")};
    return lines.join(QStringLiteral("\r\n"));
}

std::optional<StaticTextParamsReadBack> ParseStaticTextParams(const QStringList& lines)
{
    if (lines.size() != 11)
        return std::nullopt;
    const auto brightness = indexIn(lines[2], 0, 9);
    // The dot box only has to parse to a value of 0 or more. Its line is returned as written, not
    // as the parsed number.
    const auto dot = ParsePlainInt(lines[3]);
    const auto spacing = indexIn(lines[4], 0, 16);
    const auto offset = indexIn(lines[5], 0, 72);
    const auto background = indexIn(lines[9], 0, 16);
    const auto bold = indexIn(lines[10], 0, 1);
    // The box may be left empty (a send then asks for a value), so an empty line is read back as it is.
    const bool positionOk = CheckVerticalPosition(lines[6]).accepted;
    if (!brightness || !dot || *dot < 0 || !spacing || !offset || !background || !bold || !positionOk)
        return std::nullopt;
    return StaticTextParamsReadBack{*brightness, lines[3], *spacing, *offset, lines[6], *background, *bold == 1};
}

QString StaticTextParamsFile(int mode)
{
    // Mode 2 (large font) maps to jz_zkda_cs.txt and mode 3 (small font) to jz_zkxia_cs.txt. Any
    // other mode also goes through FontSizeOf, so for example mode 0 would map to the large file.
    return FontSizeOf(static_cast<SendMode>(mode)) == protocol::FontSize::Large ? QStringLiteral("jz_zkda_cs.txt")
                                                                                : QStringLiteral("jz_zkxia_cs.txt");
}

std::optional<StaticTextParamsReadBack> LoadStaticTextParams(const SettingsFolder& folder, int mode)
{
    auto lines = folder.lines(folder.savePath(StaticTextParamsFile(mode)));
    if (!lines)
        return std::nullopt;
    return ParseStaticTextParams(*lines);
}

bool SaveModeTexts(const SettingsFolder& folder, const ModeTexts& texts, const std::array<StaticTextParams, 2>& params)
{
    bool ok = true;
    // Unsent modes are skipped, so their files keep what earlier runs saved.
    for (int mode = 0; mode < 4; ++mode) {
        if (!texts.sent[mode])
            continue;
        // The write comes before "&& ok", so an earlier failure does not skip the later writes.
        ok = folder.saveValueFile(ModeTextFileName(mode), texts.text[mode]) && ok;
        if (mode >= 2) {
            folder.ensureSaveDir();
            ok =
                SettingsFolder::writeText(
                    folder.savePath(StaticTextParamsFile(mode)),
                    CaptureStaticTextParams(params[protocol::FontSizeByte(FontSizeOf(static_cast<SendMode>(mode)))])) &&
                ok;
        }
    }
    return ok;
}
