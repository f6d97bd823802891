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
#include <QSet>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "captiondesk_version.h"
#include "cli/cli.h"
#include "cli/drawing.h"
#include "cli/sendrecord.h"
#include "link/linechoice.h"
#include "link/portnames.h"

namespace {

void printHelp(QTextStream& out)
{
    out << cli::globalHelp();
    out.flush();
}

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

} // namespace

int main(int argc, char** argv)
{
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
    } consoleCodePage;
#endif
    // Text drawn as pictures needs fonts, which need a GUI application; it
    // never shows a window, so no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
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
    QStringList args = QCoreApplication::arguments().mid(1);

    // The options of captionctl itself may stand anywhere; "--" ends all
    // options, so that what follows (a caption starting with "--") is text.
    std::optional<QString> dir, port, baud, to, encoding;
    bool yes = false;
    bool quiet = false;
    QStringList rest, operands;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == "--") {
            operands = args.mid(i + 1);
            break;
        }
        auto takeValue = [&](std::optional<QString>& into) {
            if (i + 1 >= args.size())
                return false;
            into = args.at(++i);
            return true;
        };
        bool ok = true;
        if (a == "--dir")
            ok = takeValue(dir);
        else if (a == "--port")
            ok = takeValue(port);
        else if (a == "--baud")
            ok = takeValue(baud);
        else if (a == "--to")
            ok = takeValue(to);
        else if (a == "--encoding")
            ok = takeValue(encoding);
        else if (a == "--yes")
            yes = true;
        else if (a == "-q" || a == "--quiet")
            quiet = true;
        else if (a == "--version") {
            QTextStream(stdout) << "captionctl " << CAPTIONDESK_VERSION_FULL << Qt::endl;
            return cli::kDone;
        } else if ((a == "--help" || a == "-h") && rest.isEmpty()) {
            QTextStream out(stdout);
            printHelp(out);
            return cli::kDone;
        } else
            rest << a;
        if (!ok) {
            QTextStream(stderr) << cli::visible(a) << QStringLiteral(" 后面缺少值") << Qt::endl;
            return cli::kUsage;
        }
    }
    // An empty value is a mistake (an unset shell variable), never a wish for the default.
    for (const auto& [name, value] : {std::pair{"--dir", dir}, {"--port", port}, {"--baud", baud}}) {
        if (value && value->isEmpty()) {
            QTextStream(stderr) << name << QStringLiteral(" 的值不能为空") << Qt::endl;
            return cli::kUsage;
        }
    }
    // A mistyped --dir would quietly start an empty folder and send with defaults.
    if (dir && !QFileInfo(*dir).isDir()) {
        QTextStream(stderr) << QStringLiteral("--dir 的文件夹“%1”不存在").arg(cli::visible(*dir)) << Qt::endl;
        return cli::kUsage;
    }
    if (encoding) {
        const auto chosen = cli::parseTextEncoding(*encoding);
        if (!chosen) {
            QTextStream(stderr)
                << QStringLiteral("--encoding 的值“%1”无效：应为 utf-8 或 gbk").arg(cli::visible(*encoding))
                << Qt::endl;
            return cli::kUsage;
        }
        cli::setTextEncoding(*chosen);
    }
    const auto target = cli::parseTargetOption(to.value_or(QStringLiteral("all")));
    if (!target) {
        QTextStream(stderr)
            << QStringLiteral("--to 的值“%1”无效：应为 all、book 或 0 到 255 的地址").arg(cli::visible(*to))
            << Qt::endl;
        return cli::kUsage;
    }
    const QString name = rest.isEmpty() ? operands.value(0) : rest.first();
    if (name.isEmpty()) {
        QTextStream err(stderr);
        printHelp(err);
        return cli::kUsage;
    }
    (rest.isEmpty() ? operands : rest).removeFirst();

    // help [COMMAND], COMMAND --help: the page, without touching folder or line.
    if (name == "help" || cli::asksForHelp(rest)) {
        QTextStream out(stdout);
        const QString verb = name == "help" ? rest.value(0) : name;
        if (verb.isEmpty()) {
            printHelp(out);
            return cli::kDone;
        }
        if (const cli::Command* command = cli::findCommand(verb)) {
            out << cli::commandHelp(*command);
            return cli::kDone;
        }
        QTextStream(stderr) << QStringLiteral("未知命令 %1（captionctl help 列出全部命令）").arg(cli::visible(verb))
                            << Qt::endl;
        return cli::kUsage;
    }

    cli::Context ctx(SettingsFolder::defaultProgramDir(dir.value_or(QString())), yes);
    ctx.folder.removeStaleTemporaries();
    ctx.to = *target;
    ctx.op.setQuiet(quiet);

    // The line: COM.TXT, BTL.TXT and portmap.txt as the window reads them; --port and --baud override.
    const LineChoice line = LoadLineChoice(ctx.folder);
    ApplyLineChoice(line, ctx.link);
    if (!port) {
        ctx.portClosed = line.closed();
    } else {
        // A relative path names a file here, not a device under /dev.
        const portnames::PortTarget to = portnames::resolvePort(*port, ctx.folder, QDir::currentPath());
        if (to.number > 0)
            ctx.link.setPortNumber(to.number);
        ctx.link.setAddress(to.address);
        ctx.link.setPortText(to.text);
    }
    if (baud) {
        bool ok = false;
        const int rate = baud->toInt(&ok);
        if (!ok || rate <= 0)
            return ctx.usage(QStringLiteral("--baud 的值应为波特率，例如 115200"));
        ctx.link.setBaudRate(rate);
    }

    for (const cli::Command& c : cli::commands()) {
        if (c.name != name)
            continue;
        cli::Args cmdArgs(rest, operands);
        cli::CommandSends sends(ctx, c.name);
        const int failuresBefore = ctx.link.portFailures();
        int status = c.run(ctx, cmdArgs);
        // The line failed while it was still carrying the last frame (a
        // server that went away or stalled before its line had sent it): the
        // send did not complete, whatever the operation had said.
        if (status == cli::kDone && ctx.link.portFailures() > failuresBefore)
            status = cli::kFailed;
        const bool recorded = sends.finish(status);
        // A question went unanswered for want of --yes: a script tells this
        // from a failure of the machine or the line.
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
    return ctx.usage(QStringLiteral("未知命令 %1（captionctl help 列出全部命令）").arg(cli::visible(name)));
}
