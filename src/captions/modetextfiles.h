#pragma once

#include <optional>

#include <QString>

class SettingsFolder;

// Which value file keeps the editor text of each text send mode, and the text
// the caption editor takes when a mode is chosen. The window and captionctl
// both go through here.

inline constexpr int kTextModeCount = 4; // modes 0..3; the picture modes keep no editor text

// Value-file names of the four text modes: "Fszk_Gdd", "Fszk_Gdx", "Fszk_jzd", "Fszk_jzx".
// Empty for any other mode.
QString ModeTextFileName(int mode);

// The editor text of a mode when it is chosen: the text remembered for it in
// this run, else its value file, else for the static modes their placeholder
// ("静止内置大号字库", "静止内置小号字库"). nullopt for a scrolling mode with
// neither (the editor keeps what it shows) and for the picture modes.
std::optional<QString> ModeEditorText(int mode, const QString& remembered, const SettingsFolder& folder);

// The scrolling editor's text at startup: Fszk_Gdd, else the welcome text.
QString StartupScrollText(const SettingsFolder& folder);
