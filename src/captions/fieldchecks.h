#pragma once

#include <optional>

#include <QString>

#include "link/addressing.h"

// Checks of the caption panels' number boxes, run on every change of the box.
// An empty box is accepted while the operator types. A refused value is
// reported with the message (title "错误", error icon) and replaced.

// "秒后自动关闭": whole seconds 0..60000.
FieldCheck CheckAutoCloseTime(const QString& text);
// Vertical position of the static text and of the scrolling row: 0..590.
FieldCheck CheckVerticalPosition(const QString& text);
// "循环间歇时间(秒)": 0..60000.
FieldCheck CheckScrollPause(const QString& text);

// A box's value as a whole number: decimal digits with optional surrounding
// blanks; nullopt for anything else (an empty box included).
std::optional<int> BoxNumber(const QString& text);
