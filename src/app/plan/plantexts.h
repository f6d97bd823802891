#pragma once

#include <QString>

#include "plan/plan.h"

// How the plan window names an item's operation, target and trigger: in the
// operator's words, where the plan file and captionctl keep their English ones.
namespace plantexts {

QString operation(const QString& op);
QString target(const PlanTarget& target);
QString trigger(const Trigger& trigger);
// What an item does to the machines it reaches, in the operator's words:
// shown for now ("临时显示"), written into the power-on memory, the logo or a
// picture message slot. overwrites marks an item that replaces something the
// machine keeps after it is switched off; warning says what.
struct ItemEffect {
    QString text;
    bool overwrites = false;
    QString warning;
};
ItemEffect effect(const PlanItem& item);
// The effect as the table's cell shows it: "⚠ " before what overwrites.
QString effectCell(const ItemEffect& effect);
// An item made from a text is named by the start of its first line, as the operator will recognise it.
QString itemName(const QString& text);

} // namespace plantexts
