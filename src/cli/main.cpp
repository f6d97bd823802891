// captionctl: every device operation from the command line.
#include <memory>
#include <optional>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#endif

#ifndef CAPTIONCTL_WITHOUT_GUI
#include <QGuiApplication>
#endif
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "captiondesk_version.h"
#include "cli/cli.h"
#include "cli/drawing.h"
#include "cli/sendrecord.h"
#include "graphics/systemfonts.h"
#include "link/linechoice.h"
#include "link/portnames.h"

namespace {

// Qt warns on every run where XDG_RUNTIME_DIR is unset (a cron job, a
// service, su): nothing here uses that folder, so that one warning is
// dropped; every other message goes on as before.
QtMessageHandler g_previousHandler = nullptr;

void filterMessages(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtWarningMsg && text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    if (g_previousHandler)
        g_previousHandler(type, context, text);
}

#ifdef _WIN32
// Everything captionctl prints is UTF-8; a console shows it once its
// output code page says so, and gets its own page back at the end.
struct ConsoleCodePage {
    UINT previous = ::GetConsoleOutputCP();
    ConsoleCodePage()
    {
        if (previous != 0)
            ::SetConsoleOutputCP(CP_UTF8);
    }
    ~ConsoleCodePage()
    {
        if (previous != 0)
            ::SetConsoleOutputCP(previous);
    }
};
#else
struct ConsoleCodePage {};
#endif

// The line: COM.TXT, BTL.TXT and portmap.txt as the window reads them; --port
// and --baud override. Returns false after a usage error.
bool chooseLine(cli::Context& ctx, const cli::GlobalArgs& global)
{
    const LineChoice line = LoadLineChoice(ctx.folder);
    ApplyLineChoice(line, ctx.link);
    const auto port = global.values.constFind(QStringLiteral("--port"));
    if (port == global.values.cend()) {
        ctx.portClosed = line.closed();
    } else {
        // A relative path names a file here, not a device under /dev.
        const portnames::PortTarget to = portnames::resolvePort(*port, ctx.folder, QDir::currentPath());
        if (to.number > 0)
            ctx.link.setPortNumber(to.number);
        ctx.link.setAddress(to.address);
        ctx.link.setPortText(to.text);
    }
    if (const auto baud = global.values.constFind(QStringLiteral("--baud")); baud != global.values.cend()) {
        bool ok = false;
        const int rate = baud->toInt(&ok);
        if (!ok || rate <= 0) {
            ctx.usage(QStringLiteral("--baud 的值应为波特率，例如 115200"));
            return false;
        }
        ctx.link.setBaudRate(rate);
    }
    return true;
}

// Runs the command and tells how it ended, the history's record included.
int runCommand(cli::Context& ctx, const cli::Command& command, const cli::GlobalArgs& global)
{
    ctx.command = &command;
    cli::Args args(command, global.args, global.operands);
    // The mistake, then the command's usage line and where its page is.
    if (!args.ok()) {
        ctx.usage(args.error());
        return ctx.usage(ctx.commandUsage());
    }
    cli::CommandSends sends(ctx, command.name);
    const int failuresBefore = ctx.link.portFailures();
    int status = command.run(ctx, args);
    // The line failed while it was still carrying the last frame (a server
    // that went away or stalled before its line had sent it): the send did
    // not complete, whatever the operation had said.
    if (status == cli::kDone && ctx.link.portFailures() > failuresBefore)
        status = cli::kFailed;
    const bool recorded = sends.finish(status);
    // A question went unanswered for want of --yes: a script tells this from
    // a failure of the machine or the line.
    if (status == cli::kFailed && ctx.op.refused())
        return cli::kNeedsYes;
    // What was sent went out, but a settings file it was to be kept in was
    // not written: the command did not do all it was asked.
    const QStringList lost = ctx.op.failedSaves();
    if (status == cli::kDone && !lost.isEmpty()) {
        ctx.err << QStringLiteral("未能保存设置文件：") << lost.join(QStringLiteral("、")) << Qt::endl;
        return cli::kFailed;
    }
    // Done, but the history lacks its record: a script that keeps books by it must know.
    if (status == cli::kDone && !recorded)
        return cli::kNotRecorded;
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    [[maybe_unused]] ConsoleCodePage consoleCodePage;
    // Text drawn as pictures needs fonts, which need a GUI application; it
    // never shows a window, so no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    UseSystemFontFolder();
    cli::keepRawArguments(argc, argv);
    g_previousHandler = qInstallMessageHandler(filterMessages);
    // Only the commands that draw text into pictures need fonts, and fonts
    // need a GUI application; the others start on a core application, which
    // loads a third of the libraries and no font configuration.
    std::unique_ptr<QCoreApplication> app;
#ifdef CAPTIONCTL_WITHOUT_GUI
    if (drawing::NeedsFonts(argc, argv))
        return drawing::HandOver(argv);
    app = std::make_unique<QCoreApplication>(argc, argv);
#else
    if (drawing::NeedsFonts(argc, argv))
        app = std::make_unique<QGuiApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
#endif
    // The options of captionctl itself may stand anywhere; "--" ends all
    // options, so that what follows (a caption starting with "--") is text.
    const cli::GlobalArgs global = cli::parseGlobalArgs(QCoreApplication::arguments().mid(1));
    if (const auto answered = cli::runWithoutFolder(global, QStringLiteral(CAPTIONDESK_VERSION_FULL)))
        return *answered;

    cli::Context ctx(SettingsFolder::defaultProgramDir(global.values.value(QStringLiteral("--dir"))),
                     global.flags.contains(QStringLiteral("--yes")));
    ctx.folder.removeStaleTemporaries();
    ctx.to = *cli::parseTargetOption(global.values.value(QStringLiteral("--to"), QStringLiteral("all")));
    ctx.op.setQuiet(global.flags.contains(QStringLiteral("--quiet")));
    if (!chooseLine(ctx, global))
        return cli::kUsage;
    if (const cli::Command* command = cli::findCommand(global.command); command && !command->hidden)
        return runCommand(ctx, *command, global);
    return ctx.usage(QStringLiteral("未知命令 %1（captionctl help 列出全部命令）").arg(cli::visible(global.command)));
}
