// Where this captionctl keeps its settings and finds its help: the folder the
// window shares with it, so a script can check it is on the window's port.
#include <QJsonDocument>
#include <QJsonObject>

#include "cli/cli.h"
#include "settings/programdir.h"

namespace {

int runWhere(cli::Context& ctx, cli::Args& args)
{
    const bool json = args.flag("--json");
    if (!args.ok() || !args.positional().isEmpty())
        return ctx.usage(ctx.commandUsage());
    const QString help = programdir::FindHelpFolder(ctx.folder.programDir());
    if (json) {
        QJsonObject o;
        o.insert("programFolder", ctx.folder.programDir());
        o.insert("settingsFolder", ctx.folder.saveDir());
        o.insert("helpFolder", help.isEmpty() ? QJsonValue() : QJsonValue(help));
        ctx.out << QJsonDocument(o).toJson(QJsonDocument::Compact) << Qt::endl;
    } else {
        ctx.out << QStringLiteral("程序文件夹\t") << ctx.folder.programDir() << Qt::endl;
        ctx.out << QStringLiteral("设置文件夹\t") << ctx.folder.saveDir() << Qt::endl;
        ctx.out << QStringLiteral("帮助\t") << (help.isEmpty() ? QStringLiteral("帮助文件未找到") : help) << Qt::endl;
    }
    return help.isEmpty() ? cli::kFailed : cli::kDone;
}

const cli::Registrar where({
    .name = "where",
    .options = {{"--json", {}, "以 JSON 打印"}},
    .what = "显示与窗口共用的程序文件夹和帮助文件所在的文件夹。",
    .examples = "captionctl where\ncaptionctl where --json",
    .manSummary = "The settings folder shared with the window, and the help folder.",
    .run = runWhere,
});

} // namespace
