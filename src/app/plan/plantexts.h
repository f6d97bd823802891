#pragma once

#include <QString>

#include "plan/plan.h"

// How the plan window names an item's operation, target and trigger: in the
// operator's words, where the plan file and captionctl keep their English ones.
namespace plantexts {

QString operation(const QString& op);
QString target(const PlanTarget& target);
QString trigger(const Trigger& trigger);
// An item made from a text is named by the start of its first line, as the operator will recognise it.
QString itemName(const QString& text);

} // namespace plantexts
