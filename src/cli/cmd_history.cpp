// captionctl history: the sends kept in the settings folder, and the hook
// that keeps captionctl's own.
#include <QDateTime>
#include <QJsonDocument>

#include "cli/cli.h"
#include "cli/sendrecord.h"
#include "plan/history.h"
#include "plan/planops.h"

namespace cli {

void recordSend(Context& ctx, const QString& command, int status, qint64 bytesWritten)
{
    // A command that sends can fail before its first byte (a refused text, a
    // missing port); that is kept too. Reading commands that wrote nothing are not sends.
    static const QStringList sending =
        PlanOperations() +
        QStringList{"params", "power-on-scroll", "restart", "power-on-items", "raw", "picture-display"};
    if (bytesWritten == 0 && (status != kFailed || !sending.contains(command)))
        return;
    HistoryRecord r;
    r.time = QDateTime::currentMSecsSinceEpoch();
    r.source = QStringLiteral("captionctl");
    r.item = command;
    r.line = ctx.link.portText();
    switch (ctx.to.kind) {
    case TargetOption::Kind::All: r.target = QStringLiteral("all"); break;
    case TargetOption::Kind::Book: r.target = QStringLiteral("book"); break;
    case TargetOption::Kind::Address: r.target = QString::number(ctx.to.address); break;
    }
    r.bytes = bytesWritten;
    r.result = status == kDone ? QStringLiteral("written") : QStringLiteral("failed");
    if (status != kDone && bytesWritten == 0)
        r.detail = QStringLiteral("nothing was sent");
    if (!History(History::folderFor(ctx.folder.saveDir())).append(r))
        ctx.err << "history: cannot append to " << visible(History::folderFor(ctx.folder.saveDir())) << Qt::endl;
}

} // namespace cli

namespace {

// 2026-12-17, 2026-12-17T09:00 or 2026-12-17 09:00:00, local time.
std::optional<qint64> parseSince(const QString& text)
{
    QString t = text;
    t.replace(u' ', u'T');
    if (const QDate d = QDate::fromString(t, Qt::ISODate); d.isValid())
        return QDateTime(d, QTime(0, 0)).toMSecsSinceEpoch();
    if (const QDateTime dt = QDateTime::fromString(t, Qt::ISODate); dt.isValid())
        return dt.toMSecsSinceEpoch();
    return std::nullopt;
}

int runHistory(cli::Context& ctx, cli::Args& args)
{
    const auto since = args.value("--since");
    const bool json = args.flag("--json");
    const bool csv = args.flag("--csv");
    if (!args.ok() || !args.positional().isEmpty() || (json && csv))
        return ctx.usage(args.ok() ? "usage: captionctl history [--since T] [--json|--csv]" : args.error());
    std::optional<qint64> from = 0;
    if (since && !(from = parseSince(*since)))
        return ctx.usage("--since takes a date or a date and time, e.g. 2026-12-17 or 2026-12-17T09:00");
    const QList<HistoryRecord> records = History(History::folderFor(ctx.folder.saveDir())).read(*from);
    if (csv) {
        for (const QString& line : HistoryCsvLines(records))
            ctx.out << line << '\n';
        ctx.out.flush();
        return cli::kDone;
    }
    for (const HistoryRecord& r : records) {
        const QString when = QDateTime::fromMSecsSinceEpoch(r.time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (json) {
            ctx.out << QString::fromUtf8(r.toJsonLine());
        } else {
            // The texts came from files and machines: nothing in them may drive the terminal.
            ctx.out << cli::visible(QStringLiteral("%1  %2  %3  [%4] -> %5  %6 bytes  %7%8")
                                        .arg(when, r.source, r.item, r.line, r.target)
                                        .arg(r.bytes)
                                        .arg(r.result, r.detail.isEmpty() ? QString() : "  " + r.detail))
                    << '\n';
        }
    }
    ctx.out.flush();
    return cli::kDone;
}

const cli::Registrar history({"history",
                              "[--since DATE[THH:MM]] [--json|--csv]   the sends kept in the settings folder "
                              "(plans, the window, captionctl)",
                              runHistory});

} // namespace
