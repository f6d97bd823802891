#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include "link/addressing.h"

class Operator;
class SerialLink;
class SettingsFolder;
struct PlanItem;

// The operations a plan item can carry, by the name the plan file uses:
// scroll, static, picture, picture-text, message, message-picture, switch,
// video, display. The parameters are those the editors hold, captured when
// the item was made; a missing one takes the editor's own default, never a
// value saved in the folder later.
inline QStringList PlanOperations()
{
    return {"scroll", "static", "picture", "picture-text", "message", "message-picture", "switch", "video", "display"};
}

// Empty when op is known and params fit it; else what is wrong.
QString CheckItemParams(const QString& op, const QJsonObject& params);

// Runs the item's operation on one line for the given machines, exactly as
// the window's button (and captionctl's subcommand) does. baseDir resolves
// relative picture files. True when the operation's frames went out.
bool RunPlanItem(SerialLink& link, Operator& op, const SettingsFolder& folder, const PlanItem& item,
                 const AddressingInput& addressing, const QString& baseDir);
