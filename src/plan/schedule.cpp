#include "plan/schedule.h"

#include <algorithm>

#include <QDateTime>

namespace {

constexpr int kSearchDays = 367;

qint64 at(const QDate& day, const QTime& time)
{
    return QDateTime(day, time).toMSecsSinceEpoch();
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
    const QDate first = QDateTime::fromMSecsSinceEpoch(after).date();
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
    for (const PlanItem& item : plan.items) {
        m_triggers << item.trigger;
        m_next << NextFire(item.trigger, start);
    }
}

int PlanScheduler::fired(int item, qint64 when)
{
    // The item after it waits for it, whatever its own trigger.
    const int following = item + 1;
    if (following >= m_triggers.size() || m_triggers.at(following).kind != Trigger::Kind::After)
        return -1;
    m_next[following] = when + qint64(m_triggers.at(following).afterSeconds) * 1000;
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
    QList<PlanEvent> pending;
    for (int i = 0; i < m_next.size(); ++i)
        if (m_next.at(i) && *m_next.at(i) <= now)
            pending << due(i, now);
    QList<PlanEvent> events;
    while (!pending.isEmpty()) {
        const auto first = std::min_element(pending.begin(), pending.end(), [](const auto& a, const auto& b) {
            return a.due != b.due ? a.due < b.due : a.item < b.item;
        });
        const PlanEvent e = *first;
        pending.erase(first);
        m_next[e.item] = NextFire(m_triggers.at(e.item), now);
        events << e;
        if (!e.sends())
            continue;
        // An item set off by this one may fall due within the same advance.
        const int following = fired(e.item, e.action == PlanEvent::Action::Send ? e.due : now);
        if (following >= 0 && *m_next.at(following) <= now) {
            pending.removeIf([&](const PlanEvent& p) { return p.item == following; });
            pending << due(following, now);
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
    m_next << NextFire(trigger, now);
}

void PlanScheduler::changeItem(int item, const Trigger& trigger, qint64 now)
{
    if (item < 0 || item >= m_triggers.size())
        return;
    m_triggers[item] = trigger;
    m_next[item] = NextFire(trigger, now);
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
    std::optional<qint64> due;
    for (const auto& next : m_next)
        if (next && (!due || *next < *due))
            due = next;
    return due;
}

QList<PlanEvent> UpcomingSends(const Plan& plan, qint64 from, qint64 to)
{
    PlanScheduler scheduler(plan, from);
    QList<PlanEvent> out;
    for (auto due = scheduler.nextDue(); due && *due <= to; due = scheduler.nextDue())
        out << scheduler.advance(*due);
    return out;
}
