// captionctl: every device operation from the command line.
#include <QGuiApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>

#include "cli/cli.h"
#include "link/linechoice.h"
#include "link/portnames.h"

namespace {

void printHelp(QTextStream& out)
{
    out << "usage: captionctl [--dir FOLDER] [--port DEVICE] [--baud RATE] [--to all|ADDRESS|book] [--yes]\n"
           "                  COMMAND [ARGS...]\n"
           "DEVICE: a device path, COMn, tcp://HOST:PORT or rfc2217://HOST:PORT (serial device server)\n\ncommands:\n";
    // A synopsis is the arguments, a run of blanks, then what the command does.
    static const QRegularExpression gap(QStringLiteral("\\s{3,}"));
    for (const cli::Command& c : cli::commands()) {
        const QStringList parts = c.synopsis.trimmed().split(gap);
        out << "  " << c.name;
        if (parts.size() > 1)
            out << " " << parts.first() << "\n      " << parts.mid(1).join(' ') << "\n";
        else
            out << "\n      " << parts.value(0) << "\n";
    }
    out.flush();
}

} // namespace

int main(int argc, char** argv)
{
    // Text drawn as pictures needs fonts, which need a GUI application; it
    // never shows a window, so no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);

    QString dir, port, baud, to = QStringLiteral("all");
    bool yes = false;
    QStringList rest;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        auto takeValue = [&](QString& into) {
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
        else if (a == "--yes")
            yes = true;
        else if (a == "--help" || a == "-h") {
            QTextStream out(stdout);
            printHelp(out);
            return cli::kDone;
        } else
            rest << a;
        if (!ok) {
            QTextStream(stderr) << a << " needs a value" << Qt::endl;
            return cli::kUsage;
        }
    }
    if (rest.isEmpty()) {
        QTextStream err(stderr);
        printHelp(err);
        return cli::kUsage;
    }

    cli::Context ctx(SettingsFolder::defaultProgramDir(dir), yes);
    ctx.to = to;

    // The line: COM.TXT, BTL.TXT and portmap.txt as the window reads them; --port and --baud override.
    const LineChoice line = LoadLineChoice(ctx.folder);
    ApplyLineChoice(line, ctx.link);
    if (port.isEmpty()) {
        ctx.portClosed = line.closed();
    } else if (const int comNumber = portnames::comNumber(port); comNumber > 0) {
        ctx.link.setPortNumber(comNumber);
        ctx.link.setDevice(portnames::deviceFor(comNumber, ctx.folder));
        ctx.link.setPortText(QStringLiteral("COM%1").arg(comNumber));
    } else {
        // A relative path names a file here, not a device under /dev; a
        // server name (tcp://, rfc2217://) stays as written.
        if (port.contains(u'/') && QFileInfo(port).isRelative() && !portnames::looksLikeNetworkName(port))
            port = QFileInfo(port).absoluteFilePath();
        ctx.link.setDevice(port);
        ctx.link.setPortText(port);
    }
    if (!baud.isEmpty()) {
        bool ok = false;
        const int rate = baud.toInt(&ok);
        if (!ok || rate <= 0)
            return ctx.usage("--baud takes a baud rate such as 115200");
        ctx.link.setLineSettings(SerialLink::lineSettingsFor(rate));
    }

    const QString name = rest.takeFirst();
    for (const cli::Command& c : cli::commands()) {
        if (c.name == name) {
            cli::Args cmdArgs(rest);
            return c.run(ctx, cmdArgs);
        }
    }
    return ctx.usage("unknown command " + name + " (captionctl --help lists them)");
}
