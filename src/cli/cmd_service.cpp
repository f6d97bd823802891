// Subcommands of the service functions: font library download, single
// glyphs, diagnostic and caption-data reads, the video test and the product model.
#include <atomic>
#include <csignal>
#include <cstdio>

#ifdef _WIN32
#include <io.h>
// On Windows these map to the C runtime's names, so ProgressOperator's terminal check is written
// once for both platforms.
#define isatty _isatty
#define STDERR_FILENO 2
#else
#include <unistd.h>
#endif

#include <QJsonDocument>
#include <QJsonObject>

#include "cli/cli.h"
#include "link/addressing.h"
#include "maintenance/fontlibrary.h"
#include "operator/relayoperator.h"
#include "maintenance/service.h"

namespace {

// Points at the running download's cancel flag and is null otherwise; the signal handler touches
// nothing else.
std::atomic<bool>* g_cancel = nullptr;

// A Ctrl+C that comes while no download is running leaves every flag alone.
extern "C" void onInterrupt(int)
{
    if (g_cancel)
        g_cancel->store(true);
}

// Ctrl+C cancels the download instead of ending the program half-way through a block.
class InterruptCancels {
public:
    // g_cancel is set before the handler is installed, so a Ctrl+C that arrives right after
    // installation already finds the flag.
    explicit InterruptCancels(const CancelFlag& flag)
        : m_flag(flag)
    {
        g_cancel = m_flag.get();
        m_previous = std::signal(SIGINT, onInterrupt);
    }
    // Restoring the old handler first means onInterrupt can no longer run by the time g_cancel is
    // cleared.
    ~InterruptCancels()
    {
        std::signal(SIGINT, m_previous);
        g_cancel = nullptr;
    }
    // A copy would restore the handler and clear g_cancel a second time when it is destroyed.
    InterruptCancels(const InterruptCancels&) = delete;
    InterruptCancels& operator=(const InterruptCancels&) = delete;

private:
    CancelFlag m_flag;
    void (*m_previous)(int) = SIG_DFL;
};

// The command line's operator with a progress bar on stderr: one line redrawn
// on a terminal; into a pipe or a file, one line as the download starts and
// one as its last block is taken, not one per block; none with -q.
class ProgressOperator : public RelayOperator {
public:
    // Whether stderr is a terminal is decided once, here, and chooses between redrawing one line
    // and printing whole lines.
    explicit ProgressOperator(Operator& inner, bool quiet)
        : RelayOperator(inner)
        , m_terminal(::isatty(STDERR_FILENO) == 1)
        , m_quiet(quiet)
    {
    }
    // An open bar line is closed, so whatever prints next starts on a new line.
    ~ProgressOperator() override { endLine(); }

