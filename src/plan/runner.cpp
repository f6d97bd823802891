/*
 * Runs a plan: the scheduler's events become jobs for the serial lines they target, and each
 * line's LineWorker sends its jobs one at a time on its own thread and link. dispatch() marks each
 * occurrence in the shared PlanState with the lines that still have to send it, and queues jobs in
 * an outbox. flush() saves that state before posting the jobs. A worker retries failed sends with
 * a growing pause and can read the machines back. It then writes a history record and a log line,
 * and only after that tells PlanState its line is done.
 */
#include "plan/runner.h"
#include "operator/silentoperator.h"

#include <condition_variable>
#include <deque>
#include <mutex>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include "link/seriallink.h"
#include "link/lineaddress.h"
#include "link/portnames.h"
#include "operator/operator.h"
#include "plan/planops.h"
#include "plan/planverify.h"

namespace {

// Nobody sits at a plan: messages are kept for the history and the log,
// notices pass, questions are answered No (an item never needs one).
class PlanOperator : public SilentOperator {
public:
    // Warnings and errors go to problem, anything else to answer. A later message replaces an
    // earlier one in the same slot, and send() reads them once per attempt.
    void message(const QString& text, const QString& title, Icon icon) override
    {
        QString shown = text;
        // CRLF is flattened, so the text fits one log line and one history detail.
        shown.replace("\r\n", " ");
        shown = title.isEmpty() ? shown : title + QStringLiteral("：") + shown;
        if (icon == Icon::Critical || icon == Icon::Warning)
            problem = shown;
        else
            answer = shown;
    }
    bool confirm(const QString& text, const QString& title, Icon icon, bool) override
    {
        // A question with no icon is filed as a warning, so an unmarked question counts as a
        // problem.
        message(text + QStringLiteral("（已回答“否”）"), title, icon == Icon::None ? Icon::Warning : icon);
        return false;
    }
    void report(const QString& title, const QString& text) override { message(text, title, Icon::Information); }

    QString problem;
    QString answer;
};

} // namespace

AddressingInput PlanAddressing(const LineTarget& t)
{
    AddressingInput in;
    switch (t.mode) {
    case LineTarget::Mode::Broadcast: in.mode = AddressingMode::Broadcast; break;
    case LineTarget::Mode::Specified:
        in.mode = AddressingMode::Specified;
        // A specified target uses only its first address; an empty list gives address 0.
        in.addressText = QString::number(t.addresses.value(0));
        break;
    case LineTarget::Mode::Queue:
        in.mode = AddressingMode::Queue;
        // A queue passes every address as a checked code, in order.
        for (quint8 a : t.addresses)
            in.checkedCodes << QString::number(a);
        break;
    }
    return in;
}

