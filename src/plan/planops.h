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

// The functions of the display operation, by the names captionctl's display subcommand uses.
QStringList PlanDisplayFunctions();

// What is wrong with an item's operation and its parameters, one problem a
// line (empty: nothing): an unknown operation, a missing, mistyped or unknown
// parameter, a value the editor's own field check refuses.
QStringList ItemParamProblems(const QString& op, const QJsonObject& params);
// The same, joined by line ends.
QString CheckItemParams(const QString& op, const QJsonObject& params);

// "未知的键 "tagret"，是否应为 "target"？" with the known key nearest to key,
// or the list of known keys when none is near.
QString UnknownKeyText(const QString& key, const QStringList& known);
// The known key a typo most likely meant; empty when none is near.
QString NearestKey(const QString& key, const QStringList& known);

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

// What an item's operation makes of its files and texts before anything is
// sent, by the send's own steps: the file read and decoded, the editor's
// refusals (problems) and the notices it shows and sends anyway (warnings),
// and the size of what it writes to one machine.
struct ItemContent {
    QStringList problems;
    QStringList warnings;
    qint64 bytes = 0; // every write, one machine addressed
    int writes = 0;
    int pausesMs = 0; // the operation's own pauses between its writes
};
ItemContent CheckItemContent(const PlanItem& item, const QString& baseDir);
// About how long one send of the item keeps a line at baud (8N1), with the
// link's pauses, opening and closing; machines: the addresses it is sent to.
qint64 EstimateLineTimeMs(const ItemContent& content, int baud, int machines = 1);
