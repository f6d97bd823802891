#pragma once

#include <QList>
#include <QString>

#include "app/common/centrepanel.h"
#include "captions/captionlists.h"

class SettingsFolder;

// Which help text the help button shows, and the window title after "使用帮助---".
struct HelpTopic {
    QString file;
    QString title;
};

// By the editing panel when it is not the send panel, else by the send mode.
HelpTopic HelpTopicFor(CentrePanel activePanel, SendMode sendMode, const QString& sendModeCaption);

// The help pages on what no panel of the window shows: COM names, devices and
// serial device servers on this system, the line monitor and the simulated
// machine, captionctl. The help window offers them under every help text.
QList<HelpTopic> GeneralHelpTopics();

// A help text is shown whole however long it has grown; only a larger file is
// taken for something else than a help text.
inline constexpr qint64 kMaxHelpFileBytes = 1024 * 1024;

// The lines of a help file (code page 936) joined with CR LF between them, or
// "帮助文件未找到" when the file does not exist.
QString ReadHelpFile(const QString& path);

// help/<file> in the program folder; when that folder has no help texts, the
// ones installed beside the executable.
QString HelpFilePath(const SettingsFolder& folder, const QString& file);