namespace {

QString describeLineTarget(const PlanItem& item, const LineTarget& t)
{
    // Examples: a broadcast gives all, a group target gives group NAME (3,5), and plain addresses
    // give 3,5.
    if (t.mode == LineTarget::Mode::Broadcast)
        return QStringLiteral("all");
    QStringList addresses;
    for (quint8 a : t.addresses)
        addresses << QString::number(a);
    const QString who = addresses.join(',');
    return item.target.kind == PlanTarget::Kind::Group ? "group " + item.target.group + " (" + who + ")" : who;
}

// Points the link at a plan's line as captionctl's --port and --baud would;
// a relative device path is found beside the plan (a demo's simulators).
// Plans written before bare names meant system devices name their
// simulators' terminals that way ("site1-tty"): a bare name that is a file
// beside the plan is still that file; any other is the system's device.
void configureLink(SerialLink& link, const PlanLine& line, const SettingsFolder& folder, const QString& baseDir)
{
    QString name = line.port;
    // Example: port site1-tty, with the plan in /demo and a file /demo/site1-tty, becomes
    // /demo/site1-tty. A COM port, a non-local address, an absolute path or a name with no such
    // file is left to resolvePort.
    if (portnames::comNumber(name) == 0 && !baseDir.isEmpty() && LineAddress::parse(name).isLocal() &&
        QDir::isRelativePath(name) && QFileInfo::exists(QDir(baseDir).filePath(name)))
        name = QDir(baseDir).absoluteFilePath(name);
    const portnames::PortTarget port = portnames::resolvePort(name, folder, baseDir);
    if (port.number > 0)
        link.setPortNumber(port.number);
    link.setAddress(port.address);
    // The resolved text is shown only when a port number was found; otherwise the plan's own port
    // text is shown.
    link.setPortText(port.number > 0 ? port.text : line.port);
    link.setBaudRate(line.baud);
}

QString stamp(qint64 ms)
{
    // Local time, to the second, for log lines.
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

struct LineJob {
    PlanItem item;
    LineTarget target;
    PlanEvent event;
    QString note; // how it met its time, for the detail
    // The same prepared item goes to every line's job of one occurrence, so it is prepared once.
    std::shared_ptr<const PreparedItem> prepared;
    bool verify = false;
    std::shared_ptr<PlanState> state; // told when the line's send has ended
};

namespace {

// The log is read by the operator; the history keeps the result's key.
QString resultWords(const char* result)
{
    const QLatin1String r(result);
    // An unknown key is shown as it is.
    if (r == QLatin1String(kResultWritten))
        return QStringLiteral("已发送");
    if (r == QLatin1String(kResultFailed))
        return QStringLiteral("失败");
    if (r == QLatin1String(kResultDropped))
        return QStringLiteral("未发送");
    return QString(r);
}

const char* timingOf(const PlanEvent& e)
{
    // A Send on its turn counts as on time here; record() may still turn it into late.
    switch (e.action) {
    case PlanEvent::Action::SendLate: return kTimingMissedLate;
    case PlanEvent::Action::SkipMissed: return kTimingSkipped;
    case PlanEvent::Action::Send: break;
    }
    return kTimingOnTime;
}

} // namespace

// One line's thread and link; jobs run one after the other.
class LineWorker {
public:
    LineWorker(PlanLine line, const Plan& plan, const SettingsFolder& folder, History* history, PlanClock clock,
               PlanRunner::Log log, RetryPolicy retry, PlanRunner::Recorded recorded)
        : m_line(std::move(line))
        , m_plan(plan)
        , m_folder(folder)
        , m_history(history)
        , m_clock(std::move(clock))
        , m_log(std::move(log))
        , m_retry(retry)
        , m_recorded(std::move(recorded))
        , m_thread(QThread::create([this] { run(); }))
    {
        // A QThread rather than a bare one: the port's notifiers need Qt's thread data.
        m_thread->start();
    }
    // stop() waits for the thread, so run() has ended before any member it uses is destroyed.
    ~LineWorker() { stop(); }

    const QString& name() const { return m_line.name; }

    void post(LineJob job)
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
        m_wake.notify_all();
    }
    bool idle() const
    {
        std::lock_guard lock(m_mutex);
        // Idle only when nothing is queued and no job is in progress, so a job that has been taken
        // but not finished still counts.
        return m_jobs.empty() && !m_busy;
    }
    PlanLineState state() const
    {
        std::lock_guard lock(m_mutex);
        return {m_line.name, m_busy, int(m_jobs.size())};
    }
    void stop()
    {
        {
            // The flag is set under the lock, so run() cannot miss the wake-up.
            std::lock_guard lock(m_mutex);
            m_stop = true;
            m_wake.notify_all();
        }
        // The wait happens outside the lock, since run() needs the lock to see the flag. A second
        // call finds the thread finished and returns at once.
        m_thread->wait();
    }

private:
    void run()
    {
        // Made on the worker thread, where its notifiers live, and reused for every job.
        SerialLink link;
        configureLink(link, m_line, m_folder, m_plan.baseDir);
        qint64 bytes = 0;
        // Counts the bytes written to the port; send() resets the count before each attempt.
        link.setMonitor([&bytes](bool outgoing, const QByteArray& frame) {
            if (outgoing)
                bytes += frame.size();
        });
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
            if (m_stop)
                break;
            LineJob job = std::move(m_jobs.front());
            m_jobs.pop_front();
            m_busy = true;
            // Unlocked while sending, so post(), idle() and state() do not wait for the line.
            lock.unlock();
            // Done once its record is kept; a kill before that sends it again
            // after the restart: a caption is better shown twice than lost.
            if (send(link, job, bytes))
                done(job);
            lock.lock();
            m_busy = false;
        }
        // Left unfinished in the state: the next start sends them by the missed rule.
        for (const LineJob& job : m_jobs)
            record(job, 0, kResultDropped, QStringLiteral("计划已停止，未发送"), 0);
        m_jobs.clear();
    }

