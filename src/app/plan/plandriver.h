#pragma once

#include <memory>
#include <optional>

#include <QElapsedTimer>

#include <QList>
#include <QObject>

#include "plan/runner.h"

class QTimer;

// Runs a plan with the core runner on a thread of its own, so that the window
// never waits: not for a send, a retry pause, nor for the end of the send in
// progress when the plan stops. The window talks to it only through queued
// calls and hears from it through signals.
class PlanDriver : public QObject {
    Q_OBJECT
public:
    // Starts the thread and the plan on it. The driver deletes itself (and
    // its thread) once stopped. planFile: where the plan is kept, so that it
    // picks up after its last run as `captionctl plan run` does; empty for a
    // plan not saved yet, which keeps nothing between runs.
    static PlanDriver* start(const Plan& plan, const SettingsFolder& folder, PlanClock clock,
                             const QString& planFile = {});

    // From the GUI thread: GO on the item the window shows as next (or one the
    // operator chose); and the stop, which returns at once (stopped() follows).
    void cueLater(int item);
    void stopLater();
    // The window's plan after an item was added (appended) or changed in place.
    void addLater(const Plan& plan);
    void changeLater(int item, const PlanItem& changed);

    // The driver sleeps until the next time anything is due. While a line sends
    // or holds a queue it looks at the lines this often, so that the window
    // shows them; and it compares the plan's clock with a steady one this
    // often, so that a change of the clock (the operator's, the time
    // service's) is seen within it, not at the next time it had armed for.
    static constexpr int kLineLookMs = 200;
    static constexpr int kClockCheckMs = 1000;
    // A difference between the two clocks above this counts as a change of the clock.
    static constexpr qint64 kClockJumpMs = 500;
    // The longest single sleep, whatever is due.
    static constexpr qint64 kLongestSleepMs = 60 * 60 * 1000;

    // How long the driver sleeps after a look at now: until nextDue (at once
    // when it has passed), not longer than kLineLookMs while a line is busy.
    static int sleepMs(std::optional<qint64> nextDue, qint64 now, bool linesBusy);

signals:
    // The history record of every send, retry and skipped time, as it is kept.
    void recorded(const HistoryRecord& record);
    // After each look at the clock: the next time anything is due (-1 for none) and the lines.
    void looked(qint64 nextDue, const QList<PlanLineState>& lines);
    // GO found no cued item.
    void nothingToCue();
    // The runner has ended: the sends in progress are done, what waited is dropped.
    void stopped();

private:
    PlanDriver(Plan plan, const SettingsFolder& folder, PlanClock clock, QString statePath);
    void begin();
    // Hands what is due to the lines, tells the window, and sleeps until the next wake.
    void look();
    void arm();
    void checkClock();
    void cue(int item);
    void finish();

    Plan m_plan;
    SettingsFolder m_folder;
    PlanClock m_clock;
    QString m_statePath;
    std::unique_ptr<History> m_history;
    std::unique_ptr<PlanRunner> m_runner;
    QTimer* m_wake = nullptr;
    QTimer* m_clockCheck = nullptr;
    QElapsedTimer m_steady;
    qint64 m_clockOffset = 0; // the plan's clock minus the steady one, at the last look
};
