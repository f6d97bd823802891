#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QList>
#include <QString>

#include "plan/history.h"
#include "plan/planstate.h"
#include "plan/plan.h"
#include "plan/schedule.h"
#include "settings/settingsfolder.h"

class LineWorker;
struct AddressingInput;

// The addressing a line's send of an item uses, as the window's addressing area would give it.
AddressingInput PlanAddressing(const LineTarget& target);

// A failed send is tried again after a pause that doubles each time, up to a
// bounded number of attempts; the pause never holds up another line.
struct RetryPolicy {
    int attempts = 3;
    int firstPauseMs = 2000;
};

// What one line of a running plan is doing, for a window that shows it.
struct PlanLineState {
    QString name;
    bool sending = false; // a send (or its retry pause) is in progress
    int waiting = 0;      // sends queued behind it
};

// Runs a plan: the scheduler decides what is due, and each line's worker
// (a thread with a link of its own) sends it. Different lines send at the
// same time; on one line the sends keep their order and the line's waits.
// Every send, retry and missed time goes to the history and to the log.
class PlanRunner {
public:
    using Log = std::function<void(const QString& line)>;
    // Each record as it is kept, on the thread that made it (a line's worker, or tick's caller).
    using Recorded = std::function<void(const HistoryRecord& record)>;

    // statePath: where the plan keeps what it last sent (PlanState::pathFor
    // of the plan file), so that a restart judges the times that passed
    // meanwhile by the plan's missed rule; empty keeps nothing between runs.
    PlanRunner(Plan plan, const SettingsFolder& folder, History* history, PlanClock clock, Log log,
               RetryPolicy retry = {}, Recorded recorded = {}, QString statePath = {});
    ~PlanRunner();
    PlanRunner(const PlanRunner&) = delete;
    PlanRunner& operator=(const PlanRunner&) = delete;

    // Hands everything due by the clock's now to the lines.
    void tick();
    // GO: sends the next cue item now. False when none is left to cue.
    bool cue();
    // GO on one item of the plan, whatever its trigger. False when there is no such item.
    bool cue(int item);
    // The plan as the window holds it now: the items appended since the start
    // (with the lines and groups they name) take part from now on.
    void addItems(const Plan& plan);
    // An item changed while the plan runs (its place in the plan stays): its
    // next time is counted from now by its new trigger.
    void changeItem(int item, const PlanItem& changed);
    std::optional<qint64> nextDue() const { return m_scheduler.nextDue(); }
    // True when no line has a send running or waiting (retries included).
    bool idle() const;
    // The lines in the plan's order.
    QList<PlanLineState> lineStates() const;
    // Ends the workers once their send in progress is done; what waits is
    // dropped and logged. Called by the destructor too.
    void stop();

private:
    struct Outgoing;
    void dispatch(const PlanEvent& event);
    // The state written first, then the jobs handed to the lines: a kill in
    // between sends nothing twice, and what was not sent is due again.
    void flush();
    PlanMarks loadState();
    bool cued(const std::optional<PlanEvent>& event);

    Plan m_plan;
    History* m_history;
    PlanClock m_clock;
    Log m_log;
    Recorded m_recorded;
    std::shared_ptr<PlanState> m_state;
    PlanMarks m_resumed; // the marks found at start
    qint64 m_started;
    PlanScheduler m_scheduler;
    QList<std::shared_ptr<LineWorker>> m_workers; // in the order of m_plan.lines
    std::vector<Outgoing> m_outbox;
    // For the workers of lines added while the plan runs.
    SettingsFolder m_folder;
    RetryPolicy m_retry;
};

// How a scheduled send met its time, as the history keeps it.
inline const char* const kTimingOnTime = "on-time";
inline const char* const kTimingLate = "late";
inline const char* const kTimingMissedLate = "missed-late";
inline const char* const kTimingSkipped = "skipped";
inline const char* const kVerifiedConfirmed = "confirmed";
inline const char* const kVerifiedUnconfirmed = "unconfirmed";

// "written", "failed" … as the history keeps them; also what the log shows.
inline const char* const kResultWritten = "written";
inline const char* const kResultFailed = "failed";
inline const char* const kResultSkipped = "skipped";
inline const char* const kResultDropped = "dropped";
