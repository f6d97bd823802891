#pragma once

#include <array>
#include <optional>

#include <QString>
#include <QStringList>

#include "captions/modetextfiles.h"

class SettingsFolder;

// The settings of the static text that travel in jz_zkda_cs.txt (mode 2) and
// jz_zkxia_cs.txt (mode 3), eleven lines in this order.
struct StaticTextParams {
    bool horizontal = true; // "文字横排"
    int fontIndex = 0;      // installed-font list beside the direction choice
    int brightness = 0;
    QString dotBox = QStringLiteral("32");
    int spacing = 5;
    int offset = 3;
    QString position = QStringLiteral("150");
    int verticalAdjust = 60; // "原形"
    int heighten = 0;        // "原形"
    int background = 16;
    bool bold = true;
};

QString CaptureStaticTextParams(const StaticTextParams& params);

// The seven settings read back from a StaticTextParams file (lines 3, 4, 5, 6,
// 7, 10 and 11); the others keep what the panel holds.
struct StaticTextParamsReadBack {
    int brightness = 0;
    QString dotBox;
    int spacing = 0;
    int offset = 0;
    QString position;
    int background = 0;
    bool bold = false;
};
// nullopt unless the lines are exactly eleven and every value read back is valid.
std::optional<StaticTextParamsReadBack> ParseStaticTextParams(const QStringList& lines);
// LoadStaticTextParams' file reading: mode 2 or 3.
std::optional<StaticTextParamsReadBack> LoadStaticTextParams(const SettingsFolder& folder, int mode);
QString StaticTextParamsFile(int mode);

// The editor texts of the four text modes and whether each was sent this run.
struct ModeTexts {
    std::array<QString, 4> text;
    std::array<bool, 4> sent{};
};

// At shutdown: the texts sent in this run, and for the static modes their
// settings as they stand. params[0] belongs to mode 2, params[1] to mode 3.
// False when a file could not be written.
// params: the large font's and the small font's, in protocol::FontSize order.
bool SaveModeTexts(const SettingsFolder& folder, const ModeTexts& texts, const std::array<StaticTextParams, 2>& params);
