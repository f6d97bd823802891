#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include "link/addressing.h"

class Operator;
class SerialLink;
class SettingsFolder;

// ZhKj16.TXT: sixteen numbered slots of what the PC knows of the machines'
// stored scroll texts.
inline const char* const kShortcutRecordFile = "ZhKj16.TXT";
inline constexpr int kShortcutSlots = 16;
QString UnknownSlotText(); // "计算机无信息记录(设备端未知)"

// The record text of a saved power-on scroll: the size prefix ("大号>> " or
// "小号>> ") and the editor text on one line.
QString PowerOnRecordText(const QString& editorText, int fontSize);

// Rewrites ZhKj16.TXT with slot's line replaced; returns the sixteen lines
// written, or nullopt when the file could not be written.
std::optional<QStringList> UpdateShortcutRecord(const SettingsFolder& folder, int slot, const QString& text);
// The first 35 characters of each line, joined with CR LF.
QString ShortcutSummary(const QStringList& lines);

struct PowerOnScrollSave {
    TargetSelection target;
    QString text;
    int fontSize = 0; // "字符尺寸": 0 large, 1 small
    int slot = 1;     // "组合滚动编号"
};

// "还没有添加滚动信息" or "输入的信息太长了" (title "错误") before the target is resolved.
std::optional<QString> PrecheckPowerOnScroll(const QString& text);

// "保存为开机滚动": command 0x80 with a drain wait after each write, no
// notice; then the slot record. Returns the record's lines when the frames
// went out (nullopt when nothing was sent or the record could not be written).
struct PowerOnScrollResult {
    bool sent = false;
    std::optional<QStringList> record;
};
PowerOnScrollResult SavePowerOnScroll(SerialLink& link, Operator& op, const SettingsFolder& folder,
                                      const PowerOnScrollSave& in);
