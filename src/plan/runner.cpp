#include "plan/runner.h"

#include <condition_variable>
#include <deque>
#include <mutex>

#include <QDateTime>
#include <QDir>
#include <QThread>

#include "link/seriallink.h"
#include "link/portnames.h"
#include "operator/operator.h"
#include "plan/planops.h"

namespace {

// Nobody sits at a plan: messages are kept for the history and the log,
// notices pass, questions are answered No (an item never needs one).
class PlanOperator : public Operator {
public:
    void message(const QString& text, const QString& title, Icon icon) override
    {
        QString shown = text;
        shown.replace("\r\n", " ");
        shown = title.isEmpty() ? shown : title + ": " + shown;
        if (icon == Icon::Critical || icon == Icon::Warning)
            problem = shown;
        else
            answer = shown;
    }
    bool confirm(const QString& text, const QString& title, Icon icon, bool) override
    {
        message(text + " (answered No)", title, icon == Icon::None ? Icon::Warning : icon);
        return false;
    }
    void busyNotice(const QString&) override {}
    void hideNotice() override {}
    void timedNotice(const QString&, int) override {}
    void beep() override {}
    void progress(int, int, const QString&) override {}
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
        in.addressText = QString::number(t.addresses.value(0));
        break;
    case LineTarget::Mode::Queue:
        in.mode = AddressingMode::Queue;
        for (quint8 a : t.addresses)
            in.checkedCodes << QString::number(a);
        break;
    }
    return in;
}

namespace {

QString describeLineTarget(const PlanItem& item, const LineTarget& t)
{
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
void configureLink(SerialLink& link, const PlanLine& line, const SettingsFolder& folder, const QString& baseDir)
{
    if (const int com = portnames::comNumber(line.port); com > 0) {
        link.setPortNumber(com);
        link.setDevice(portnames::deviceFor(com, folder));
        link.setPortText(QStringLiteral("COM%1").arg(com));
    } else {
        const bool relative = QDir::isRelativePath(line.port) && !portnames::looksLikeNetworkName(line.port);
        link.setDevice(relative && !baseDir.isEmpty() ? QDir(baseDir).absoluteFilePath(line.port) : line.port);
        link.setPortText(line.port);
    }
    link.setLineSettings(SerialLink::lineSettingsFor(line.baud));
}

} // namespace

struct LineJob {
    PlanItem item;
    LineTarget target;
    QString note; // "late", "missed 2" …
};

// One line's thread and link; jobs run one after the other.
class LineWorker {
public:
    LineWorker(PlanLine line, QString baseDir, const SettingsFolder& folder, History* history, PlanClock clock,
               PlanRunner::Log log, RetryPolicy retry, PlanRunner::Recorded recorded)
        : m_line(std::move(line))
        , m_baseDir(std::move(baseDir))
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
            std::lock_guard lock(m_mutex);
            m_stop = true;
            m_wake.notify_all();
        }
        m_thread->wait();
    }

private:
    void run()
    {
        SerialLink link;
        configureLink(link, m_line, m_folder, m_baseDir);
        qint64 bytes = 0;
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
            lock.unlock();
            send(link, job, bytes);
            lock.lock();
            m_busy = false;
        }
        for (const LineJob& job : m_jobs)
            record(job, 0, kResultDropped, QStringLiteral("the plan was stopped before it was sent"));
        m_jobs.clear();
    }

    void send(SerialLink& link, const LineJob& job, qint64& bytes)
    {
        int pauseMs = m_retry.firstPauseMs;
        for (int attempt = 1; attempt <= m_retry.attempts; ++attempt) {
            PlanOperator op;
            bytes = 0;
            const bool sent = RunPlanItem(link, op, m_folder, job.item, PlanAddressing(job.target), m_baseDir);
            if (sent) {
                record(job, bytes, kResultWritten, QStringList{job.note, op.answer}.join(' ').trimmed());
                return;
            }
            QString why = op.problem.isEmpty() ? QStringLiteral("nothing was sent") : op.problem;
            const bool last = attempt == m_retry.attempts;
            why = QStringLiteral("attempt %1 of %2: %3").arg(attempt).arg(m_retry.attempts).arg(why);
            if (!last)
                why += QStringLiteral("; again in %1 s").arg(pauseMs / 1000.0);
            record(job, bytes, kResultFailed, why);
            if (last)
                return;
            // The pause ends early when the plan stops; no other line waits for it.
            std::unique_lock lock(m_mutex);
            if (m_wake.wait_for(lock, std::chrono::milliseconds(pauseMs), [this] { return m_stop; }))
                return;
            pauseMs *= 2;
        }
    }

    void record(const LineJob& job, qint64 bytes, const char* result, const QString& detail)
    {
        HistoryRecord r;
        r.time = m_clock();
        r.source = QStringLiteral("plan");
        r.item = job.item.name;
        r.line = m_line.name;
        r.target = describeLineTarget(job.item, job.target);
        r.bytes = bytes;
        r.result = QString::fromLatin1(result);
        r.detail = detail;
        const bool kept = !m_history || m_history->append(r);
        if (m_recorded)
            m_recorded(r);
        m_log(QStringLiteral("%1 %2 [%3] %4 -> %5: %6, %7 bytes%8%9")
                  .arg(QDateTime::fromMSecsSinceEpoch(r.time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), r.source,
                       r.line, r.item, r.target, r.result)
                  .arg(r.bytes)
                  .arg(r.detail.isEmpty() ? QString() : " (" + r.detail + ")",
                       kept ? QString() : QStringLiteral(" [not kept in the history]")));
    }

    PlanLine m_line;
    QString m_baseDir;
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

