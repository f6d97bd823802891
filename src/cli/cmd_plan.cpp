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
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QHash>

#include "cli/cli.h"
#include "cli/drawing.h"
#include "plan/plancheck.h"
#include "plan/planverify.h"
#include "plan/runner.h"

namespace {

std::atomic<bool> g_stop{false};
std::atomic<int> g_cues{0}; // GOs read and not yet acted on

extern "C" void onStopSignal(int)
{
    g_stop = true;
}

const QString kUsage = QStringLiteral("usage: captionctl plan check FILE [--from DATE[THH:MM]] [--hours N] [--json]\n"
                                      "       captionctl plan run FILE [--cue-stdin]");

// FILE as given; a bare name not found here is looked for in plans/ of the settings folder.
QString planPath(cli::Context& ctx, const QString& file)
{
    if (QFileInfo::exists(file) || QDir::isAbsolutePath(file))
        return file;
    const QString inFolder = QDir(ctx.folder.saveDir()).filePath("plans/" + file);
    return QFileInfo::exists(inFolder) ? inFolder : file;
}

// The plan with what the run would check before anything is sent; every
// problem is printed and no plan comes back when one refuses it.
std::optional<Plan> loadPlan(cli::Context& ctx, const QString& file)
{
    const PlanCheck check = CheckPlanFile(planPath(ctx, file));
    for (const PlanProblem& p : check.problems)
        ctx.err << cli::visible(p.message()) << Qt::endl;
    return check.plan;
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

QJsonObject problemJson(const PlanProblem& p)
{
    QJsonObject o{{"message", p.message()}, {"text", p.text}};
    if (!p.place.isEmpty())
        o.insert("place", p.place);
    if (p.item > 0)
        o.insert("item", p.item);
    if (p.item > 0 && !p.name.isEmpty())
        o.insert("name", p.name);
    if (p.line > 0) {
        o.insert("line", p.line);
        o.insert("column", p.column);
    }
    if (p.otherItem > 0) {
        o.insert("other_item", p.otherItem);
        o.insert("other_name", p.otherName);
    }
    return o;
}

int runCheck(cli::Context& ctx, const QString& file, std::optional<QString> fromText, int hours, bool json)
{
    qint64 from = SystemClockNow();
    if (fromText) {
        QString t = *fromText;
        const QDateTime dt = QDateTime::fromString(t.replace(u' ', u'T'), Qt::ISODate);
        if (!dt.isValid())
            return ctx.usage(QStringLiteral("--from 的值应为日期和时间，例如 2026-12-17T08:00"));
        from = dt.toMSecsSinceEpoch();
    }
    const qint64 to = from + qint64(hours) * 3600 * 1000;
    const PlanCheck check = CheckPlanFile(planPath(ctx, file), from, to);
    const int status = check.problems.isEmpty() ? cli::kDone : cli::kFailed;
    if (json) {
        QJsonArray problems, warnings;
        for (const PlanProblem& p : check.problems)
            problems.append(problemJson(p));
        for (const PlanProblem& p : check.warnings)
            warnings.append(problemJson(p));
        const QJsonObject out{
            {"file", file}, {"ok", status == cli::kDone}, {"problems", problems}, {"warnings", warnings}};
        ctx.out << QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Indented));
        ctx.out.flush();
        return status;
    }
    for (const PlanProblem& p : check.problems)
        ctx.err << cli::visible(p.message()) << Qt::endl;
    for (const PlanProblem& p : check.warnings)
        ctx.err << cli::visible(QStringLiteral("警告：") + p.message()) << Qt::endl;
    if (!check.plan) {
        ctx.err << cli::visible(QStringLiteral("计划 %1 未通过检查：%2 个问题").arg(file).arg(check.problems.size()))
                << Qt::endl;
        return status;
    }
    const Plan& plan = *check.plan;
    ctx.out << cli::visible(
                   QStringLiteral("计划 %1：%2 条线路，%3 个组，%4 项；%5 起 %6 小时内的发送（不发送任何内容）")
                       .arg(file)
                       .arg(plan.lines.size())
                       .arg(plan.groups.size())
                       .arg(plan.items.size())
                       .arg(stamp(from))
                       .arg(hours))
            << '\n';
    // A read-back after the send keeps the line longer: said once per item that asks for it.
    for (const PlanItem& item : plan.items)
        if (WantsVerify(plan, item))
            ctx.out << cli::visible(QStringLiteral("核对  %1：每次发送后回读核对，线路多占约 %2 秒")
                                        .arg(item.name)
                                        .arg(VerifyCostMs(plan, item) / 1000.0, 0, 'f', 1))
                    << '\n';
    // A day of thousands of repeating items is millions of lines: each
    // item's words and each time's stamp are made once, and nothing is kept.
    QHash<int, QString> described;
    qint64 stampedDue = -1;
    QString stamped;
    VisitUpcomingSends(plan, from, to, [&](const PlanEvent& e) {
        if (e.due != stampedDue) {
            stampedDue = e.due;
            stamped = stamp(e.due);
        }
        auto words = described.constFind(e.item);
        if (words == described.constEnd()) {
            const PlanItem& item = plan.items.at(e.item);
            words = described.insert(
                e.item, cli::visible(QStringLiteral("%1  %2 -> %3 [%4]")
                                         .arg(item.name, item.op, DescribeTarget(item.target), linesOf(plan, item))));
        }
        ctx.out << stamped << "  " << *words << '\n';
        return true;
    });
    for (const PlanItem& item : plan.items)
        if (item.trigger.kind == Trigger::Kind::Cue)
            ctx.out << cli::visible(QStringLiteral("cue  %1  %2 -> %3 [%4]")
                                        .arg(item.name, item.op, DescribeTarget(item.target), linesOf(plan, item)))
                    << '\n';
    ctx.out.flush();
    return status;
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
    const bool json = args.flag("--json");
    if (!args.ok())
        return ctx.usage(args.error());
    const QStringList pos = args.positional();
    if (pos.size() != 2 || (pos[0] != "check" && pos[0] != "run") || (pos[0] == "run" && (fromText || hours)) ||
        (pos[0] == "check" && cueStdin) || (pos[0] == "run" && json))
        return ctx.usage(kUsage);
    return pos[0] == "check" ? runCheck(ctx, pos[1], fromText, hours.value_or(24), json)
                             : runPlanRun(ctx, pos[1], cueStdin);
}

} // namespace

int drawing::RunPlan(cli::Context& ctx, cli::Args& args)
{
    return runPlan(ctx, args);
}
