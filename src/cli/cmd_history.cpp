// captionctl history: the sends kept in the settings folder, and the hook
// that keeps captionctl's own.
#include <QDateTime>
#include <QJsonDocument>

#include "cli/cli.h"
#include "cli/sendrecord.h"
#include "history/history.h"
#include "history/historywords.h"
#include "history/sendrecorder.h"
#include "plan/planops.h"

namespace cli {

// Opens the history in the folder derived from the save directory, builds the base record that
// every send from this command starts from, and then hooks the link's write tap and the operator
// so that frames written while this object lives reach the recorder.
CommandSends::CommandSends(Context& ctx, const QString& command)
    : m_ctx(ctx)
    , m_command(command)
    , m_history(std::make_unique<History>(History::folderFor(ctx.folder.saveDir())))
{
    // The base record sets the source to "captionctl" and the item to the subcommand name. The
    // line field comes from the link's port text.
    HistoryRecord base;
    base.source = QStringLiteral("captionctl");
    base.item = command;
    base.line = ctx.link.portText();
    // The target text is "all" or "book", or the address in decimal; for example, --to 5 gives
    // "5".
    switch (ctx.to.kind) {
    case TargetOption::Kind::All: base.target = QStringLiteral("all"); break;
    case TargetOption::Kind::Book: base.target = QStringLiteral("book"); break;
    case TargetOption::Kind::Address: base.target = QString::number(ctx.to.address); break;
    }
    m_recorder = std::make_unique<SendRecorder>(m_history.get(), base);
    // A command that sends can fail before its first byte (a refused text, a
    // missing port); that is kept too. Reading commands that wrote nothing are not sends.
    static const QStringList sending =
        PlanOperations() +
        QStringList{"params", "power-on-scroll", "restart", "power-on-items", "raw", "picture-display"};
    // The match is exact on the subcommand name, so only the plan operations and the six names
    // listed above get this flag set; every other command leaves it false.
    m_recorder->setKeepsFailuresWithoutBytes(sending.contains(command));
    // The lambda holds a raw pointer to the recorder. The destructor clears this tap before the
    // unique_ptr members are destroyed, so the tap cannot call into a recorder that has been
    // freed.
    ctx.link.setWriteTap([recorder = m_recorder.get()](const QByteArray& frame) { recorder->wrote(frame); });
    ctx.op.setSendRecorder(m_recorder.get());
}

// The destructor body runs before the members are destroyed. Clearing both hooks here means no
// write after this point reaches m_recorder.
CommandSends::~CommandSends()
{
    m_ctx.link.setWriteTap({});
    m_ctx.op.setSendRecorder(nullptr);
}

// Closes the command's records using its exit status. Each record the recorder reports as lost is
// printed to the error stream with control characters made visible, and the result is true only
// when nothing was lost.
bool CommandSends::finish(int status)
{
    // A usage error is no send: nothing was tried.
    if (status != kDone && status != kFailed)
        m_recorder->setKeepsFailuresWithoutBytes(false);
    // Any status other than kDone counts as failed here, including a usage status. The zero-byte
    // flag was already cleared for usage statuses above.
    m_recorder->finish(status != kDone);
    for (const QString& lost : m_recorder->lostRecords())
        m_ctx.err << visible(lost) << Qt::endl;
    // lostRecords is read a second time after printing, so the result matches what was printed.
    return m_recorder->lostRecords().isEmpty();
}

} // namespace cli

