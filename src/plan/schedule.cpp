#include "plan/schedule.h"

#include <algorithm>
#include <atomic>
#include <map>

#include <QDateTime>
#include <QHash>

namespace {

constexpr int kSearchDays = 367;
constexpr qint64 kDayMs = 24 * 3600 * 1000;

// Local times are the slow part of a plan's arithmetic (each one asks the
// time zone); a listing of thousands of repeating items asks for the same few
// days over and over. A scheduler made anew starts with an empty cache, so a
// test that changes the time zone between schedulers sees its own zone.
std::atomic<int> g_cacheGeneration{0};
struct LocalTimes {
    int generation = -1;
    QHash<qint64, qint64> at; // julian day * ms per day + ms of the day -> ms since the epoch
    qint64 dayStart = 1;      // the day the last `after` fell in: [dayStart, dayEnd)
    qint64 dayEnd = 0;
    QDate day;
    void check()
    {
        if (generation == g_cacheGeneration.load(std::memory_order_relaxed) && at.size() < 65536)
            return;
        generation = g_cacheGeneration.load(std::memory_order_relaxed);
        at.clear();
        dayStart = 1;
        dayEnd = 0;
    }
};
thread_local LocalTimes t_local;

qint64 at(const QDate& day, const QTime& time)
{
    t_local.check();
    const qint64 key = day.toJulianDay() * kDayMs + time.msecsSinceStartOfDay();
    if (const auto it = t_local.at.constFind(key); it != t_local.at.constEnd())
        return *it;
    const qint64 ms = QDateTime(day, time).toMSecsSinceEpoch();
    t_local.at.insert(key, ms);
    return ms;
}

QDate dayOf(qint64 ms)
{
    t_local.check();
    if (ms >= t_local.dayStart && ms < t_local.dayEnd)
        return t_local.day;
    const QDate day = QDateTime::fromMSecsSinceEpoch(ms).date();
    t_local.day = day;
    t_local.dayStart = day.startOfDay().toMSecsSinceEpoch();
    t_local.dayEnd = day.addDays(1).startOfDay().toMSecsSinceEpoch();
    return day;
}

} // namespace

qint64 SystemClockNow()
{
    return QDateTime::currentMSecsSinceEpoch();
}

std::optional<qint64> NextFire(const Trigger& t, qint64 after)
{
    if (t.kind != Trigger::Kind::At && t.kind != Trigger::Kind::Every)
        return std::nullopt;
    const QDate first = dayOf(after);
    for (int d = 0; d <= kSearchDays; ++d) {
        const QDate day = first.addDays(d);
        if (!t.runsOn(day))
            continue;
        if (t.kind == Trigger::Kind::At) {
            if (const qint64 when = at(day, t.at); when > after)
                return when;
            continue;
        }
        // Every N minutes from `from`: the first step past `after`, if it is still before `to`.
        const qint64 from = at(day, t.from);
        const qint64 to = at(day, t.to);
        const qint64 step = qint64(t.everyMinutes) * 60 * 1000;
        qint64 when = from;
        if (after >= from)
            when = from + ((after - from) / step + 1) * step;
        if (when <= to)
            return when;
    }
    return std::nullopt;
}

PlanScheduler::PlanScheduler(const Plan& plan, qint64 start)
    : m_policy(plan.missed)
    , m_cueWrap(plan.cueWrap)
{
    ++g_cacheGeneration;
    for (const PlanItem& item : plan.items) {
        m_triggers << item.trigger;
        m_next << std::nullopt;
    }
    for (int i = 0; i < m_triggers.size(); ++i)
        setNext(i, NextFire(m_triggers.at(i), start));
}

PlanScheduler::PlanScheduler(const Plan& plan, qint64 now, const PlanMarks& marks, std::optional<qint64> watchedFrom)
    : m_policy(plan.missed)
    , m_cueWrap(plan.cueWrap)
{
    qint64 unmarkedFrom = now - kOnTimeGraceMs;
    if (watchedFrom && *watchedFrom <= now + kMarkAheadLimitMs)
        unmarkedFrom = std::min(unmarkedFrom, *watchedFrom);
    ++g_cacheGeneration;
    QList<std::optional<ItemMark>> believed;
    for (const PlanItem& item : plan.items) {
        m_triggers << item.trigger;
        m_next << std::nullopt;
        const auto mark = marks.constFind(item.name);
        if (mark != marks.constEnd() && mark->due <= now + kMarkAheadLimitMs && mark->fired <= now + kMarkAheadLimitMs)
            believed << *mark;
        else
            believed << std::nullopt;
    }
    for (int i = 0; i < m_triggers.size(); ++i) {
        const Trigger& t = m_triggers.at(i);
        const std::optional<ItemMark>& own = believed.at(i);
        std::optional<qint64> next;
        if (own && own->unfinished() && t.kind != Trigger::Kind::Cue) {
            // Cut off in the middle of its sends: the occurrence comes again.
            next = own->due;
        } else if (t.kind == Trigger::Kind::At || t.kind == Trigger::Kind::Every) {
            next = own ? NextFire(t, own->due) : NextFire(t, unmarkedFrom);
        } else if (t.kind == Trigger::Kind::After && i > 0) {
            // Still waiting for the delay after the item before it fired.
            const std::optional<ItemMark>& before = believed.at(i - 1);
            if (before && (!own || before->fired > own->fired))
                next = before->fired + qint64(t.afterSeconds) * 1000;
        }
        setNext(i, next);
    }
}

