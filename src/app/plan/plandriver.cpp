/*
 * Runs a plan on a thread of its own. start moves a new driver to a new thread, and begin, run
 * there once the thread starts, makes the history, the runner and two timers. The *Later methods
 * queue work onto that thread, so the runner is only touched there. look ticks the runner, reports
 * the next due time and line states, and arm sets the single-shot wake timer; a second timer
 * notices wall-clock jumps. stopLater leads to finish, which drops the runner, emits stopped and
 * quits the thread, whose finished signal deletes both driver and thread.
 */
#include "app/plan/plandriver.h"

#include <algorithm>
#include <cstdlib>

#include <QThread>
#include <QTimer>

PlanDriver::PlanDriver(Plan plan, const SettingsFolder& folder, PlanClock clock, QString statePath)
    : m_plan(std::move(plan))
    , m_folder(folder)
    , m_clock(std::move(clock))
    , m_statePath(std::move(statePath))
{
}

PlanDriver* PlanDriver::start(const Plan& plan, const SettingsFolder& folder, PlanClock clock, const QString& planFile)
{
    // An empty plan file gives an empty state path.
    auto* driver = new PlanDriver(plan, folder, std::move(clock),
                                  planFile.isEmpty() ? QString() : PlanState::pathFor(folder, planFile));
    auto* thread = new QThread;
    thread->setObjectName(QStringLiteral("plan"));
    // Moved before the thread starts, so begin, the timers and every queued call run on the plan
    // thread.
    driver->moveToThread(thread);
    connect(thread, &QThread::started, driver, &PlanDriver::begin);
    connect(thread, &QThread::finished, driver, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return driver;
}

void PlanDriver::cueLater(int item)
{
    // Queued so the cue runs on the plan thread, not the caller's.
    QMetaObject::invokeMethod(
        this, [this, item] { cue(item); }, Qt::QueuedConnection);
}

void PlanDriver::addLater(const Plan& plan)
{
    QMetaObject::invokeMethod(
        this,
        [this, plan] {
            // Before begin or after finish there is no runner and the change is dropped.
            if (!m_runner)
                return;
            m_runner->addItems(plan);
            look();
        },
        Qt::QueuedConnection);
}

void PlanDriver::changeLater(int item, const PlanItem& changed)
{
    QMetaObject::invokeMethod(
        this,
        [this, item, changed] {
            if (!m_runner)
                return;
            m_runner->changeItem(item, changed);
            look();
        },
        Qt::QueuedConnection);
}

void PlanDriver::stopLater()
{
    QMetaObject::invokeMethod(this, &PlanDriver::finish, Qt::QueuedConnection);
}

void PlanDriver::begin()
{
    m_history = std::make_unique<History>(History::folderFor(m_folder.saveDir()));
    // The log goes to the history already; the window shows the records themselves.
    // A record (made on a line's thread) says a line's state has changed: the window hears it at once.
    m_runner = std::make_unique<PlanRunner>(
        m_plan, m_folder, m_history.get(), m_clock, [](const QString&) {}, RetryPolicy{},
        [this](const HistoryRecord& r) {
            // Runs on a line's thread: the record is emitted directly, and look is queued back to
            // the plan thread.
            emit recorded(r);
            QMetaObject::invokeMethod(this, &PlanDriver::look, Qt::QueuedConnection);
        },
        m_statePath);
    m_wake = new QTimer(this);
    m_wake->setObjectName(QStringLiteral("PlanWake"));
    m_wake->setSingleShot(true);
    // A due time is kept to the millisecond, not to the 5 % a coarse timer allows.
    m_wake->setTimerType(Qt::PreciseTimer);
    connect(m_wake, &QTimer::timeout, this, &PlanDriver::look);
    m_clockCheck = new QTimer(this);
    m_clockCheck->setInterval(kClockCheckMs);
    connect(m_clockCheck, &QTimer::timeout, this, &PlanDriver::checkClock);
    // The steady timer is the reference against which wall-clock jumps are measured.
    m_steady.start();
    m_clockCheck->start();
    look();
}

int PlanDriver::sleepMs(std::optional<qint64> nextDue, qint64 now, bool linesBusy)
{
    // Example: due at 5000 with now 2000 gives 3000, capped at kLongestSleepMs; a time already
    // past gives 0, and no due time gives the longest sleep. Busy lines cap it at kLineLookMs.
    qint64 sleep = nextDue ? std::clamp(*nextDue - now, qint64(0), kLongestSleepMs) : kLongestSleepMs;
    if (linesBusy)
        sleep = std::min(sleep, qint64(kLineLookMs));
    return int(sleep);
}

void PlanDriver::look()
{
    if (!m_runner)
        return;
    m_runner->tick();
    emit looked(m_runner->nextDue().value_or(-1), m_runner->lineStates());
    arm();
}

void PlanDriver::arm()
{
    const qint64 now = m_clock();
    // Wall time minus steady time; checkClock compares against this to spot a clock change.
    m_clockOffset = now - m_steady.elapsed();
    m_wake->start(sleepMs(m_runner->nextDue(), now, !m_runner->idle()));
}

void PlanDriver::checkClock()
{
    // When the clock has moved by more than kClockJumpMs against the steady timer, look re-plans
    // at once rather than waiting for the wake timer.
    if (m_runner && std::abs(m_clock() - m_steady.elapsed() - m_clockOffset) > kClockJumpMs)
        look();
}

void PlanDriver::cue(int item)
{
    if (!m_runner)
        return;
    if (!m_runner->cue(item))
        emit nothingToCue();
    // Reports the new state without ticking, then re-arms for the next due time.
    emit looked(m_runner->nextDue().value_or(-1), m_runner->lineStates());
    arm();
}

void PlanDriver::finish()
{
    if (m_wake)
        m_wake->stop();
    if (m_clockCheck)
        m_clockCheck->stop();
    // Waits here, on the plan's thread, for the sends in progress.
    m_runner.reset();
    // Emitted only after the runner is gone; quit then fires finished, which deletes the driver
    // and the thread.
    emit stopped();
    thread()->quit();
}
