// captionctl plan: check a plan (its next sends, nothing sent) or run it
// unattended until SIGTERM or SIGINT.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <iostream>
#include <string>
#include <mutex>
#include <thread>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>

#include "cli/cli.h"
#include "cli/drawing.h"
#include "plan/runner.h"

namespace {

std::atomic<bool> g_stop{false};
std::atomic<int> g_cues{0}; // GOs read and not yet acted on

extern "C" void onStopSignal(int)
{
    g_stop = true;
}

const QString kUsage = QStringLiteral("usage: captionctl plan check FILE [--from DATE[THH:MM]] [--hours N]\n"
                                      "       captionctl plan run FILE [--cue-stdin]");

// FILE as given; a bare name not found here is looked for in plans/ of the settings folder.
QString planPath(cli::Context& ctx, const QString& file)
{
    if (QFileInfo::exists(file) || QDir::isAbsolutePath(file))
        return file;
    const QString inFolder = QDir(ctx.folder.saveDir()).filePath("plans/" + file);
    return QFileInfo::exists(inFolder) ? inFolder : file;
}

std::optional<Plan> loadPlan(cli::Context& ctx, const QString& file)
{
    const PlanLoad load = LoadPlanFile(planPath(ctx, file));
    for (const QString& e : load.errors)
        ctx.err << cli::visible(e) << Qt::endl;
    return load.plan;
}

QString stamp(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString linesOf(const Plan& plan, const PlanItem& item)
{
    QStringList names;
    for (const LineTarget& t : SpreadTarget(plan, item.target))
        names << t.line;
    return names.join(u',');
}

int runCheck(cli::Context& ctx, const QString& file, std::optional<QString> fromText, int hours)
{
    qint64 from = SystemClockNow();
    if (fromText) {
        QString t = *fromText;
        const QDateTime dt = QDateTime::fromString(t.replace(u' ', u'T'), Qt::ISODate);
        if (!dt.isValid())
            return ctx.usage("--from takes a date and time, e.g. 2026-12-17T08:00");
        from = dt.toMSecsSinceEpoch();
    }
    const auto plan = loadPlan(ctx, file);
    if (!plan)
        return cli::kFailed;
    ctx.out << QStringLiteral("plan %1: %2 lines, %3 groups, %4 items; sends from %5 for %6 h (nothing is sent)\n")
                   .arg(cli::visible(file))
                   .arg(plan->lines.size())
                   .arg(plan->groups.size())
                   .arg(plan->items.size())
                   .arg(stamp(from))
                   .arg(hours);
    // A day of thousands of repeating items is millions of lines: each
    // item's words and each time's stamp are made once, and nothing is kept.
    QHash<int, QString> described;
    qint64 stampedDue = -1;
    QString stamped;
    VisitUpcomingSends(*plan, from, from + qint64(hours) * 3600 * 1000, [&](const PlanEvent& e) {
        if (e.due != stampedDue) {
            stampedDue = e.due;
            stamped = stamp(e.due);
        }
        auto words = described.constFind(e.item);
        if (words == described.constEnd()) {
            const PlanItem& item = plan->items.at(e.item);
            words = described.insert(
                e.item, cli::visible(QStringLiteral("%1  %2 -> %3 [%4]")
                                         .arg(item.name, item.op, DescribeTarget(item.target), linesOf(*plan, item))));
        }
        ctx.out << stamped << "  " << *words << '\n';
        return true;
    });
    for (const PlanItem& item : plan->items)
        if (item.trigger.kind == Trigger::Kind::Cue)
            ctx.out << cli::visible(QStringLiteral("cue  %1  %2 -> %3 [%4]")
                                        .arg(item.name, item.op, DescribeTarget(item.target), linesOf(*plan, item)))
                    << '\n';
    ctx.out.flush();
    return cli::kDone;
}

// --cue-stdin: every line read is the operator's GO. The reader is left
// blocked in its read when the plan ends; the process ending takes it along.
void readCues()
{
    std::thread([] {
        std::string line;
        while (std::getline(std::cin, line))
            ++g_cues;
    }).detach();
}

int runPlanRun(cli::Context& ctx, const QString& file, bool cueStdin)
{
    const auto plan = loadPlan(ctx, file);
    if (!plan)
        return cli::kFailed;
    g_stop = false;
    std::signal(SIGTERM, onStopSignal);
    std::signal(SIGINT, onStopSignal);

    std::mutex logMutex;
    auto log = [&ctx, &logMutex](const QString& line) {
        std::lock_guard lock(logMutex);
        ctx.err << cli::visible(line) << Qt::endl;
    };
    History history(History::folderFor(ctx.folder.saveDir()));
    // What the plan sent last is kept beside it, so that a restart (a crash,
    // a reboot, the service's Restart=) judges what passed meanwhile.
    const QString statePath = PlanState::pathFor(ctx.folder, QFileInfo(planPath(ctx, file)).absoluteFilePath());
    log(QStringLiteral("计划 %1：%2 项，%3 条线路；运行到收到 SIGTERM 或 SIGINT 为止")
            .arg(file)
            .arg(plan->items.size())
            .arg(plan->lines.size()));
    {
        PlanRunner runner(*plan, ctx.folder, &history, SystemClockNow, log, RetryPolicy{}, {}, statePath);
        if (cueStdin)
            readCues();
        // The clock is looked at often enough that a stop is noticed at once
        // and a sleep or clock jump is seen within a second.
        constexpr qint64 kLookMs = 200;
        while (!g_stop) {
            for (; g_cues > 0; --g_cues)
                if (!runner.cue())
                    log(QStringLiteral("计划 %1：收到 GO，但计划中没有等待 GO 的项").arg(file));
            runner.tick();
            const qint64 now = SystemClockNow();
            const qint64 wait = std::clamp(runner.nextDue().value_or(now + kLookMs) - now, qint64(1), kLookMs);
            std::this_thread::sleep_for(std::chrono::milliseconds(wait));
        }
        log(QStringLiteral("计划 %1：等正在进行的发送结束后停止").arg(file));
    }
    log(QStringLiteral("计划 %1：已停止").arg(file));
    return cli::kDone;
}

int runPlan(cli::Context& ctx, cli::Args& args)
{
    const auto fromText = args.value("--from");
    const auto hours = args.intValue("--hours", 1, 24 * 31);
    const bool cueStdin = args.flag("--cue-stdin");
    if (!args.ok())
        return ctx.usage(args.error());
    const QStringList pos = args.positional();
    if (pos.size() != 2 || (pos[0] != "check" && pos[0] != "run") || (pos[0] == "run" && (fromText || hours)) ||
        (pos[0] == "check" && cueStdin))
        return ctx.usage(kUsage);
    return pos[0] == "check" ? runCheck(ctx, pos[1], fromText, hours.value_or(24)) : runPlanRun(ctx, pos[1], cueStdin);
}

} // namespace

int drawing::RunPlan(cli::Context& ctx, cli::Args& args)
{
    return runPlan(ctx, args);
}
