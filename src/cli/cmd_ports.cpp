// The port list: what each COM name reaches, and the serial devices of this
// system; --set writes a mapping into portmap.txt as the window's dialog does.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "cli/cli.h"
#include "link/portlist.h"
#include "link/portnames.h"

namespace {

// An empty text becomes JSON null, so a missing value is told apart by its type rather than by "".
QJsonValue textOrNull(const QString& text)
{
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

// The --set mapping is written before the list is read, so the printed list already shows it.
int runPorts(cli::Context& ctx, cli::Args& args)
{
    const bool json = args.flag("--json");
    const auto set = args.value("--set");
    // The command takes no positional arguments; any given is a usage error.
    if (!args.ok() || !args.positional().isEmpty())
        return ctx.usage(ctx.commandUsage());
    if (set) {
        const qsizetype eq = set->indexOf(u'=');
        // The name must stand before '=': for "=/dev/x" eq is 0, and with no '=' it is -1. Either
        // way number becomes 0, which the range check below rejects.
        const int number = eq > 0 ? portnames::comNumber(set->left(eq).trimmed()) : 0;
        const QString device = eq > 0 ? set->mid(eq + 1).trimmed() : QString();
        // COM1..COM12, the same range the listing covers.
        if (number < 1 || number > 12 || device.isEmpty())
            return ctx.usage(QStringLiteral("--set 的值“%1”无效：应为 COM1..COM12=设备，例如 COM1=/dev/ttyUSB0")
                                 .arg(cli::visible(*set)));
        // The settings folder is created before the mapping is written; a failure at either step
        // is reported under portmap's file name and fails the command.
        if (!ctx.folder.ensureSaveDir() || !portnames::setMapping(ctx.folder, number, device)) {
            ctx.op.saveFailed(QString::fromLatin1(portnames::kMapFile));
            return cli::kFailed;
        }
    }

    const QList<portlist::Mapping> mappings = portlist::Mappings(ctx.folder);
    const QList<portlist::Device> devices = portlist::Devices();
    if (json) {
        QJsonArray ports;
        for (const portlist::Mapping& m : mappings) {
            QJsonObject o;
            o.insert("name", QStringLiteral("COM%1").arg(m.number));
            o.insert("device", m.device);
            o.insert("mapped", m.mapped);
            o.insert("present", m.present);
            o.insert("problem", textOrNull(m.problem));
            // completionEstimated is written only for mappings whose server is set; for the others
            // the key is left out.
            if (m.server)
                o.insert("completionEstimated", m.completionEstimated);
            ports.append(o);
        }
        QJsonArray found;
        for (const portlist::Device& d : devices) {
            QJsonObject o;
            o.insert("path", d.path);
            o.insert("description", textOrNull(d.description));
            o.insert("manufacturer", textOrNull(d.manufacturer));
            o.insert("serialNumber", textOrNull(d.serialNumber));
            o.insert("usbIds", textOrNull(d.usbIds()));
            o.insert("problem", textOrNull(d.problem));
            found.append(o);
        }
        QJsonObject all;
        all.insert("ports", ports);
        all.insert("devices", found);
        // Compact output keeps the whole result on one line.
        ctx.out << QJsonDocument(all).toJson(QJsonDocument::Compact) << Qt::endl;
        return cli::kDone;
    }
    for (const portlist::Mapping& m : mappings) {
        QString line = portlist::EntryText(m);
        if (m.mapped)
            line += QStringLiteral("\t(portmap.txt)");
        if (!m.completionNote.isEmpty())
            line += "\t" + m.completionNote;
        // A missing device is shown as absent, and its problem text is then not printed.
        if (!m.present)
            line += QStringLiteral("\t不存在");
        else if (!m.problem.isEmpty())
            line += "\t" + m.problem;
        ctx.out << cli::visible(line) << Qt::endl;
    }
    ctx.out << (devices.isEmpty() ? QStringLiteral("本机没有串口设备") : QStringLiteral("本机的串口设备："))
            << Qt::endl;
    for (const portlist::Device& d : devices) {
        QStringList fields{d.path, d.description};
        // The USB ids field is added only when the device has ids.
        if (!d.usbIds().isEmpty())
            fields << "USB " + d.usbIds();
        if (!d.problem.isEmpty())
            fields << d.problem;
        ctx.out << cli::visible("  " + fields.join('\t')) << Qt::endl;
    }
    return cli::kDone;
}

const cli::Registrar ports({
    .name = "ports",
    .options = {{"--json", {}, "以 JSON 打印"}, {"--set", "COMn=DEVICE", "把 COMn 对应到设备，写入 portmap.txt"}},
    .what = "列出 COM1..COM12 对应的设备（portmap.txt）和本机的串口设备。",
    .examples = "captionctl ports\ncaptionctl ports --set COM1=/dev/ttyUSB0",
    .manSummary = "What COM1..COM12 reach (portmap.txt), and the serial devices of this system.",
    .run = runPorts,
});

} // namespace
