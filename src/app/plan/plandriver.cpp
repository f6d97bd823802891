#include "app/plan/plandriver.h"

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
    auto* driver = new PlanDriver(plan, folder, std::move(clock),
                                  planFile.isEmpty() ? QString() : PlanState::pathFor(folder, planFile));
    auto* thread = new QThread;
    thread->setObjectName(QStringLiteral("plan"));
    driver->moveToThread(thread);
    connect(thread, &QThread::started, driver, &PlanDriver::begin);
    connect(thread, &QThread::finished, driver, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return driver;
}

void PlanDriver::cueLater(int item)
{
    QMetaObject::invokeMethod(
        this, [this, item] { cue(item); }, Qt::QueuedConnection);
}

void PlanDriver::addLater(const Plan& plan)
{
    QMetaObject::invokeMethod(
        this,
        [this, plan] {
            if (m_runner)
                m_runner->addItems(plan);
        },
        Qt::QueuedConnection);
}

void PlanDriver::changeLater(int item, const PlanItem& changed)
{
    QMetaObject::invokeMethod(
        this,
        [this, item, changed] {
            if (m_runner)
                m_runner->changeItem(item, changed);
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
    m_runner = std::make_unique<PlanRunner>(
        m_plan, m_folder, m_history.get(), m_clock, [](const QString&) {}, RetryPolicy{},
        [this](const HistoryRecord& r) { emit recorded(r); }, m_statePath);
    m_timer = new QTimer(this);
    m_timer->setInterval(kLookMs);
    connect(m_timer, &QTimer::timeout, this, &PlanDriver::look);
    m_timer->start();
    look();
}

void PlanDriver::look()
{
    if (!m_runner)
        return;
    m_runner->tick();
    emit looked(m_runner->nextDue().value_or(-1), m_runner->lineStates());
}

void PlanDriver::cue(int item)
{
    if (!m_runner)
        return;
    if (!m_runner->cue(item))
        emit nothingToCue();
    emit looked(m_runner->nextDue().value_or(-1), m_runner->lineStates());
}

void PlanDriver::finish()
{
    if (m_timer)
        m_timer->stop();
    // Waits here, on the plan's thread, for the sends in progress.
    m_runner.reset();
    emit stopped();
    thread()->quit();
}
