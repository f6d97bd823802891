#pragma once

#include <memory>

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

    // How often the clock is looked at: a stop or a clock jump is seen within it.
    static constexpr int kLookMs = 200;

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
    void look();
    void cue(int item);
    void finish();

    Plan m_plan;
    SettingsFolder m_folder;
    PlanClock m_clock;
    QString m_statePath;
    std::unique_ptr<History> m_history;
    std::unique_ptr<PlanRunner> m_runner;
    QTimer* m_timer = nullptr;
};
