#pragma once

#include <QString>

#include "operator/operator.h"

// The verdict of a field check: accepted, or a message after which the field
// is set to the replacement text.
struct FieldCheck {
    bool accepted = true;
    QString message;
    QString title;
    Operator::Icon icon = Operator::Icon::None;
    QString replacement;

    static FieldCheck accept() { return {}; }
    static FieldCheck refuse(const QString& message, const QString& replacement = QStringLiteral("0"))
    {
        return {false, message, QStringLiteral("错误"), Operator::Icon::Critical, replacement};
    }
};