    // False when the plan stopped before the send came to an end.
    bool send(SerialLink& link, const LineJob& job, qint64& bytes)
    {
        // Example: with 3 attempts and a first pause of 1000 ms, the first two failures pause 1 s
        // and then 2 s, and the third failure is recorded as final.
        int pauseMs = m_retry.firstPauseMs;
        for (int attempt = 1; attempt <= m_retry.attempts; ++attempt) {
            PlanOperator op;
            bytes = 0;
            const bool sent = RunPlanItem(link, op, m_folder, job.item, PlanAddressing(job.target), m_plan.baseDir,
                                          job.prepared.get());
            if (sent) {
                // Copied before verify(), because the monitor would also count the read-back's
                // frames.
                const qint64 written = bytes;
                QStringList detail{job.note};
                if (attempt > 1)
                    detail << QStringLiteral("第%1次尝试成功").arg(attempt);
                detail << op.answer;
                QString verified;
                if (job.verify)
                    verified = verify(link, job, detail);
                // Drops an empty note and an empty answer, so the join has no empty parts.
                detail.removeAll(QString());
                record(job, written, kResultWritten, detail.join(QStringLiteral("；")), attempt, verified);
                return true;
            }
            const QString why = op.problem.isEmpty() ? QStringLiteral("未发出任何数据") : op.problem;
            const bool last = attempt == m_retry.attempts;
            QString detail = QStringLiteral("第%1次尝试失败：%2").arg(attempt).arg(why);
            if (last)
                detail += QStringLiteral("（共%1次，不再重试）").arg(m_retry.attempts);
            else
                detail += QStringLiteral("，%1 秒后重试").arg(pauseMs / 1000.0);
            record(job, bytes, kResultFailed, detail, attempt);
            // Given up after the last attempt. Returning true lets the line count as done in the
            // state, so it is not resent after a restart.
            if (last)
                return true;
            // The pause ends early when the plan stops; no other line waits for it.
            std::unique_lock lock(m_mutex);
            // run() released the lock before calling send(), so taking it here cannot deadlock.
            if (m_wake.wait_for(lock, std::chrono::milliseconds(pauseMs), [this] { return m_stop; }))
                return false;
            pauseMs *= 2;
        }
        return true;
    }

    // Reads back each machine the send went to; "confirmed" only when every one confirms.
    QString verify(SerialLink& link, const LineJob& job, QStringList& detail)
    {
        const QList<quint8> machines = VerifiedMachines(m_plan, job.target);
        if (machines.isEmpty()) {
            detail << QStringLiteral("未确认（广播发送，计划的分组中没有这条线路上的设备可以读回）");
            return QString::fromLatin1(kVerifiedUnconfirmed);
        }
        bool all = true;
        for (quint8 address : machines) {
            const Verification v = VerifyOnMachine(link, job.item, job.prepared.get(), address);
            // The address prefix is added only when more than one machine is read.
            const QString who = machines.size() > 1 ? QStringLiteral("地址码 %1：").arg(address) : QString();
            detail << who + (v.confirmed ? QStringLiteral("已确认") : QStringLiteral("未确认（%1）").arg(v.reason));
            // Every machine is still read after a failure, so the detail lists each result.
            all = all && v.confirmed;
        }
        return QString::fromLatin1(all ? kVerifiedConfirmed : kVerifiedUnconfirmed);
    }

