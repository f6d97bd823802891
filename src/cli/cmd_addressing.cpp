// Subcommands of addressing and discovery: the caption switch and the bus scan.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "addressbook/addressbook.h"
#include "addressbook/devicescan.h"
#include "cli/cli.h"
#include "protocol/captionswitch.h"

namespace {

// Takes exactly one positional word: "off" maps to CaptionSwitch::Close and "on" to
// CaptionSwitch::Restore. On success the done notice is printed, unless -q is set, and kDone is
// returned.
int runSwitch(cli::Context& ctx, cli::Args& args)
{
    const QStringList pos = args.positional();
    // A bad option, a missing word, two words or any word other than off/on is a usage error with
    // this fixed usage line, and returns kUsage.
    if (!args.ok() || pos.size() != 1 || (pos[0] != "off" && pos[0] != "on"))
        return ctx.usage("usage: captionctl [--to all|ADDRESS|book] switch off|on");
    const CaptionSwitch state = pos[0] == "off" ? CaptionSwitch::Close : CaptionSwitch::Restore;
    // Passes the addressing inputs built from --to, not a target resolved beforehand as the
    // caption sends do.
    if (!SendCaptionSwitch(ctx.link, ctx.op, cli::addressingFromOption(ctx), state))
        return cli::kFailed;
    ctx.op.busyNotice(QStringLiteral("操作完成"));
    return cli::kDone;
}

int runScan(cli::Context& ctx, cli::Args& args)
{
    const bool json = args.flag("--json");
    if (!args.ok() || !args.positional().isEmpty())
        return ctx.usage(ctx.commandUsage());
    // The scan always probes the checked entries of the address book, whatever --to says.
    AddressingInput input;
    input.mode = AddressingMode::Queue;
    // Without a loadable address book, checkedCodes stays empty and ResolveTarget decides whether
    // anything may be probed; a refusal ends in kFailed.
    if (const auto book = LoadAddressBook(ctx.folder))
        input.checkedCodes = book->checkedCodes();
    const auto target = ResolveTarget(input, ctx.op);
    if (!target)
        return cli::kFailed;
    const auto result = ScanDevices(ctx.link, ctx.op, target->queue);
    if (!result)
        return cli::kFailed;
    // With --json the result goes to stdout as an object, which keeps a script's parse apart from
    // the operator's report text.
    if (json) {
        auto array = [](const QList<int>& list) {
            QJsonArray a;
            for (int v : list)
                a.append(v);
            return a;
        };
        // total comes from result->total(); the three lists hold addresses as plain numbers, e.g.
        // connected [1,2], silent [3].
        const QJsonObject o{{"total", result->total()},
                            {"connected", array(result->connected)},
                            {"silent", array(result->silent)},
                            {"unasked", array(result->unasked)},
                            {"lineLost", result->lineLost}};
        // Flushed at once, so the JSON is complete on stdout before the exit code is returned.
        ctx.out << QJsonDocument(o).toJson(QJsonDocument::Indented);
        ctx.out.flush();
    } else {
        ctx.op.report(QString(), ScanReportText(*result));
    }
    // A script asks whether every checked machine is there.
    return result->silent.isEmpty() && !result->lineLost ? cli::kDone : cli::kFailed;
}

// Each Registrar adds its command to the registry when this file's statics are built; off and on
// are offered by the completion.
const cli::Registrar switchCommand({
    .name = "switch",
    .subcommands = {"off", "on"},
    .what = "关闭（off）或恢复（on）--to 指定设备的字幕。",
    .examples = "captionctl --to all switch off\ncaptionctl --to 3 switch on",
    .manSummary = "Close (off) or restore (on) the captions.",
    .run = runSwitch,
});
const cli::Registrar scanCommand({
    .name = "scan",
    .options = {{"--json", {}, "以 JSON 打印结果（connected、silent、unasked、lineLost）"}},
    .what = "依次询问地址簿（data.txt）中勾选的每台设备，打印扫描报告。\n"
            "有设备没有应答时退出码为 1；线路中断时打印已扫描部分的报告，退出码为 1。",
    .examples = "captionctl scan\ncaptionctl -q scan --json",
    .manSummary = "Ask each checked machine of the address book for its address and print the report.",
    .run = runScan,
});

} // namespace