PlanRunner::PlanRunner(Plan plan, const SettingsFolder& folder, History* history, PlanClock clock, Log log,
                       RetryPolicy retry, Recorded recorded)
    : m_plan(std::move(plan))
    , m_history(history)
    , m_clock(std::move(clock))
    , m_log(std::move(log))
    , m_recorded(std::move(recorded))
    , m_scheduler(m_plan, m_clock())
    , m_folder(folder)
    , m_retry(retry)
{
    for (const PlanLine& line : m_plan.lines)
        m_workers << std::make_shared<LineWorker>(line, m_plan.baseDir, folder, history, m_clock, m_log, retry,
                                                  m_recorded);
}

PlanRunner::~PlanRunner()
{
    stop();
}

void PlanRunner::stop()
{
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
    for (const PlanEvent& e : m_scheduler.advance(m_clock()))
        dispatch(e);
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
    for (const PlanLine& line : plan.lines) {
        if (m_plan.line(line.name))
            continue;
        m_plan.lines << line;
        m_workers << std::make_shared<LineWorker>(line, m_plan.baseDir, m_folder, m_history, m_clock, m_log, m_retry,
                                                  m_recorded);
    }
    for (const PlanGroup& group : plan.groups)
        if (!m_plan.group(group.name))
            m_plan.groups << group;
    const qint64 now = m_clock();
    for (qsizetype i = m_plan.items.size(); i < plan.items.size(); ++i) {
        m_plan.items << plan.items.at(i);
        m_scheduler.addItem(plan.items.at(i).trigger, now);
    }
}

void PlanRunner::changeItem(int item, const PlanItem& changed)
{
    if (item < 0 || item >= m_plan.items.size())
        return;
    m_plan.items[item] = changed;
    m_scheduler.changeItem(item, changed.trigger, m_clock());
}

void PlanRunner::dispatch(const PlanEvent& e)
{
    const PlanItem& item = m_plan.items.at(e.item);
    const QString due = QDateTime::fromMSecsSinceEpoch(e.due).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QString note;
    if (e.action == PlanEvent::Action::SendLate)
        note = "late: due " + due;
    if (e.missed > 0)
        note = (note.isEmpty() ? QString() : note + ", ") + QStringLiteral("%1 earlier time(s) missed").arg(e.missed);
    if (e.action == PlanEvent::Action::SkipMissed) {
        HistoryRecord r;
        r.time = m_clock();
        r.source = QStringLiteral("plan");
        r.item = item.name;
        r.target = DescribeTarget(item.target);
        r.result = QString::fromLatin1(kResultSkipped);
        r.detail = "missed: due " + due + (e.missed > 1 ? QStringLiteral(", %1 times").arg(e.missed) : QString());
        if (m_history)
            m_history->append(r);
        if (m_recorded)
            m_recorded(r);
        m_log(QStringLiteral("plan %1 -> %2: skipped (%3)").arg(r.item, r.target, r.detail));
        return;
    }
    for (const LineTarget& t : SpreadTarget(m_plan, item.target)) {
        for (const auto& w : m_workers)
            if (w->name() == t.line)
                w->post(LineJob{item, t, note});
    }
}