    void done(const LineJob& job)
    {
        // Removes this line from the occurrence's unfinished lines, matched by item name and due
        // time.
        if (job.state)
            job.state->lineDone(job.item.name, job.event.due, m_line.name);
    }

    void record(const LineJob& job, qint64 bytes, const char* result, const QString& detail, int attempt,
                const QString& verified = {})
    {
        HistoryRecord r;
        // The record's time is the moment of recording, after retries and verification, and the
        // late check below measures against it.
        r.time = m_clock();
        r.source = QStringLiteral("plan");
        r.item = job.item.name;
        r.line = m_line.name;
        r.target = describeLineTarget(job.item, job.target);
        r.bytes = bytes;
        r.result = QString::fromLatin1(result);
        r.detail = detail;
        // Due time and timing are kept only for scheduled occurrences; cue-triggered items and
        // events with a negative item index get none.
        if (job.event.item >= 0 && job.item.trigger.kind != Trigger::Kind::Cue) {
            r.due = job.event.due;
            r.timing = QString::fromLatin1(timingOf(job.event));
            // Sent on its turn but held up past the grace (a busy line, retries): late.
            if (job.event.action == PlanEvent::Action::Send && r.time - r.due > kOnTimeGraceMs)
                r.timing = QString::fromLatin1(kTimingLate);
            r.missed = job.event.missed;
        }
        r.attempt = std::max(attempt, 1);
        r.attempts = m_retry.attempts;
        r.verified = verified;
        // With no history, the record counts as kept, so the log has no failure note.
        const bool kept = !m_history || m_history->append(r);
        if (m_recorded)
            m_recorded(r);
        m_log(QStringLiteral("%1 计划 [%2] %3 -> %4：%5，%6 字节%7%8")
                  .arg(stamp(r.time), r.line, r.item, r.target, resultWords(result))
                  .arg(r.bytes)
                  .arg(r.detail.isEmpty() ? QString() : QStringLiteral("（") + r.detail + QStringLiteral("）"),
                       kept ? QString() : QStringLiteral(" [未能记入发送历史]")));
    }

    PlanLine m_line;
    // A copy of its own: the runner's plan takes items added while it runs, on another thread.
    const Plan m_plan;
    SettingsFolder m_folder;
    History* m_history;
    PlanClock m_clock;
    PlanRunner::Log m_log;
    RetryPolicy m_retry;
    PlanRunner::Recorded m_recorded;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<LineJob> m_jobs;
    bool m_busy = false;
    bool m_stop = false;
    std::unique_ptr<QThread> m_thread; // last: starts once everything above is made
};

// Holds a job with its worker between dispatch() and flush().
struct PlanRunner::Outgoing {
    std::shared_ptr<LineWorker> worker;
    LineJob job;
};

// m_state must exist before m_resumed, since loadState() reads it. The scheduler gets the previous
// run's watchedFrom, which the constructor body only afterwards replaces with this start.
PlanRunner::PlanRunner(Plan plan, const SettingsFolder& folder, History* history, PlanClock clock, Log log,
                       RetryPolicy retry, Recorded recorded, QString statePath)
    : m_plan(std::move(plan))
    , m_history(history)
    , m_clock(std::move(clock))
    , m_log(std::move(log))
    , m_recorded(std::move(recorded))
    , m_state(std::make_shared<PlanState>(std::move(statePath)))
    , m_resumed(loadState())
    , m_started(m_clock())
    , m_scheduler(m_plan, m_started, m_resumed, m_state->watchedFrom())
    , m_folder(folder)
    , m_retry(retry)
{
    // Written with the first look: a kill before it leaves the earlier start, which is as safe.
    m_state->setWatchedFrom(m_started);
    // One worker per line, each starting its own thread at once.
    for (const PlanLine& line : m_plan.lines)
        m_workers << std::make_shared<LineWorker>(line, m_plan, folder, history, m_clock, m_log, retry, m_recorded);
}

