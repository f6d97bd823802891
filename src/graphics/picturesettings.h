#pragma once

#include <optional>

#include <QString>

class SettingsFolder;

// jz_pic_cs.txt: the picture editor's eleven settings, in file order.
struct PictureEditorSettings {
    QString dots = QStringLiteral("32");      // "字符点阵"
    int spacing = 5;                          // "行距" index
    int font = 0;                             // "字体" index
    int shift = 60;                           // "字符垂直调整" index 0..120
    int extra = 0;                            // "增高" index 0..60
    bool bold = true;                         // "粗体"
    QString offset = QStringLiteral("8");     // "水平偏移"
    QString position = QStringLiteral("150"); // "垂直位移"
    int background = 16;                      // "背景" index
    QString grey = QStringLiteral("50");      // "灰度调整"
    int brightness = 1;                       // "亮度" index
};

inline const char* const kPictureSettingsFile = "jz_pic_cs.txt";
inline const char* const kPictureTextFile = "pic_char.txt";
inline const char* const kPictureTextPrompt = "在这里输入图文字符信息";

bool SavePictureEditorSettings(const SettingsFolder& folder, const PictureEditorSettings& s);

// What loading changes: the fields set before the first bad line. A missing
// or short file changes nothing (count 0). fontCount is the length of "字体".
struct PictureEditorSettingsRead {
    PictureEditorSettings values; // defaults beyond `count`
    int count = 0;                // lines applied, in file order
};
PictureEditorSettingsRead LoadPictureEditorSettings(const SettingsFolder& folder, int fontCount);
// Applies the first read.count lines of read onto s.
void ApplyPictureEditorSettings(const PictureEditorSettingsRead& read, PictureEditorSettings& s);

// pic_char.txt: the editor's text as shown, even when empty.
bool SavePictureEditorText(const SettingsFolder& folder, const QString& text);
// The saved text, or the prompt when the file is missing or empty.
QString LoadPictureEditorText(const SettingsFolder& folder);
