// Subcommands of the other-functions panel: display switches, restart,
// power-on display items, the device parameters and the two read-backs.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "cli/cli.h"
#include "link/baudrates.h"
#include "maintenance/deviceparams.h"
#include "maintenance/devicewrites.h"
#include "maintenance/othercommands.h"
#include "maintenance/statusreport.h"

namespace {

// This is the title used when the program's title file is missing or its first line is empty.
const char* const kDefaultTitle = "KTX8031视频字幕机信息发布程序RW-V1.51";

// Display function names and the entry (0 is ⒈) that sends each.
struct DisplayName {
    const char* name;
    int entry;
};
// Lookup is by exact name, and the entry numbers are passed unchanged to RunSendingEntry. The
// table order also sets the order of the display subcommand list.
constexpr DisplayName kDisplayNames[] = {
    {"intermission-off", 10}, {"scroll-off", 17}, {"intermission-on", 11}, {"static-off", 12}, {"static-on", 13},
    {"logo-off", 15},         {"logo-on", 16},    {"scroll-on", 14},       {"nonstop", 19},
};

// Shows the no-port message through the operator with a critical icon and gives kFailed.
int refuseClosedPort(cli::Context& ctx)
{
    ctx.op.message(QStringLiteral("还没选择串口！"), QString(), Operator::Icon::Critical);
    return cli::kFailed;
}

// Turns each CRLF into LF; a lone CR is left as it is.
QString withLf(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

void printJson(cli::Context& ctx, const QJsonObject& object)
{
    ctx.out << QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
    ctx.out.flush();
}

// Adds a newline only when the report does not already end with one.
void printReport(cli::Context& ctx, const QString& report)
{
    // A read-back report holds what a machine sent.
    QString text = cli::visible(withLf(report));
    if (!text.endsWith(u'\n'))
        text += u'\n';
    ctx.out << text;
    ctx.out.flush();
}

// True only when option parsing succeeded and exactly count positional arguments remain.
bool onlyPositional(cli::Args& args, int count)
{
    return args.ok() && args.positional().size() == count;
}

int sendEntry(cli::Context& ctx, int entry)
{
    return RunSendingEntry(ctx.link, ctx.op, cli::addressingFromOption(ctx), entry) ? cli::kDone : cli::kFailed;
}

// Takes exactly one argument, which must equal a table name, such as "scroll-off", which sends
// entry 17. Anything else prints the usage.
int runDisplay(cli::Context& ctx, cli::Args& args)
{
    const QString usage = ctx.commandUsage();
    if (!onlyPositional(args, 1))
        return ctx.usage(usage);
    for (const DisplayName& d : kDisplayNames) {
        if (args.positional().first() == QLatin1String(d.name))
            return sendEntry(ctx, d.entry);
    }
    return ctx.usage(usage);
}

int runRestart(cli::Context& ctx, cli::Args& args)
{
    if (!onlyPositional(args, 0))
        return ctx.usage(ctx.commandUsage());
    // Takes no arguments and sends entry 9 to the addressing built from --to.
    return sendEntry(ctx, 9);
}

// none, all, a mask 0-7, or names joined by commas.
std::optional<int> displayMask(const QString& text)
{
    // Bits: scroll is 1, static is 2 and logo is 4. For example, "scroll,logo" gives 1|4 = 5, and
    // "all" gives 7. Repeating a name changes nothing, while an unknown name or an empty name from
    // a stray comma refuses the whole text.
    if (text == "none")
        return 0;
    if (text == "all")
        return 7;
    // A plain integer is taken as the mask itself, but only in the range 0 to 7; "8" is refused.
    if (const auto n = ParsePlainInt(text))
        return *n >= 0 && *n <= 7 ? n : std::nullopt;
    int mask = 0;
    for (const QString& name : text.split(u',')) {
        if (name == "scroll")
            mask |= 1;
        else if (name == "static")
            mask |= 2;
        else if (name == "logo")
            mask |= 4;
        else
            return std::nullopt;
    }
    return mask;
}

int runPowerOnItems(cli::Context& ctx, cli::Args& args)
{
    const bool noSave = args.flag("--no-save");
    // The mask is parsed only when there is exactly one argument; any other count gives a usage
    // error.
    const auto mask = onlyPositional(args, 1) ? displayMask(args.positional().first()) : std::nullopt;
    if (!mask)
        return ctx.usage(ctx.commandUsage());
    // Arguments are checked before the port, so a usage error is reported even when no port is
    // chosen.
    if (ctx.portClosed)
        return refuseClosedPort(ctx);
    // --no-save adds 9 to the mask. For example, mask 5 sends index 14, while without --no-save it
    // sends index 5.
    const int index = noSave ? *mask + 9 : *mask;
    return SendPowerOnItems(ctx.link, ctx.op, cli::addressingFromOption(ctx), index) ? cli::kDone : cli::kFailed;
}

QString appTitle(cli::Context& ctx)
{
    // Reads the first line of SoFtwareName.TXT in the program folder.
    const auto title = SettingsFolder::readFirstLine(ctx.folder.programPath(QStringLiteral("SoFtwareName.TXT")));
    return title && !title->isEmpty() ? *title : QString::fromUtf8(kDefaultTitle);
}

// Builds the probe from the port-list state and the window title, then asks ReadDeviceParameters.
// If no result comes back, or the version is unrecognised, the command fails with nothing printed.
// A result without a version prints the early-version message and still ends as kFailed.
int runDeviceParams(cli::Context& ctx, cli::Args& args)
{
    const bool json = args.flag("--json");
    if (!onlyPositional(args, 0))
        return ctx.usage(ctx.commandUsage());
    ParametersProbe in;
    in.portListClosed = ctx.portClosed;
    in.appTitle = appTitle(ctx);
    const auto found = ReadDeviceParameters(ctx.link, ctx.op, ctx.folder, in);
    if (!found || found->versionUnrecognised)
        return cli::kFailed;
    const QString report = found->version
                               ? ParametersFoundText(*found->version, found->rateIndex, QString::number(found->address))
                               : QStringLiteral("读取设备版本信息错误，设备可能为早期版本！");
    if (json) {
        // The JSON always has the rate index, the rate looked up in baudrates, the address and the
        // report. version and versionText are null when no version was read.
        QJsonObject o{{"rateIndex", found->rateIndex},
                      {"rate", baudrates::rate(found->rateIndex)},
                      {"address", found->address},
                      {"report", withLf(report)}};
        o.insert("version", found->version ? QJsonValue(*found->version) : QJsonValue());
        o.insert("versionText", found->version ? QJsonValue(VersionText(*found->version)) : QJsonValue());
        printJson(ctx, o);
    } else {
        printReport(ctx, report);
    }
    return found->version ? cli::kDone : cli::kFailed;
}

int runBaud(cli::Context& ctx, cli::Args& args)
{
    const auto rate = onlyPositional(args, 1) ? ParsePlainInt(args.positional().first()) : std::nullopt;
    // indexOf gives -1 for a rate not in the table, for example 12345, and the command then shows
    // the usage line. Non-numeric text does the same.
    const int index = rate ? baudrates::indexOf(*rate) : -1;
    if (index < 0)
        return ctx.usage("usage: captionctl baud 1200|2400|4800|9600|19200|38400|57600|115200");
    // The change is made only after the operator confirms it; refusing ends the command as kFailed
    // without sending anything.
    if (!ConfirmBaudChange(ctx.op))
        return cli::kFailed;
    return ChangeBaudRate(ctx.link, ctx.op, ctx.folder, index) ? cli::kDone : cli::kFailed;
}

int runWriteAddress(cli::Context& ctx, cli::Args& args)
{
    if (!onlyPositional(args, 1))
        return ctx.usage(ctx.commandUsage());
    // The address text is passed on as typed; any range check is done inside WriteDeviceAddress.
    return WriteDeviceAddress(ctx.link, ctx.op, args.positional().first()) ? cli::kDone : cli::kFailed;
}

int runFactoryReset(cli::Context& ctx, cli::Args& args)
{
    const QString usage = ctx.commandUsage();
    FactoryResetInput in;
    in.deletePowerOn = args.flag("--delete-power-on");
    const auto rateText = args.value("--rate");
    if (!onlyPositional(args, 0))
        return ctx.usage(usage);
    // changeRate is set only when --rate is given and maps to a table rate.
    if (rateText) {
        const auto rate = ParsePlainInt(*rateText);
        in.rateIndex = rate ? baudrates::indexOf(*rate) : -1;
        if (in.rateIndex < 0)
            return ctx.usage(QStringLiteral("--rate 的值应为 1200、2400、4800、9600、19200、38400、57600 或 115200"));
        in.changeRate = true;
    }
    const FactoryResetResult r = FactoryReset(ctx.link, ctx.op, ctx.folder, in);
    // NoChoice is reported as a usage error, and every outcome other than Done and NoChoice gives
    // kFailed.
    switch (r.outcome) {
    case FactoryResetResult::Outcome::NoChoice: return ctx.usage(usage);
    case FactoryResetResult::Outcome::Done: return cli::kDone;
    default: return cli::kFailed;
    }
}

int runStatus(cli::Context& ctx, cli::Args& args)
{
    const bool json = args.flag("--json");
    const QString usage = "usage: captionctl --to ADDRESS status [--json]";
    if (!onlyPositional(args, 0))
        return ctx.usage(usage);
    // readBackAddressText receives the usage text for its own report. An empty result ends with
    // kUsage without printing again here.
    const auto addressText = cli::readBackAddressText(ctx, usage);
    if (!addressText)
        return cli::kUsage;
    const auto read = ReadDeviceStatus(ctx.link, ctx.op, *addressText);
    if (!read)
        return cli::kFailed;
    if (!json) {
        printReport(ctx, read->report);
        return cli::kDone;
    }
    // In the JSON form, header bytes 0 and 1 give the caption length n in big-endian order, and
    // header byte 2 gives the font size. The first n bytes of body are caption pairs, and the rest
    // is the parameter block. For example, header bytes 01 2C give n = 1*256 + 44 = 300, so the
    // block starts at body offset 300.
    auto h = [&](int i) { return static_cast<int>(static_cast<quint8>(read->header.at(i))); };
    const int n = h(0) * 256 + h(1);
    const QByteArray block = read->body.mid(n);
    auto p = [&](int k) { return static_cast<int>(static_cast<quint8>(block.at(k))); };
    // p2 reads two block bytes in big-endian order; for example, bytes 00 3C at offsets 13 and 14
    // give 60. The casts through quint8 make bytes 0x80 and above come out as 128 to 255 rather
    // than as negative numbers.
    auto p2 = [&](int k) { return p(k) * 256 + p(k + 1); };
    QJsonArray raw;
    // The whole block goes into "block", including the offsets that have no named field, such as
    // 10 to 12 and 35 to 37.
    for (char b : block)
        raw.append(static_cast<int>(static_cast<quint8>(b)));
    // The address is the number in the text that readBackAddressText accepted.
    const QJsonObject o{
        {"address", addressText->toInt()},
        {"textLength", n},
        {"fontSize", h(2)},
        {"text", DecodeCaptionPairs(read->body.left(n))},
        {"scrollCount", p(0)},
        {"verticalPosition", p2(1)},
        {"brightness", p(3)},
        {"barEffect", p(4)},
        {"barAbove", p(5)},
        {"barBelow", p(6)},
        {"displayItems", p(7)},
        {"speed", p(8)},
        {"horizontalOffset", p(9)},
        {"intermissionSeconds", p2(13)},
        {"powerOnStaticSeconds", p2(19)},
        {"logoWidthBytes", p(21)},
        {"logoHeight", p2(22)},
        {"logoOffset", p(24)},
        {"logoPosition", p2(25)},
        {"logoLook", p(27)},
        {"staticWidthBytes", p(28)},
        {"staticHeight", p2(29)},
        {"staticOffset", p(31)},
        {"staticPosition", p2(32)},
        {"staticLook", p(34)},
        {"intermissionSwitch", p(38)},
        {"block", raw},
        {"report", withLf(read->report)},
    };
    printJson(ctx, o);
    return cli::kDone;
}

int runStaticCaption(cli::Context& ctx, cli::Args& args)
{
    const bool json = args.flag("--json");
    const QString usage = "usage: captionctl --to ADDRESS static-caption [--json]";
    if (!onlyPositional(args, 0))
        return ctx.usage(usage);
    const auto addressText = cli::readBackAddressText(ctx, usage);
    if (!addressText)
        return cli::kUsage;
    // ReadBackAddress turns the address text into a number and reports its own problem. An empty
    // result is kFailed.
    const auto address = ReadBackAddress(ctx.op, *addressText);
    if (!address)
        return cli::kFailed;
    const StaticCaptionRead read = Get_JzZm(ctx.link, ctx.op, *address);
    if (!json) {
        printReport(ctx, read.result);
    } else {
        QJsonObject o{{"address", *address}, {"report", withLf(read.result)}};
        // Only an info of exactly four bytes is decoded: kind, size, and a big-endian length from
        // bytes 2 and 3.
        if (read.info.size() == 4) {
            auto b = [&](int i) { return static_cast<int>(static_cast<quint8>(read.info.at(i))); };
            o.insert("kind", b(0));
            o.insert("size", b(1));
            o.insert("length", b(2) * 256 + b(3));
        }
        if (read.text) {
            // The caption alone, line breaks as LF.
            const QString result = read.result;
            // The caption is whatever follows the first blank line in the report. For example,
            // "head\r\n\r\nA\r\nB" gives "A\nB". With no blank line, the text is empty.
            const qsizetype start = result.indexOf(QStringLiteral("\r\n\r\n"));
            o.insert("text", withLf(start >= 0 ? result.mid(start + 4) : QString()));
        }
        printJson(ctx, o);
    }
    // Only a communication error fails the command. The report is printed in either case.
    return read.communicationError ? cli::kFailed : cli::kDone;
}

// Lists the display subcommand names in table order.
QStringList displayNames()
{
    QStringList names;
    for (const DisplayName& d : kDisplayNames)
        names << QString::fromLatin1(d.name);
    return names;
}

const cli::Registrar display({
    .name = "display",
    .subcommands = displayNames(),
    .what = "打开或关闭 --to 指定设备的显示功能。",
    .examples = "captionctl display scroll-off",
    .manSummary = "Display functions (0x13) to the \\-\\-to target.",
    .run = runDisplay,
});
const cli::Registrar restart({
    .name = "restart",
    .what = "让 --to 指定的设备重新启动。",
    .examples = "captionctl --to 5 restart",
    .manSummary = "Restarts the \\-\\-to target (15 05).",
    .run = runRestart,
});
const cli::Registrar powerOnItems({
    .name = "power-on-items",
    .arguments = "none|all|0-7|scroll,static,logo",
    .options = {{"--no-save", {}, "只发送，不保存为开机项目"}},
    .what = "选择显示项目，并保存为开机项目。",
    .examples = "captionctl power-on-items scroll,logo",
    .manSummary = "Display items, kept for power\\-on unless \\-\\-no\\-save.",
    .run = runPowerOnItems,
});
const cli::Registrar deviceParams({
    .name = "device-params",
    .options = {{"--json", {}, "以 JSON 打印"}},
    .what = "查找唯一连接着的设备的波特率、地址和版本（需要 --yes）。",
    .examples = "captionctl --yes device-params --json",
    .manSummary = "Finds the one connected machine's rate, address and version (\\-\\-yes).",
    .run = runDeviceParams,
});
const cli::Registrar baud({
    .name = "baud",
    .arguments = "RATE",
    .what = "把全部设备和电脑改为新的波特率（需要 --yes）。",
    .examples = "captionctl --yes baud 9600",
    .manSummary = "Moves every machine and the PC to RATE (\\-\\-yes).",
    .run = runBaud,
});
const cli::Registrar writeAddress({
    .name = "write-address",
    .arguments = "ADDRESS",
    .what = "给唯一连接着的设备写入新地址（需要 --yes）。",
    .examples = "captionctl --yes write-address 12",
    .manSummary = "Gives the one connected machine a new address (\\-\\-yes).",
    .run = runWriteAddress,
});
const cli::Registrar factoryReset({
    .name = "factory-reset",
    .options = {{"--delete-power-on", {}, "删除开机字幕"}, {"--rate", "RATE", "设置波特率"}},
    .what = "恢复出厂设置：删除开机字幕和/或设置波特率（需要 --yes）。",
    .examples = "captionctl --yes factory-reset --delete-power-on --rate 115200",
    .manSummary = "Power\\-on captions and/or the rate of every connected machine (\\-\\-yes).",
    .run = runFactoryReset,
});
const cli::Registrar status({
    .name = "status",
    .options = {{"--json", {}, "以 JSON 打印"}},
    .what = "读取 --to 指定设备的显示状态。",
    .examples = "captionctl --to 3 status --json",
    .manSummary = "Display state of the \\-\\-to machine (0x84).",
    .run = runStatus,
});
const cli::Registrar staticCaption({
    .name = "static-caption",
    .options = {{"--json", {}, "以 JSON 打印"}},
    .what = "读取 --to 指定设备的静止字幕。",
    .examples = "captionctl --to 3 static-caption",
    .manSummary = "Static caption of the \\-\\-to machine (90 55 09).",
    .run = runStaticCaption,
});

} // namespace
