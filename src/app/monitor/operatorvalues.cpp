/*
 * Maps a coded value and a list index to the caption the operator sees for it. Power-on entries go
 * through the power-on choice tables. Every other value picks its caption list in listOf, and an
 * index outside that list gives an empty string.
 */
#include "app/monitor/operatorvalues.h"

#include <QStringList>

#include "captions/captionlists.h"
#include "maintenance/othercommands.h"

namespace {

// PowerOnEntry, and any value without a list, gives an empty list, so any index then names
// nothing.
QStringList listOf(CodedValue value)
{
    switch (value) {
    case CodedValue::ScrollCount: return captionlists::scrollCounts();
    case CodedValue::ScrollBrightness: return captionlists::scrollBrightness();
    case CodedValue::ScrollBar: return captionlists::backgrounds();
    case CodedValue::ScrollSpeed: return captionlists::scrollSpeeds();
    case CodedValue::ScrollOffset: return captionlists::scrollOffsets();
    case CodedValue::VideoSource: return captionlists::videoSources();
    case CodedValue::NoVideoFallback: return captionlists::noVideoFallbacks();
    case CodedValue::PowerOnEntry: break;
    }
    return {};
}

} // namespace

QString OperatorValueName(CodedValue value, int index)
{
    if (value == CodedValue::PowerOnEntry) {
        // The two "取消退出" entries send nothing: no frame stands for them.
        if (!othercommands::PowerOnChoice(index))
            return {};
        return othercommands::PowerOnEntryText(index);
    }
    const QStringList list = listOf(value);
    return index >= 0 && index < list.size() ? list.at(index) : QString();
}
