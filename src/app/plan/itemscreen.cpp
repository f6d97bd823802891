#include "app/plan/itemscreen.h"

#include <algorithm>
#include <limits>
#include <utility>

#include <QTemporaryDir>
#include <QThread>

#include "link/line.h"
#include "link/seriallink.h"
#include "link/timing.h"
#include "operator/silentoperator.h"
#include "plan/planops.h"
#include "plan/runner.h"
#include "settings/settingsfolder.h"
#include "sim/screen.h"
#include "sim/simline.h"

namespace {

constexpr int kThumbnailDivisor = 6;
// A read that finds nothing waits this long before it looks again; the
// machine in memory has answered by then or never will.
constexpr int kEmptyReadPauseMs = 5;

// A line that ends in a simulated machine in memory: what is written reaches
// the machines at once, and their answers are there for the next read.
class MachineInMemory : public Line {
public:
    explicit MachineInMemory(SimLine& sim)
        : m_sim(sim)
    {
    }
    int open(int baud) override
    {
        m_baud = baud;
        m_open = true;
        m_input.clear();
        return 0;
    }
    bool isOpen() const override { return m_open; }
    void close() override
    {
        m_sim.idle(m_baud, 0);
        m_open = false;
    }
    void abandon() override { close(); }
    int write(const QByteArray& bytes) override
    {
        m_sim.receive(bytes, m_baud, 0);
        m_input += m_sim.takeDue(std::numeric_limits<qint64>::max());
        return 0;
    }
    int drain() override { return 0; }
    int waitForReadyRead(int timeoutMs) override
    {
        if (m_input.isEmpty())
            timing::sleepMs(std::min(timeoutMs, kEmptyReadPauseMs));
        return 0;
    }
    QByteArray readAll() override { return std::exchange(m_input, {}); }
    void discardInput() override { m_input.clear(); }

private:
    SimLine& m_sim;
    int m_baud = 115200;
    bool m_open = false;
    QByteArray m_input;
};

// Nobody answers a thumbnail's questions, and what goes wrong shows as the screen it leaves.
class ThumbnailOperator : public SilentOperator {
public:
    void message(const QString&, const QString&, Icon) override {}
    bool confirm(const QString&, const QString&, Icon, bool) override { return false; }
};

} // namespace

QImage RenderItemScreen(const Plan& plan, const PlanItem& item)
{
    // The first line the item reaches decides the machine shown; without lines, every machine.
    LineTarget target;
    const QList<LineTarget> spread = SpreadTarget(plan, item.target);
    if (!spread.isEmpty())
        target = spread.first();
    const quint8 address = target.addresses.isEmpty() ? 1 : target.addresses.first();
    constexpr int kBaud = 115200;
    SimLine sim({MachineSetup{address, kBaud, 15}});

    SerialLink link;
    link.setDevice(QStringLiteral("plan-thumbnail"));
    link.setBaudRate(kBaud);
    link.setLineMaker([&sim](const QString&) { return std::make_unique<MachineInMemory>(sim); });
    // A message goes into a slot and keeps its record in the folder: a folder of its own, thrown away.
    QTemporaryDir scratch;
    const SettingsFolder folder(scratch.path());
    ThumbnailOperator op;
    RunPlanItem(link, op, folder, item, PlanAddressing(target), plan.baseDir);
    return screen::render(sim.machines().front().state());
}

QSize ItemScreens::thumbnailSize()
{
    return {screen::kWidth / kThumbnailDivisor, screen::kHeight / kThumbnailDivisor};
}

ItemScreens::ItemScreens(QObject* parent)
    : QObject(parent)
{
}

ItemScreens::~ItemScreens()
{
    if (m_cancel)
        *m_cancel = true;
    for (const QPointer<QThread>& thread : std::as_const(m_threads)) {
        if (thread)
            thread->wait();
    }
}

namespace {
// Carries one batch's pictures from its thread to the GUI thread; lives until the batch ends.
class ScreenBatch : public QObject {
    Q_OBJECT
signals:
    void made(int batch, int row, const QImage& screen);
};
} // namespace

void ItemScreens::render(const Plan& plan, int batch)
{
    if (m_cancel)
        *m_cancel = true;
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    auto* carrier = new ScreenBatch;
    connect(carrier, &ScreenBatch::made, this, &ItemScreens::made);
    QThread* thread = QThread::create([plan, batch, carrier, cancel = m_cancel] {
        for (int row = 0; row < plan.items.size() && !*cancel; ++row) {
            const QImage screen = RenderItemScreen(plan, plan.items.at(row));
            emit carrier->made(batch, row,
                               screen.scaled(thumbnailSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        }
    });
    connect(thread, &QThread::finished, carrier, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    m_threads.removeIf([](const QPointer<QThread>& t) { return t.isNull(); });
    m_threads << thread;
    thread->start(QThread::LowPriority);
}

#include "itemscreen.moc"
