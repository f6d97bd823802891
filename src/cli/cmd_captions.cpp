// Subcommands of the caption panels: scrolling and static texts, scroll
// parameters, video source and the power-on scroll text.
#include "captions/fieldchecks.h"
#include "captions/modetextfiles.h"
#include "captions/poweron.h"
#include "captions/scrollparams.h"
#include "captions/textsend.h"
#include "cli/cli.h"

namespace {

// Title of the message shown when the power-on-scroll precheck refuses the text.
const QString kErrorTitle = QStringLiteral("错误");

// The text argument; without one, the text the window's editor takes for the
// mode from the folder. nullopt after a usage error.
std::optional<QString> takeText(cli::Context& ctx, cli::Args& args, int mode, const QString& usage)
{
    // An option error is reported before the text is looked at; callers turn nullopt into kUsage.
    if (!args.ok()) {
        ctx.usage(args.error());
        return std::nullopt;
    }
    const QStringList rest = args.positional();
    // Only caption modes (mode >= 0) fall back to saved text; power-on-scroll passes -1, so a
    // missing text there is a usage error.
    if (rest.isEmpty() && mode >= 0) {
        if (auto saved = ModeEditorText(mode, QString(), ctx.folder))
            return saved;
        ctx.usage(QStringLiteral("没有给出文字，%1.TXT 中也没有保存的文字").arg(ModeTextFileName(mode)));
        return std::nullopt;
    }
    // More than one positional is a usage error, so a text containing spaces must be quoted as one
    // argument.
    if (rest.size() != 1) {
        ctx.usage(usage);
        return std::nullopt;
    }
    // textArgument prints its own usage error on bad input and returns nullopt, which is passed
    // straight through.
    auto text = cli::textArgument(ctx, rest.first());
    // The machine draws the text from its own GBK fonts: a character outside
    // code page 936 would arrive as '?'.
    if (text) {
        if (const auto outside = cli::characterOutsideGbk(*text)) {
            // The code point is printed in upper-case hex, padded to at least four digits: 0xE9
            // prints as 00E9 and 0x1F600 as 1F600.
            const QString code = QString::number(outside->toUcs4().value(0), 16).toUpper().rightJustified(4, '0');
            ctx.usage(
                QStringLiteral("字符“%1”（U+%2）不在 GBK 字库中，字幕机无法显示；请换用其他字符").arg(*outside, code));
            return std::nullopt;
        }
    }
    return text;
}

// The port list on "关闭" refuses a caption send, as the window's send buttons do.
bool refusedForClosedPort(cli::Context& ctx)
{
    // CheckPortChosen judges only the portClosed flag; its refusal is shown as a critical message
    // and the caller returns kFailed.
    if (auto refusal = CheckPortChosen(ctx.portClosed)) {
        ctx.op.message(refusal->text, refusal->title, Operator::Icon::Critical);
        return true;
    }
    return false;
}

// --auto-close as the box would take it; nullopt after the box's message.
std::optional<int> autoCloseSeconds(cli::Context& ctx, const QString& text)
{
    // A rejected value shows the check's own message, title and icon; an accepted text that
    // BoxNumber cannot read becomes 0.
    const FieldCheck verdict = CheckAutoCloseTime(text);
    if (!verdict.accepted) {
        ctx.op.message(verdict.message, verdict.title, verdict.icon);
        return std::nullopt;
    }
    return BoxNumber(text).value_or(0);
}

int sendCaption(cli::Context& ctx, CaptionSend& in, const QString& positionBox)
{
    // The precheck sees the position box text: static sends pass their --position as a number
    // string, scroll sends pass an empty string.
    if (auto refusal = PrecheckCaptionSend(in.mode, in.kind, in.powerOnTick, in.text, positionBox)) {
        ctx.op.message(refusal->text, refusal->title, Operator::Icon::Critical);
        return cli::kFailed;
    }
    const bool scrolling = IsScrollMode(in.mode);
    // The sending notice appears only for scroll modes and before the target is resolved, so it is
    // hidden again when no target comes back.
    if (scrolling)
        ctx.op.busyNotice(QString::fromUtf8(kSendingNotice));
    auto target = cli::resolveTarget(ctx);
    if (!target) {
        ctx.op.hideNotice();
        return cli::kFailed;
    }
    in.target = *target;
    return SendCaption(ctx.link, ctx.op, in).sent ? cli::kDone : cli::kFailed;
}

// The rest of a text send, scrolling or static: --auto-close, the text, then
// the checks of the send panel in its order and the send.
int sendText(cli::Context& ctx, cli::Args& args, CaptionSend& in, const QString& usage, const QString& positionBox)
{
    // An absent --auto-close is checked as "0", meaning no automatic close.
    const QString autoCloseText = args.value("--auto-close").value_or(QStringLiteral("0"));
    const auto text = takeText(ctx, args, static_cast<int>(in.mode), usage);
    if (!text)
        return cli::kUsage;
    // The port is checked only after the text, so usage errors are reported first and give kUsage
    // rather than kFailed.
    if (refusedForClosedPort(ctx))
        return cli::kFailed;
    const auto autoClose = autoCloseSeconds(ctx, autoCloseText);
    if (!autoClose)
        return cli::kFailed;
    in.text = *text;
    in.autoClose = *autoClose;
    return sendCaption(ctx, in, positionBox);
}

int runScroll(cli::Context& ctx, cli::Args& args)
{
    CaptionSend in;
    // Without --small the large mode is used; --append switches from a refresh send to an append
    // send.
    in.mode = args.flag("--small") ? SendMode::ScrollSmall : SendMode::ScrollLarge;
    in.kind = args.flag("--append") ? SendKind::Append : SendKind::Refresh;
    in.powerOnTick = args.flag("--power-on");
    return sendText(ctx, args, in, ctx.commandUsage(), QString());
}

int runStatic(cli::Context& ctx, cli::Args& args)
{
    CaptionSend in;
    in.mode = args.flag("--small") ? SendMode::StaticSmall : SendMode::StaticLarge;
    in.powerOnTick = args.flag("--power-on");
    // A value outside its range sets the Args error and leaves the default look. That error is
    // then reported by takeText's args.ok() check, e.g. --spacing 20 gives kUsage.
    in.look.spacing = args.intValue("--spacing", 0, 16).value_or(in.look.spacing);
    in.look.offset = args.intValue("--offset", 0, 72).value_or(in.look.offset);
    in.look.position = args.intValue("--position", 0, 590).value_or(in.look.position);
    in.look.brightness = args.intValue("--brightness", 0, 9).value_or(in.look.brightness);
    in.look.background = args.intValue("--background", 0, 16).value_or(in.look.background);
    // The chosen position, default or given, is passed as the position box text for the precheck.
    return sendText(ctx, args, in, ctx.commandUsage(), QString::number(in.look.position));
}

int runParams(cli::Context& ctx, cli::Args& args)
{
    ScrollParameters boxes; // the boxes' own defaults: position 555, pause 30
    // Saved parameters from the folder are used when they load; otherwise the default lists are
    // built from the boxes' defaults.
    ScrollParameters p = LoadScrollParameters(ctx.folder, boxes).value_or(DefaultScrollLists(boxes));
    // Every option overrides only its own field, so unspecified parameters keep their saved or
    // default value.
    p.count = args.intValue("--count", 0, 24).value_or(p.count);
    p.position = args.intValue("--position", 0, 590).value_or(p.position);
    p.brightness = args.intValue("--brightness", 0, 5).value_or(p.brightness);
    p.background = args.intValue("--bar", 0, 16).value_or(p.background);
    p.above = args.intValue("--above", 0, 45).value_or(p.above);
    p.below = args.intValue("--below", 0, 45).value_or(p.below);
    p.speed = args.intValue("--speed", 0, 15).value_or(p.speed);
    p.offset = args.intValue("--offset", 0, 63).value_or(p.offset);
    p.video = args.intValue("--video", 0, 7).value_or(p.video);
    p.fallback = args.intValue("--fallback", 0, 18).value_or(p.fallback);
    p.pause = args.intValue("--pause", 0, 60000).value_or(p.pause);
    p.save = !args.flag("--no-save");
    // ok() is checked only after all the reads, so a range error in any option above is caught
    // here.
    if (!args.ok())
        return ctx.usage(args.error());
    if (!args.positional().isEmpty())
        return ctx.usage("usage: captionctl params [--count 0-24] [--position 0-590] ... (captionctl --help)");
    auto target = cli::resolveTarget(ctx);
    if (!target)
        return cli::kFailed;
    return SendScrollParameters(ctx.link, ctx.op, ctx.folder, p, *target) ? cli::kDone : cli::kFailed;
}

int runVideo(cli::Context& ctx, cli::Args& args)
{
    const QStringList rest = args.positional();
    bool ok = false;
    // source is -1 unless there is exactly one positional. A non-number such as "x" leaves ok
    // false, and "8" parses but fails the 0..7 check; both are usage errors.
    const int source = rest.size() == 1 ? rest.first().toInt(&ok) : -1;
    if (!args.ok() || !ok || source < 0 || source > 7)
        return ctx.usage(ctx.commandUsage());
    // Checked before the target is resolved, and written straight to stderr instead of through the
    // operator.
    if (ctx.portClosed) {
        // The window's list does nothing while the port list shows "关闭"; a script hears why.
        ctx.err << "video: no port chosen (COM.TXT holds 0, \"关闭\"); nothing sent. Choose a port or give --port."
                << Qt::endl;
        return cli::kFailed;
    }
    auto target = cli::resolveTarget(ctx);
    if (!target)
        return cli::kFailed;
    return SelectVideoSource(ctx.link, ctx.op, *target, source) ? cli::kDone : cli::kFailed;
}

int runPowerOnScroll(cli::Context& ctx, cli::Args& args)
{
    PowerOnScrollSave in;
    // fontSize is 1 for --small, else 0.
    in.fontSize = args.flag("--small") ? 1 : 0;
    // Mode -1 disables the saved-text fallback, so TEXT is required.
    const auto text = takeText(ctx, args, -1, ctx.commandUsage());
    if (!text)
        return cli::kUsage;
    in.text = *text;
    // This precheck returns only the refusal text, so the fixed error title and a critical icon
    // are added here.
    if (auto refusal = PrecheckPowerOnScroll(in.text)) {
        ctx.op.message(*refusal, kErrorTitle, Operator::Icon::Critical);
        return cli::kFailed;
    }
    auto target = cli::resolveTarget(ctx);
    if (!target)
        return cli::kFailed;
    in.target = *target;
    // The folder is passed along with the link, so the text can be saved as well as sent; success
    // means the send went out.
    return SavePowerOnScroll(ctx.link, ctx.op, ctx.folder, in).sent ? cli::kDone : cli::kFailed;
}

// TEXT is shown in brackets because the saved text of the mode stands in when it is absent.
const cli::Registrar scroll({
    .name = "scroll",
    .arguments = "[TEXT]",
    .options = {{"--small", {}, "小字幕"},
                {"--append", {}, "追加发送（默认刷新发送）"},
                {"--power-on", {}, "同时保存为开机字幕"},
                {"--auto-close", "SECONDS", "若干秒后自动关闭"}},
    .what = "发送滚动字幕；不给文字时发送该模式保存的文字。文字为 - 时从标准输入读取。",
    .examples = "captionctl scroll \"欢迎光临\"\necho 欢迎光临 | captionctl scroll -",
    .manSummary = "Scrolling caption; without TEXT the mode's saved text.",
    .run = runScroll,
});
const cli::Registrar staticText({
    .name = "static",
    .arguments = "[TEXT]",
    .options = {{"--small", {}, "小字幕"},
                {"--spacing", "0-16", "字间距"},
                {"--offset", "0-72", "水平偏移"},
                {"--position", "0-590", "垂直位置"},
                {"--brightness", "0-9", "亮度"},
                {"--background", "0-16", "背景"},
                {"--power-on", {}, "同时保存为开机字幕"},
                {"--auto-close", "SECONDS", "若干秒后自动关闭"}},
    .what = "发送静止字幕；不给文字时发送该模式保存的文字。",
    .examples = "captionctl static \"今日新闻\" --position 500",
    .manSummary = "Static caption; without TEXT the mode's saved text or its placeholder.",
    .run = runStatic,
});
// --pause is described by SECONDS in the synopsis, but runParams accepts 0..60000 for it.
const cli::Registrar params({
    .name = "params",
    .options = {{"--count", "0-24", "滚动次数"},
                {"--position", "0-590", "垂直位置"},
                {"--brightness", "0-5", "亮度"},
                {"--bar", "0-16", "底条效果"},
                {"--above", "0-45", "底条上沿"},
                {"--below", "0-45", "底条下沿"},
                {"--speed", "0-15", "速度"},
                {"--offset", "0-63", "水平偏移"},
                {"--video", "0-7", "视频源"},
                {"--fallback", "0-18", "无视频时的底色"},
                {"--pause", "SECONDS", "间歇秒数（0-60000）"},
                {"--no-save", {}, "只发送，不保存"}},
    .what = "修改滚动字幕参数；没给出的参数取保存的值。",
    .examples = "captionctl params --count 3 --speed 5",
    .manSummary = "Scroll parameters.",
    .run = runParams,
});
// The synopsis shows 0-7 as the argument; runVideo enforces the same range.
const cli::Registrar video({
    .name = "video",
    .arguments = "0-7",
    .what = "选择视频源（0-7）。",
    .examples = "captionctl video 2",
    .manSummary = "Video source.",
    .run = runVideo,
});
// TEXT is not bracketed, because power-on-scroll has no saved-text fallback.
const cli::Registrar powerOnScroll({
    .name = "power-on-scroll",
    .arguments = "TEXT",
    .options = {{"--small", {}, "小字幕"}},
    .what = "保存开机滚动字幕。",
    .examples = "captionctl power-on-scroll \"欢迎\"",
    .manSummary = "Power-on scroll text.",
    .run = runPowerOnScroll,
});

} // namespace
