// The commands that draw text into pictures: the picture editors' and the
// plan's (a plan may hold pictures). They are listed here, apart from their
// code, so that the captionctl that starts without the GUI module can show
// them in its help and hand them over to the one that has it.
#include <QByteArray>
#include <QSet>

#include "cli/cli.h"
#include "cli/drawing.h"

namespace {

// The static picture's place and look, as picture and picture-display take them.
QList<cli::Option> placeOptions(const QString& range)
{
    // Any text but "ranged" gives every valued option the bare placeholder "N"; picture and
    // picture-display pass "ranged" and show the numeric ranges, while picture-text passes
    // "plain".
    const bool ranged = range == QLatin1String("ranged");
    return {{"--power-on", {}, "开机图片"},
            {"--logo", {}, "台标（需要 --yes）", true},
            {"--offset", ranged ? "0-255" : "N", "水平偏移"},
            {"--position", ranged ? "0-590" : "N", "垂直位置"},
            {"--brightness", ranged ? "0-9" : "N", "亮度"},
            {"--background", ranged ? "0-16" : "N", "背景"}};
}

// These two options are shared by several commands below, so each command's help shows the same
// wording for them.
const cli::Option kDryRun{"--dry-run", {}, "只检查，不发送"};
const cli::Option kPreview{"--preview", "OUT.png", "保存预览"};

// Each Registrar is a constant at namespace scope, so it is built before main runs; its run member
// points at a drawing:: function, which keeps the command's code apart from this listing.
const cli::Registrar picture({
    .name = "picture",
    .arguments = "FILE",
    .options = placeOptions("ranged") +
               QList<cli::Option>{
                   {"--grey", "-650..650", "灰度阈值"}, {"--time", "SECONDS", "显示时间"}, kDryRun, kPreview},
    .what = "从图片文件发送静止图片或台标（- 从标准输入读取）。",
    .examples = "captionctl picture logo.bmp --logo --yes",
    .manSummary = "Static picture or logo from a picture file (\\- reads standard input).",
    .run = drawing::RunPicture,
});
// The drawing options come first and the place options after them, so help shows font, size and
// shift before place and look.
const cli::Registrar pictureText({
    .name = "picture-text",
    .arguments = "TEXT",
    .options = QList<cli::Option>{{"--font", "NAME", "字体"},
                                  {"--dots", "N", "点阵高度"},
                                  {"--spacing", "0-16", "字间距"},
                                  {"--shift", "-60..60", "上下移动，每步 2 点，负数向上"},
                                  {"--heighten", "0-60", "加高"},
                                  {"--no-bold", {}, "不加粗"},
                                  {"--vertical", {}, "竖排"}} +
               placeOptions("plain") + QList<cli::Option>{{"--time", "SECONDS", "显示时间"}, kDryRun, kPreview},
    .what = "把文字画成静止图片或台标发送。",
    .examples = "captionctl picture-text \"新闻频道\" --dry-run --preview a.png",
    .manSummary = "Static picture or logo drawn from text (\\-\\-shift in steps of 2 dots, minus = up).",
    .run = drawing::RunPictureText,
});
// No arguments are given, so the command takes only options: the place and look options, plus
// --dry-run.
const cli::Registrar pictureDisplay({
    .name = "picture-display",
    .options = placeOptions("ranged") + QList<cli::Option>{kDryRun},
    .what = "移动静止图片或修改它的显示参数。",
    .examples = "captionctl picture-display --position 400",
    .manSummary = "Move or restyle the static picture.",
    .run = drawing::RunPictureDisplay,
});

// A scrolling picture message's size, slot and whether it is shown at once.
const QList<cli::Option> kMessageOptions{
    {"--small", {}, "小字幕"}, {"--slot", "1-30", "存放的位置"}, {"--no-show", {}, "只保存，不显示"}};

// The size, slot and show options come first, as in message-picture; the font, zoom, shift and
// bold options apply only when text is drawn.
const cli::Registrar message({
    .name = "message",
    .arguments = "TEXT",
    .options = kMessageOptions + QList<cli::Option>{{"--font", "NAME", "字体"},
                                                    {"--zoom", "-20..20", "缩放"},
                                                    {"--shift", "-20..20", "上下移动"},
                                                    {"--bold", {}, "加粗"},
                                                    kDryRun,
                                                    kPreview},
    .what = "把文字画成滚动图片信息发送。",
    .examples = "captionctl message \"通知\" --slot 2",
    .manSummary = "Scrolling picture message from text.",
    .run = drawing::RunMessage,
});
const cli::Registrar messagePicture({
    .name = "message-picture",
    .arguments = "FILE",
    .options = kMessageOptions + QList<cli::Option>{kDryRun, kPreview},
    .what = "从图片文件发送滚动图片信息。",
    .examples = "captionctl message-picture info.bmp",
    .manSummary = "Scrolling picture message from a picture file.",
    .run = drawing::RunMessagePicture,
});

// Which options belong to check and which to run is said only in their help text; nothing in this
// entry enforces it.
const cli::Registrar plan({
    .name = "plan",
    .subcommands = {"check", "run"},
    .arguments = "FILE",
    .options = {{"--from", "DATE[THH:MM]", "check：从这一时刻起列出发送（默认现在）"},
                {"--hours", "N", "check：列出多少小时内的发送（默认 24）"},
                {"--json", {}, "check：以 JSON 打印（拒绝时退出码 1）"},
                {"--cue-stdin", {}, "run：从标准输入每读到一行，就是给下一个等待 GO 的项的 GO"}},
    .what = "check：检查计划（文件、文字、速率、重叠）并列出今后 24 小时内的发送，不发送；"
            "run：按计划发送，直到收到 SIGTERM。",
    .examples = "captionctl plan check news.json\ncaptionctl plan run news.json",
    .manSummary = "check: the plan's problems, warnings and sends of the next 24 hours, nothing sent "
                  "(\\-\\-json for scripts; status 1: refused); run: sends them until SIGTERM (history and stderr); "
                  "\\-\\-cue\\-stdin: each line read is GO for the next cued item.",
    .run = drawing::RunPlan,
});

} // namespace

// The first word that is not an option, and not the value of a global option, decides the result.
// For example, if a global option G takes a value, "G 3 plan check x" skips G and 3 and stops at
// plan, giving true; "ports" gives false.
bool drawing::NeedsFonts(int argc, char** argv)
{
    // Built once, on the first call. It holds the names of the global options whose value
    // placeholder is not empty, which are the options that take a separate value word.
    static const QSet<QByteArray> withValue = [] {
        QSet<QByteArray> names;
        for (const cli::GlobalOption& g : cli::globalOptions()) {
            if (!g.option.value.isEmpty())
                names.insert(g.option.name.toUtf8());
        }
        return names;
    }();
    // This set must match the names registered above; a drawing command missing from it gets
    // false.
    static const QSet<QByteArray> drawingCommands{"picture", "picture-text",    "picture-display",
                                                  "message", "message-picture", "plan"};
    // The loop starts at 1 because argv[0] is the program itself.
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        // After "--" no word is read as a command, so the answer is false.
        if (a == "--")
            return false;
        // The value word is skipped along with its option; if the option is the last word, the
        // loop ends and the answer is false.
        if (withValue.contains(a)) {
            ++i;
            continue;
        }
        // Any other word that starts with a dash is skipped, whether it is an option without a
        // value or a "--name=value" form that is not in the set.
        if (a.startsWith('-'))
            continue;
        // Only the first command word counts; the words after it are never looked at.
        return drawingCommands.contains(a);
    }
    // The line held only options and their values, so there is no command to check.
    return false;
}