void PlanScheduler::setNext(int item, std::optional<qint64> when)
{
    if (const auto& old = m_next.at(item))
        m_queue.erase({*old, item});
    m_next[item] = when;
    if (when)
        m_queue.insert({*when, item});
}

int PlanScheduler::fired(int item, qint64 when)
{
    // The item after it waits for it, whatever its own trigger.
    const int following = item + 1;
    if (following >= m_triggers.size() || m_triggers.at(following).kind != Trigger::Kind::After)
        return -1;
    setNext(following, when + qint64(m_triggers.at(following).afterSeconds) * 1000);
    return following;
}

PlanEvent PlanScheduler::due(int item, qint64 now) const
{
    const Trigger& t = m_triggers.at(item);
    PlanEvent e;
    e.item = item;
    e.due = *m_next.at(item);
    // The latest occurrence that has come; the ones before it were missed.
    for (auto later = NextFire(t, e.due); later && *later <= now; later = NextFire(t, *later)) {
        e.due = *later;
        ++e.missed;
    }
    if (now - e.due > kOnTimeGraceMs) {
        if (m_policy == MissedPolicy::Skip) {
            e.action = PlanEvent::Action::SkipMissed;
            ++e.missed;
        } else {
            e.action = PlanEvent::Action::SendLate;
        }
    }
    return e;
}

QList<PlanEvent> PlanScheduler::advance(qint64 now)
{
    // A clock set back leaves every next time where it was: what fired has
    // fired, and nothing is sent twice.
    std::map<std::pair<qint64, int>, PlanEvent> pending; // by due time, then item order
    QHash<int, qint64> pendingDue;                       // item -> its key's due time
    auto add = [&](const PlanEvent& e) {
        pending.emplace(std::pair{e.due, e.item}, e);
        pendingDue.insert(e.item, e.due);
    };
    for (auto it = m_queue.begin(); it != m_queue.end() && it->first <= now; ++it)
        add(due(it->second, now));
    QList<PlanEvent> events;
    while (!pending.empty()) {
        const PlanEvent e = pending.begin()->second;
        pending.erase(pending.begin());
        pendingDue.remove(e.item);
        setNext(e.item, NextFire(m_triggers.at(e.item), now));
        events << e;
        if (!e.sends())
            continue;
        // An item set off by this one may fall due within the same advance.
        const int following = fired(e.item, e.action == PlanEvent::Action::Send ? e.due : now);
        if (following >= 0 && *m_next.at(following) <= now) {
            if (const auto old = pendingDue.constFind(following); old != pendingDue.constEnd())
                pending.erase({*old, following});
            add(due(following, now));
        }
    }
    return events;
}

std::optional<PlanEvent> PlanScheduler::cue(qint64 now)
{
    const int item = NextCueItem(m_triggers, m_lastCue, m_cueWrap);
    if (item < 0)
        return std::nullopt;
    return cue(item, now);
}

std::optional<PlanEvent> PlanScheduler::cue(int item, qint64 now)
{
    if (item < 0 || item >= m_triggers.size())
        return std::nullopt;
    m_lastCue = item;
    fired(item, now);
    return PlanEvent{item, now, PlanEvent::Action::Send, 0};
}

void PlanScheduler::addItem(const Trigger& trigger, qint64 now)
{
    m_triggers << trigger;
    m_next << std::nullopt;
    setNext(int(m_triggers.size()) - 1, NextFire(trigger, now));
}

void PlanScheduler::changeItem(int item, const Trigger& trigger, qint64 now)
{
    if (item < 0 || item >= m_triggers.size())
        return;
    m_triggers[item] = trigger;
    setNext(item, NextFire(trigger, now));
}

int NextCueItem(const QList<Trigger>& triggers, int lastCue, bool wrap)
{
    const int n = int(triggers.size());
    for (int k = 1; k <= n; ++k) {
        const int item = lastCue + k;
        if (item >= n && !wrap)
            break;
        if (triggers.at(item % n).kind == Trigger::Kind::Cue)
            return item % n;
    }
    return -1;
}

QList<Trigger> PlanTriggers(const Plan& plan)
{
    QList<Trigger> out;
    for (const PlanItem& item : plan.items)
        out << item.trigger;
    return out;
}

std::optional<qint64> PlanScheduler::nextDue() const
{
    if (m_queue.empty())
        return std::nullopt;
    return m_queue.begin()->first;
}

void VisitUpcomingSends(const Plan& plan, qint64 from, qint64 to, const std::function<bool(const PlanEvent&)>& visit)
{
    PlanScheduler scheduler(plan, from);
    for (auto due = scheduler.nextDue(); due && *due <= to; due = scheduler.nextDue())
        for (const PlanEvent& e : scheduler.advance(*due))
            if (!visit(e))
                return;
}

QList<PlanEvent> UpcomingSends(const Plan& plan, qint64 from, qint64 to)
{
    QList<PlanEvent> out;
    VisitUpcomingSends(plan, from, to, [&out](const PlanEvent& e) {
        out << e;
        return true;
    });
    return out;
}