namespace {

// 2026-12-17, 2026-12-17T09:00 or 2026-12-17 09:00:00, local time.
std::optional<qint64> parseSince(const QString& text)
{
    // Replacing the space with 'T' lets "date time" parse as an ISO date-time. The bare-date check
    // runs first and maps a date to local midnight, so --since with a date alone covers that whole
    // day onward.
    QString t = text;
    t.replace(u' ', u'T');
    if (const QDate d = QDate::fromString(t, Qt::ISODate); d.isValid())
        return QDateTime(d, QTime(0, 0)).toMSecsSinceEpoch();
    // An ISO date-time with no offset is read by Qt as local time, which matches the local-time
    // rule above.
    if (const QDateTime dt = QDateTime::fromString(t, Qt::ISODate); dt.isValid())
        return dt.toMSecsSinceEpoch();
    // Any other text is refused, and the caller turns this into a usage error.
    return std::nullopt;
}

// Reads the history from the given instant onward and prints it in one of three forms: CSV lines,
// one JSON line per record, or one readable line per record.
int runHistory(cli::Context& ctx, cli::Args& args)
{
    const auto since = args.value("--since");
    const bool json = args.flag("--json");
    const bool csv = args.flag("--csv");
    // Rejects argument errors, any positional argument, and --json together with --csv. The fixed
    // usage line is shown unless the parser has its own error text.
    if (!args.ok() || !args.positional().isEmpty() || (json && csv))
        return ctx.usage(args.ok() ? QStringLiteral("用法：captionctl history [--since 日期[T时:分]] [--json|--csv]")
                                   : args.error());
    // from starts at 0, so read is given 0 when --since is absent. With --since, the assignment
    // inside the condition makes from empty on bad text, and the usage return happens before *from
    // is read.
    std::optional<qint64> from = 0;
    if (since && !(from = parseSince(*since)))
        return ctx.usage(QStringLiteral("--since 的值应为日期或日期和时间，例如 2026-12-17 或 2026-12-17T09:00"));
    const QList<HistoryRecord> records = History(History::folderFor(ctx.folder.saveDir())).read(*from);
    if (csv) {
        // CSV lines are written exactly as HistoryCsvLines returns them; they are not passed
        // through cli::visible the way the text form is.
        for (const QString& line : HistoryCsvLines(records))
            ctx.out << line << '\n';
        ctx.out.flush();
        return cli::kDone;
    }
    for (const HistoryRecord& r : records) {
        if (json) {
            // No newline is added after a JSON line, unlike the text form below.
            ctx.out << QString::fromUtf8(r.toJsonLine());
            continue;
        }
        // Each text line has the time with its schedule, the source, the item, the port in
        // brackets with an arrow to the target, the byte count, the result, and the detail
        // prefixed by two spaces when it is present.
        QString when = historywords::writtenAt(r);
        // The scheduled part is added only when there is a due time or a timing. It holds either
        // one or both, joined by a full-width comma inside full-width parentheses.
        if (r.due > 0 || !r.timing.isEmpty()) {
            QStringList scheduled;
            if (r.due > 0)
                scheduled << QStringLiteral("预定 ") + historywords::dueAt(r);
            if (!r.timing.isEmpty())
                scheduled << historywords::timing(r);
            when += QStringLiteral("（") + scheduled.join(QStringLiteral("，")) + QStringLiteral("）");
        }
        // The texts came from files and machines: nothing in them may drive the terminal.
        ctx.out << cli::visible(
                       QStringLiteral("%1  %2  %3  [%4] -> %5  %6 字节  %7%8")
                           .arg(when, historywords::source(r.source), r.item, r.line, historywords::target(r.target))
                           .arg(r.bytes)
                           .arg(historywords::result(r), r.detail.isEmpty() ? QString() : "  " + r.detail))
                << '\n';
    }
    ctx.out.flush();
    return cli::kDone;
}

const cli::Registrar history({
    .name = "history",
    .options = {{"--since", "DATE[THH:MM]", "从这一天（或这一时刻）起"},
                {"--json", {}, "每条一行 JSON"},
                {"--csv", {}, "CSV 表格", true}},
    .what = "列出程序文件夹中记下的发送（计划、窗口和 captionctl 的）。",
    .examples = "captionctl history --since 2026-12-17\ncaptionctl history --csv > history.csv",
    .manSummary = "The sends kept in the settings folder (plans, the window, captionctl).",
    .run = runHistory,
});

} // namespace
