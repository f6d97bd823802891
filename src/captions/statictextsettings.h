#pragma once

#include <optional>

#include <QString>

class SettingsFolder;

// jz_char_cs.txt: the five settings of the static text, written at every
// shutdown and loaded whenever a static text mode is chosen.
struct StaticTextSettings {
    int spacing = 5;
    int offset = 3;
    QString position = QStringLiteral("150");
    int brightness = 0;
    int background = 16;
};

inline const char* const kStaticTextSettingsFile = "jz_char_cs.txt";

bool SaveStaticTextSettings(const SettingsFolder& folder, const StaticTextSettings& s);

// The settings in file order as far as they are valid: loading stops at the
// first bad line and keeps what was set before it. All empty when the file is
// missing or unreadable.
struct StaticTextSettingsRead {
    std::optional<int> spacing;
    std::optional<int> offset;
    std::optional<QString> position;
    std::optional<int> brightness;
    std::optional<int> background;
};
StaticTextSettingsRead LoadStaticTextSettings(const SettingsFolder& folder);
