#pragma once

#include <functional>
#include <optional>
#include <set>
#include <utility>

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "plan/plan.h"

// Times are milliseconds since the epoch; days and times of day are those of
// the local time zone.

// The clock a plan runs on: the system's, or a test's.
using PlanClock = std::function<qint64()>;
qint64 SystemClockNow();

// The first time after `after` (strictly) at which an At or Every trigger
// fires; nullopt for the other kinds or when it never fires again (dates all
// past, or none within a year and a day).
std::optional<qint64> NextFire(const Trigger& trigger, qint64 after);

// An occurrence counts as on time while it is no older than this when the
// scheduler looks: a loop that wakes a little late sends it as usual.
inline constexpr qint64 kOnTimeGraceMs = 60 * 1000;

struct PlanEvent {
    enum class Action {
        Send,       // on time
        SendLate,   // missed, its latest occurrence sent once (MissedPolicy::SendLatest)
        SkipMissed, // missed and not sent (MissedPolicy::Skip)
    };
    int item = -1;
    qint64 due = 0;
    Action action = Action::Send;
    int missed = 0; // earlier occurrences passed over unsent
    bool sends() const { return action != Action::SkipMissed; }
};

// What a runner kept of an item when it stopped: the occurrence it last acted
// on (sent or skipped) and when it did. lines: the lines whose sends of that
// occurrence had not ended (a kill in the middle of them); it is then due
// again, on those lines.
struct ItemMark {
    qint64 due = 0;
    qint64 fired = 0;
    QStringList lines;
    bool unfinished() const { return !lines.isEmpty(); }
    bool operator==(const ItemMark&) const = default;
};
// By item name.
using PlanMarks = QHash<QString, ItemMark>;

// A mark further ahead of the clock than this was written by a clock that was
// wrong (a year ahead, say) and is not believed; a clock set back by less
// (a correction, the hour a DST change repeats) keeps its marks.
inline constexpr qint64 kMarkAheadLimitMs = 24 * 3600 * 1000;

// Decides which items fire as a clock moves on. Pure: nothing here sleeps or
// reads a clock; the caller passes the time in. Each occurrence is acted on at
// most once, and however far the clock jumps, an item fires at most once per
// advance: a missed stretch never becomes a burst.
class PlanScheduler {
public:
    // Everything strictly after start (a listing of what comes).
    PlanScheduler(const Plan& plan, qint64 start);
    // A runner starting at now after a stop: each item goes on after the
    // occurrence its mark names, so what passed meanwhile is judged by the
    // plan's missed rule on the first advance, and nothing marked is due
    // again. An item without a mark goes on from watchedFrom, when the
    // stopped runner started looking (nothing of it came due while that one
    // looked, or it would have a mark); on a first start, from now less the
    // on-time grace.
    PlanScheduler(const Plan& plan, qint64 now, const PlanMarks& marks, std::optional<qint64> watchedFrom = {});

    // Everything due up to now, in order of due time (then item order).
    QList<PlanEvent> advance(qint64 now);
    // GO: the next cue item in plan order after the last one cued; nullopt
    // once the last has gone (unless the plan wraps round) or when there is
    // none. Items after it follow as usual.
    std::optional<PlanEvent> cue(qint64 now);
    // GO on one chosen item, whatever its trigger; the next GO goes on from it.
    std::optional<PlanEvent> cue(int item, qint64 now);
    // An item appended to the plan while it runs: it takes part from now on.
    void addItem(const Trigger& trigger, qint64 now);
    // An item whose trigger changed while the plan runs: its next time is counted from now.
    void changeItem(int item, const Trigger& trigger, qint64 now);
    // The earliest time anything is due; nullopt when nothing ever is again.
    std::optional<qint64> nextDue() const;

private:
    // The item an After trigger ties to this one, now due at when + its delay; -1 for none.
    int fired(int item, qint64 when);
    // The event of a due item: its latest occurrence up to now, judged by the policy.
    PlanEvent due(int item, qint64 now) const;
    void setNext(int item, std::optional<qint64> when);

    QList<Trigger> m_triggers;
    MissedPolicy m_policy;
    QList<std::optional<qint64>> m_next; // per item
    // The same times in order, so that a plan of thousands of items finds
    // what is due without looking at every item.
    std::set<std::pair<qint64, int>> m_queue;
    int m_lastCue = -1;
    bool m_cueWrap = false;
};

// The item GO sends after lastCue (-1: none cued yet): the next cue item in
// plan order, round to the start only when wrap; -1 when there is none.
int NextCueItem(const QList<Trigger>& triggers, int lastCue, bool wrap);
QList<Trigger> PlanTriggers(const Plan& plan);

// What a plan would send between from and to (cue items and what follows
// them left out): the events a scheduler started at `from` gives.
QList<PlanEvent> UpcomingSends(const Plan& plan, qint64 from, qint64 to);
// The same one at a time, without keeping them: a day of thousands of
// repeating items is millions of sends. visit returns false to end early.
void VisitUpcomingSends(const Plan& plan, qint64 from, qint64 to, const std::function<bool(const PlanEvent&)>& visit);
