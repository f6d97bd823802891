/*
 * Maps the four text send modes to the value files that keep their editor texts, and chooses the
 * text an editor shows when a mode is picked or at startup. Mode indices outside 0 to 3 get an
 * empty name or nullopt.
 */
#include "captions/modetextfiles.h"

#include "settings/settingsfolder.h"

QString ModeTextFileName(int mode)
{
    static const char* const kNames[kTextModeCount] = {"Fszk_Gdd", "Fszk_Gdx", "Fszk_jzd", "Fszk_jzx"};
    if (mode < 0 || mode >= kTextModeCount)
        return QString();
    return QString::fromLatin1(kNames[mode]);
}

std::optional<QString> ModeEditorText(int mode, const QString& remembered, const SettingsFolder& folder)
{
    if (mode < 0 || mode >= kTextModeCount)
        return std::nullopt;
    // Order of precedence: the text remembered this run, then the saved file, then a placeholder
    // that exists only for modes 2 and 3.
    if (!remembered.isEmpty())
        return remembered;
    const QString saved = folder.loadValueFile(ModeTextFileName(mode));
    if (!saved.isEmpty())
        return saved;
    if (mode == 2)
        return QStringLiteral("静止内置大号字库");
    if (mode == 3)
        return QStringLiteral("静止内置小号字库");
    return std::nullopt;
}

QString StartupScrollText(const SettingsFolder& folder)
{
    // Startup reads mode 0's file, whichever mode was chosen last.
    const QString saved = folder.loadValueFile(ModeTextFileName(0));
    return saved.isEmpty() ? QStringLiteral("欢迎使用多功能彩色滚动字幕机。") : saved;
}
