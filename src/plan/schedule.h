#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QString>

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

// Decides which items fire as a clock moves on. Pure: nothing here sleeps or
// reads a clock; the caller passes the time in. Each occurrence is acted on at
// most once, and however far the clock jumps, an item fires at most once per
// advance: a missed stretch never becomes a burst.
class PlanScheduler {
public:
    PlanScheduler(const Plan& plan, qint64 start);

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

    QList<Trigger> m_triggers;
    MissedPolicy m_policy;
    QList<std::optional<qint64>> m_next; // per item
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