PlanMarks PlanRunner::loadState()
{
    // A failed load leaves no marks, because load() cleared them. The run goes on as a first run
    // and says so in the log.
    if (!m_state->load())
        m_log(m_state->error() + QStringLiteral("；按首次运行处理：一分钟之前的时间不补发"));
    PlanMarks marks = m_state->marks();
    const qint64 now = m_clock();
    for (auto it = marks.begin(); it != marks.end();) {
        // A mark whose due or fired time lies more than kMarkAheadLimitMs after now came from a
        // wrong clock and is dropped. erase() returns the next position, so no entry is skipped.
        if (it->due > now + kMarkAheadLimitMs || it->fired > now + kMarkAheadLimitMs) {
            m_log(QStringLiteral("计划项 %1 上次发送记在 %2，晚于现在一天以上（当时的时钟有误），不予采用")
                      .arg(it.key(), stamp(it->due)));
            it = marks.erase(it);
        } else {
            ++it;
        }
    }
    return marks;
}

PlanRunner::~PlanRunner()
{
    stop();
}

void PlanRunner::stop()
{
    // Each worker ends its thread and records its queued jobs as dropped; those occurrences stay
    // unfinished in the state.
    for (const auto& w : m_workers)
        w->stop();
}

QList<PlanLineState> PlanRunner::lineStates() const
{
    QList<PlanLineState> out;
    for (const auto& w : m_workers)
        out << w->state();
    return out;
}

bool PlanRunner::idle() const
{
    for (const auto& w : m_workers)
        if (!w->idle())
            return false;
    return true;
}

void PlanRunner::tick()
{
    // Every event due by now is dispatched first; then one flush saves the marks and posts all the
    // jobs together.
    for (const PlanEvent& e : m_scheduler.advance(m_clock()))
        dispatch(e);
    flush();
}

bool PlanRunner::cue()
{
    return cued(m_scheduler.cue(m_clock()));
}

bool PlanRunner::cue(int item)
{
    return cued(m_scheduler.cue(item, m_clock()));
}

bool PlanRunner::cued(const std::optional<PlanEvent>& e)
{
    if (!e)
        return false;
    dispatch(*e);
    // What follows the cued item at once (after 0 s) goes with it.
    tick();
    return true;
}

void PlanRunner::addItems(const Plan& plan)
{
    // Lines and groups are matched by name; ones already running are kept as they are, even if the
    // new plan changed them.
    for (const PlanLine& line : plan.lines) {
        if (m_plan.line(line.name))
            continue;
        m_plan.lines << line;
        // A new worker copies the runner's plan as it is now, including the lines added so far in
        // this call.
        m_workers << std::make_shared<LineWorker>(line, m_plan, m_folder, m_history, m_clock, m_log, m_retry,
                                                  m_recorded);
    }
    for (const PlanGroup& group : plan.groups)
        if (!m_plan.group(group.name))
            m_plan.groups << group;
    const qint64 now = m_clock();
    // Items are taken by index past the current count, so the new plan must keep the running items
    // first and in order. Example: with 3 running items, a plan of 5 adds items 3 and 4.
    for (qsizetype i = m_plan.items.size(); i < plan.items.size(); ++i) {
        m_plan.items << plan.items.at(i);
        m_scheduler.addItem(plan.items.at(i).trigger, now);
    }
}

void PlanRunner::changeItem(int item, const PlanItem& changed)
{
    // Out-of-range indexes are ignored.
    if (item < 0 || item >= m_plan.items.size())
        return;
    m_plan.items[item] = changed;
    m_scheduler.changeItem(item, changed.trigger, m_clock());
}