    // Every output that prints text calls endLine first, so the text does not land at the end of a
    // half-drawn bar.
    void message(const QString& text, const QString& title, Icon icon) override
    {
        endLine();
        inner().message(text, title, icon);
    }
    bool confirm(const QString& text, const QString& title, Icon icon, bool defaultYes) override
    {
        endLine();
        return inner().confirm(text, title, icon, defaultYes);
    }
    void busyNotice(const QString& text) override
    {
        endLine();
        inner().busyNotice(text);
    }
    void hideNotice() override { inner().hideNotice(); }
    void timedNotice(const QString& text, int ms) override
    {
        endLine();
        inner().timedNotice(text, ms);
    }
    void beep() override { inner().beep(); }
    void report(const QString& title, const QString& text) override
    {
        endLine();
        inner().report(title, text);
    }
    void saveFailed(const QString& fileName) override
    {
        endLine();
        inner().saveFailed(fileName);
    }
    void progress(int done, int total, const QString&) override
    {
        if (m_quiet)
            return;
        // The edges are the first step (done is 0) and the last one (done reaches total).
        const bool stepEdge = done == 0 || done >= total;
        // Into a pipe or file only the edges print, and never the same count twice. With a total
        // of 10, only "0/10" and "10/10" appear.
        if (!m_terminal && (!stepEdge || done == m_lastPrinted))
            return;
        m_lastPrinted = done;
        constexpr int kWidth = 40;
        // A total of 0 gives an empty bar instead of a division by zero. For done 5 of 20, filled
        // is 5*40/20 = 10, so the bar is 10 '#' and 30 '.'.
        const int filled = total > 0 ? done * kWidth / total : 0;
        const QByteArray bar = QByteArray(filled, '#') + QByteArray(kWidth - filled, '.');
        const QByteArray line = "[" + bar + "] " + QByteArray::number(done) + "/" + QByteArray::number(total);
        if (m_terminal) {
            // "\r" returns to the line's start so the next call draws over the bar; m_open records
            // that a newline is still owed.
            std::fprintf(stderr, "\r%s", line.constData());
            m_open = true;
        } else {
            std::fprintf(stderr, "%s\n", line.constData());
        }
        std::fflush(stderr);
    }

private:
    void endLine()
    {
        if (m_open) {
            std::fputc('\n', stderr);
            m_open = false;
        }
    }
    bool m_terminal;
    bool m_quiet;
    bool m_open = false;
    // It starts at -1 so that the first "0" is printed.
    int m_lastPrinted = -1;
};

int runFontDownload(cli::Context& ctx, cli::Args& args)
{
    const bool startOnly = args.flag("--start-only");
    const bool blocksOnly = args.flag("--blocks-only");
    const bool check = args.flag("--check");
    const QStringList rest = args.positional();
    // The two step options exclude each other, and exactly one FILE is needed.
    if (!args.ok() || rest.size() != 1 || (startOnly && blocksOnly))
        return ctx.usage(ctx.commandUsage());

    const FontImage image = ReadFontImage(rest.first());
    // --check only reports on the file and never uses the link; the exit status says whether the
    // file could be used.
    if (check) {
        ctx.out << "file: " << cli::visible(image.path) << "\n"
                << "size: " << image.fileSize << "\n"
                << "blocks: " << (image.usable() ? fontlib::kBlockCount : 0) << "\n"
                << "sha256: " << (image.usable() ? FontImageDigest(image) : QStringLiteral("-")) << "\n"
                << "refused: " << (image.usable() ? QStringLiteral("no") : cli::visible(image.refusal)) << Qt::endl;
        if (!image.note.isEmpty())
            ctx.out << "note: " << cli::visible(image.note) << Qt::endl;
        return image.usable() ? cli::kDone : cli::kFailed;
    }
    if (!image.usable()) {
        ctx.op.message(image.refusal, QStringLiteral("错误"), Operator::Icon::Critical);
        return cli::kFailed;
    }
    if (!image.note.isEmpty())
        ctx.op.message(image.note, QString(), Operator::Icon::Information);
    // The question defaults to no, and a refusal ends the command as failed before anything is
    // sent.
    if (!ctx.op.confirm(FontDownloadQuestion(image), FontDownloadQuestionTitle(), Operator::Icon::Warning, false))
        return cli::kFailed;

    // The cancel flag made here is the same one InterruptCancels points the handler at, so Ctrl+C
    // reaches the running download.
    const FontDownloadInput in{image.bytes, MakeCancelFlag()};
    FontDownloadResult result;
    {
        InterruptCancels interrupt(in.cancel);
        ProgressOperator op(ctx.op, ctx.op.quiet());
        if (startOnly)
            result = StartFontDownload(ctx.link, op, in);
        else if (blocksOnly)
            result = DownloadFontBlocks(ctx.link, op, in);
        else
            result = DownloadFontLibrary(ctx.link, op, in);
    }
    using Outcome = FontDownloadResult::Outcome;
    // Both Done and Ready count as success; any other outcome fails.
    return result.outcome == Outcome::Done || result.outcome == Outcome::Ready ? cli::kDone : cli::kFailed;
}

int runGlyph(cli::Context& ctx, cli::Args& args)
{
    GlyphInput in;
    in.character = args.value("--char").value_or(DefaultGlyphCharacter());
    const QStringList rest = args.positional();
    const QString usage = ctx.commandUsage();
    if (!args.ok() || rest.size() != 1)
        return ctx.usage(usage);
    // Only modify and restore are accepted; each picks where the glyph's pattern is taken from.
    if (rest.first() == "modify")
        in.source = GlyphSource::Listing;
    else if (rest.first() == "restore")
        in.source = GlyphSource::Backup;
    else
        return ctx.usage(usage);
    return ReplaceGlyph(ctx.link, ctx.op, ctx.folder, in) ? cli::kDone : cli::kFailed;
}

// A reply read: ReplyText to stdout; "Err" is printed too and fails. With
// --json: {"command", "address"?, "selector"?, "reply", "ok"}; a read that
// could not start prints nothing (the message said why).
int printReply(cli::Context& ctx, const std::optional<QString>& reply, bool json, QJsonObject fields = {})
{
    // An empty optional means the read never started, and the message already said why.
    if (!reply)
        return cli::kFailed;
    // With --json an "Err" reply is stored as an empty string with ok false; in plain output the
    // "Err" text itself is printed.
    const bool ok = *reply != QStringLiteral("Err");
    if (json) {
        fields.insert("reply", ok ? *reply : QString());
        fields.insert("ok", ok);
        ctx.out << QJsonDocument(fields).toJson(QJsonDocument::Indented);
        ctx.out.flush();
    } else {
        ctx.out << *reply << Qt::endl;
    }
    return ok ? cli::kDone : cli::kFailed;
}

int runDiag(cli::Context& ctx, cli::Args& args)
{
    const bool json = args.flag("--json");
    const QStringList rest = args.positional();
    bool ok = false;
    // A word that is not a number leaves ok false; the range check then rejects anything outside
    // 0..kDiagnosticSelectors-1.
    const int selector = rest.size() == 1 ? rest.first().toInt(&ok) : -1;
    if (!args.ok() || !ok || selector < 0 || selector >= kDiagnosticSelectors)
        return ctx.usage(ctx.commandUsage());
    return printReply(ctx, ReadDiagnostic(ctx.link, ctx.op, selector), json,
                      {{"command", "diag"}, {"selector", selector}});
}

int runCaptionData(cli::Context& ctx, cli::Args& args)
{
    const bool json = args.flag("--json");
    const QString usage = "usage: captionctl [--to ADDRESS] caption-data [--json]";
    if (!args.ok() || !args.positional().isEmpty())
        return ctx.usage(usage);
    // "all" is the address every machine takes.
    const auto address = cli::readBackAddressText(ctx, usage);
    // The address reader has already reported the problem, so only the usage status is returned.
    if (!address)
        return cli::kUsage;
    return printReply(ctx, ReadCaptionData(ctx.link, ctx.op, *address), json,
                      {{"command", "caption-data"}, {"address", address->toInt()}});
}

int runVideoTest(cli::Context& ctx, cli::Args& args)
{
    const QStringList rest = args.positional();
    bool ok = false;
    const int entry = rest.size() == 1 ? rest.first().toInt(&ok) : -1;
    // The valid range follows the length of VideoTestEntries rather than a fixed count.
    if (!args.ok() || !ok || entry < 0 || entry >= VideoTestEntries().size())
        return ctx.usage(ctx.commandUsage());
    return SendVideoTest(ctx.link, ctx.op, entry) ? cli::kDone : cli::kFailed;
}

int runModel(cli::Context& ctx, cli::Args& args)
{
    const QStringList rest = args.positional();
    if (!args.ok() || rest.size() > 1)
        return ctx.usage(ctx.commandUsage());
    // With no argument the saved model is printed, or "none" when nothing was saved.
    if (rest.isEmpty()) {
        const auto model = SavedProductModel(ctx.folder);
        ctx.out << (model ? QString::number(*model) : QStringLiteral("none")) << Qt::endl;
        return cli::kDone;
    }
    bool ok = false;
    const int model = rest.first().toInt(&ok);
    // Only 0, 1 and 2 are accepted, matching the range shown in the help.
    if (!ok || model < 0 || model > 2)
        return ctx.usage(ctx.commandUsage());
    if (!SaveProductModel(ctx.folder, model)) {
        ctx.op.saveFailed(QString::fromLatin1(kProductModelFile));
        return cli::kFailed;
    }
    return cli::kDone;
}

const cli::Registrar fontDownload({
    .name = "font-download",
    .arguments = "FILE",
    .options = {{"--start-only", {}, "只做第一步"},
                {"--blocks-only", {}, "只做第二步", true},
                {"--check", {}, "只检查字库文件"}},
    .what = "给全部设备下载字库（需要 --yes）；Ctrl+C 在两块之间取消。",
    .examples = "captionctl --yes font-download HZK.bin",
    .manSummary = "Font library download to every machine (Ctrl+C cancels between blocks).",
    .run = runFontDownload,
});
const cli::Registrar glyph({
    .name = "glyph",
    .subcommands = {"modify", "restore"},
    .options = {{"--char", "C", "要修改或恢复的字"}},
    .what = "用 gai.txt 的字模修改一个字（modify），或用 backup_char.txt 恢复（restore）。",
    .examples = "captionctl --yes glyph modify --char 中",
    .manSummary = "One glyph from gai.txt or backup_char.txt.",
    .run = runGlyph,
});
const cli::Registrar diag({
    .name = "diag",
    .arguments = "0-4",
    .options = {{"--json", {}, "以 JSON 打印"}},
    .what = "读取诊断信息（0-4）。",
    .examples = "captionctl --to 3 diag 0 --json",
    .manSummary = "Diagnostic read\\-out.",
    .run = runDiag,
});
const cli::Registrar captionData({
    .name = "caption-data",
    .options = {{"--json", {}, "以 JSON 打印"}},
    .what = "读取 --to 指定设备的字幕数据。",
    .examples = "captionctl --to 3 caption-data",
    .manSummary = "Caption data of the machine at \\-\\-to.",
    .run = runCaptionData,
});
const cli::Registrar videoTest({
    .name = "video-test",
    .arguments = "0-10",
    .what = "发送视频测试项（0-10）。",
    .examples = "captionctl video-test 0",
    .manSummary = "Video test entry (外屏 ... 描边).",
    .run = runVideoTest,
});
const cli::Registrar model({
    .name = "model",
    .arguments = "[0-2]",
    .what = "设置产品型号（0-2）；不给数字时打印保存的型号。",
    .examples = "captionctl model 1",
    .manSummary = "Product model; without a number the saved one.",
    .run = runModel,
});

} // namespace
