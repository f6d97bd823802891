#pragma once

#include <optional>

#include <QString>

#include "operator/fieldcheck.h"

// Checks of the picture editor's number fields, run on every change. An
// empty field is accepted while the operator types. A number is decimal
// digits with an optional sign and blanks around it.

FieldCheck CheckPictureDotSize(const QString& text);     // "字符点阵": square at most 265216
FieldCheck CheckPictureDisplayTime(const QString& text); // "显示时间": up to 60000
FieldCheck CheckGreyAdjustment(const QString& text);     // "灰度调整": -650..650, a sign may come first
FieldCheck CheckPicturePosition(const QString& text);    // "垂直位移": up to 590
FieldCheck CheckStaticTextDotSize(const QString& text);  // the static text's hidden dot size: square at most 133120

// The value of a number field; nullopt for anything that is not a number.
// Digit strings too long for an int saturate.
std::optional<qint64> FieldNumber(const QString& text);