void PlanRunner::dispatch(const PlanEvent& e)
{
    const PlanItem& item = m_plan.items.at(e.item);
    const qint64 now = m_clock();
    const QString due = stamp(e.due);
    // fired is the due time for an on-time send, and now for a late send or a skip.
    const qint64 fired = e.action == PlanEvent::Action::Send ? e.due : now;
    QStringList notes;
    if (e.action == PlanEvent::Action::SendLate)
        notes << QStringLiteral("错过了 %1 的发送时间，补发一次").arg(due);
    // The missed count is noted here only for sends; a skip puts the count in its own detail.
    if (e.missed > 0 && e.action != PlanEvent::Action::SkipMissed)
        notes << QStringLiteral("此前另有 %1 次时间已错过，未发送").arg(e.missed);
    if (e.action == PlanEvent::Action::SkipMissed) {
        // A skip is marked with no lines, so it counts as finished and is not resent after a
        // restart.
        m_state->mark(item.name, e.due, fired, {});
        HistoryRecord r;
        r.time = now;
        r.source = QStringLiteral("plan");
        r.item = item.name;
        r.target = DescribeTarget(item.target);
        r.result = QString::fromLatin1(kResultSkipped);
        r.due = e.due;
        r.timing = QString::fromLatin1(kTimingSkipped);
        r.missed = e.missed;
        r.detail = e.missed > 1
                       ? QStringLiteral("错过了 %1 的发送时间（共错过 %2 次），按计划跳过").arg(due).arg(e.missed)
                       : QStringLiteral("错过了 %1 的发送时间，按计划跳过").arg(due);
        const bool kept = !m_history || m_history->append(r);
        if (m_recorded)
            m_recorded(r);
        m_log(
            QStringLiteral("%1 计划 %2 -> %3：已跳过（%4）%5")
                .arg(stamp(now), r.item, r.target, r.detail, kept ? QString() : QStringLiteral(" [未能记入发送历史]")));
        return;
    }
    QList<LineTarget> targets = SpreadTarget(m_plan, item.target);
    // An occurrence cut off by a stop or a kill goes again only to the lines that had not finished it.
    if (const auto resumed = m_resumed.constFind(item.name);
        resumed != m_resumed.constEnd() && resumed->unfinished() && resumed->due == e.due) {
        // Example: an occurrence stopped with A and B unfinished, out of lines A, B and C, is
        // resent only on A and B, and only when the due time matches. The entry is then removed,
        // so later occurrences go to every line.
        targets.removeIf([&](const LineTarget& t) { return !resumed->lines.contains(t.line); });
        m_resumed.remove(item.name);
    }
    QStringList lines;
    for (const LineTarget& t : targets)
        lines << t.line;
    // Marked before any job exists, listing every line it goes to; each worker removes its line
    // through lineDone() when its send ends.
    m_state->mark(item.name, e.due, fired, lines);
    // Prepared once and shared by all lines; skipped when no line remains.
    const auto prepared = targets.isEmpty() ? nullptr : PreparePlanItem(item, m_plan.baseDir);
    const bool verify = WantsVerify(m_plan, item);
    for (const LineTarget& t : targets) {
        // A target whose line has no worker gets no job, but stays listed in the mark.
        for (const auto& w : m_workers)
            if (w->name() == t.line)
                m_outbox.push_back(
                    Outgoing{w, LineJob{item, t, e, notes.join(QStringLiteral("；")), prepared, verify, m_state}});
    }
}

void PlanRunner::flush()
{
    // Saved before posting, so the marks are written before any send of this round starts. A
    // failed save is only logged, and the jobs still go out.
    if (!m_state->save())
        m_log(m_state->error());
    std::vector<Outgoing> out;
    // Swapped out, so the outbox is empty for the next dispatch.
    out.swap(m_outbox);
    for (Outgoing& o : out)
        o.worker->post(std::move(o.job));
}
