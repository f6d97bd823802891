#pragma once

#include <memory>

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include "graphics/picturemessage.h"
#include "graphics/staticpicture.h"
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

// What an item's send needs drawn or read from a file first (a picture, a
// message's cells), prepared once for every line an occurrence goes to: each
// line then sends the very same bytes without drawing them again.
struct PreparedItem {
    std::optional<PreparedPicture> picture; // picture, picture-text
    std::optional<PreparedMessage> message; // message, message-picture
    QString problem;                        // a picture file that could not be read
};
// nullptr for the operations that take no preparing.
std::shared_ptr<const PreparedItem> PreparePlanItem(const PlanItem& item, const QString& baseDir);

// Runs the item's operation on one line for the given machines, exactly as
// the window's button (and captionctl's subcommand) does. baseDir resolves
// relative picture files; prepared, when given, is what PreparePlanItem made
// of the item. True when the operation's frames went out.
bool RunPlanItem(SerialLink& link, Operator& op, const SettingsFolder& folder, const PlanItem& item,
                 const AddressingInput& addressing, const QString& baseDir, const PreparedItem* prepared = nullptr);
