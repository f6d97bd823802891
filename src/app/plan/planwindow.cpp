#include "app/plan/planwindow.h"

#include <algorithm>

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/plan/historyview.h"
#include "app/plan/itemdialog.h"
#include "app/plan/itemscreen.h"
#include "app/plan/plandriver.h"
#include "app/plan/plantexts.h"
#include "app/window/appcontext.h"
#include "app/window/keyboard.h"
#include "operator/operator.h"
#include "plan/schedule.h"

namespace {

enum Column { NameColumn, OpColumn, TargetColumn, TriggerColumn, NextColumn, ScreenColumn, ColumnCount };
const char* const kItemHeaders[ColumnCount] = {"名称", "操作", "目标", "触发", "下次", "画面"};
const QString kErrorTitle = QStringLiteral("错误");
// The countdown and the next times follow the clock by the second.
constexpr int kCountdownMs = 1000;

QString stamp(qint64 ms, const char* format = "MM-dd HH:mm:ss")
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QString::fromLatin1(format));
}

QString timeLeft(qint64 ms)
{
    const qint64 s = std::max<qint64>(0, (ms + 999) / 1000);
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600)
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

QTableWidgetItem* cell(const QString& text)
{
    auto* c = new QTableWidgetItem(text);
    c->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return c;
}

QString resultText(const QString& result)
{
    if (result == QLatin1String("written"))
        return QStringLiteral("已发送");
    if (result == QLatin1String("failed"))
        return QStringLiteral("失败");
    if (result == QLatin1String("skipped"))
        return QStringLiteral("已跳过");
    if (result == QLatin1String("dropped"))
        return QStringLiteral("未发送（计划已停止）");
    return result;
}

} // namespace

PlanWindow::PlanWindow(const AreaServices& services, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_s(services)
{
    setObjectName("PlanWindow");
    setWindowTitle(QStringLiteral("播出计划"));
    m_screens = new ItemScreens(this);
    connect(m_screens, &ItemScreens::made, this, [this](int batch, int row, const QImage& screen) {
        if (batch != m_batch || row >= m_items->rowCount())
            return;
        QTableWidgetItem* c = m_items->item(row, ScreenColumn);
        c->setData(Qt::DecorationRole, QPixmap::fromImage(screen));
        c->setData(Qt::UserRole, true);
        emit thumbnailShown(row);
    });
    build();
    showPlan();
}

PlanWindow::~PlanWindow()
{
    // The runner ends on its own thread; nothing waits for it here.
    if (m_driver)
        m_driver->stopLater();
}

void PlanWindow::build()
{
    auto makeButton = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    m_openButton = makeButton("PlanOpenButton", QStringLiteral("打开计划"));
    m_saveButton = makeButton("PlanSaveButton", QStringLiteral("保存计划"));
    m_removeButton = makeButton("PlanRemoveButton", QStringLiteral("删除此项"));
    m_editButton = makeButton("PlanEditButton", QStringLiteral("修改此项…"));
    m_editButton->setToolTip(QStringLiteral("此项的名称、触发方式和目标（也可双击此项）"));
    m_runButton = makeButton("PlanRunButton", QStringLiteral("开始运行"));
    m_goButton = makeButton("PlanGoButton", QStringLiteral("GO（F9）"));
    m_goButton->setToolTip(QStringLiteral("立即发送下一个等待 GO 的项"));
    m_historyButton = makeButton("PlanHistoryButton", QStringLiteral("发送历史"));
    m_fileLabel = new QLabel(this);
    m_fileLabel->setObjectName("PlanFileLabel");

    m_items = new QTableWidget(0, ColumnCount, this);
    m_items->setObjectName("PlanItems");
    QStringList headers;
    for (const char* h : kItemHeaders)
        headers << QString::fromUtf8(h);
    m_items->setHorizontalHeaderLabels(headers);
    m_items->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_items->setSelectionMode(QAbstractItemView::SingleSelection);
    m_items->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_items->setIconSize(ItemScreens::thumbnailSize());
    m_items->verticalHeader()->setDefaultSectionSize(ItemScreens::thumbnailSize().height() + 6);
    m_items->horizontalHeader()->setStretchLastSection(true);

    m_countdown = new QLabel(this);
    m_countdown->setObjectName("PlanCountdown");
    QFont big = m_countdown->font();
    big.setPointSizeF(big.pointSizeF() * 1.3);
    big.setBold(true);
    m_countdown->setFont(big);

    m_lines = new QTableWidget(0, 3, this);
    m_lines->setObjectName("PlanLines");
    m_lines->setHorizontalHeaderLabels({QStringLiteral("线路"), QStringLiteral("端口"), QStringLiteral("状态")});
    m_lines->horizontalHeader()->setStretchLastSection(true);
    m_lines->verticalHeader()->hide();
    m_lines->setMaximumHeight(130);

    auto* top = new QHBoxLayout;
    for (QWidget* w :
         {static_cast<QWidget*>(m_openButton), static_cast<QWidget*>(m_saveButton), static_cast<QWidget*>(m_editButton),
          static_cast<QWidget*>(m_removeButton), static_cast<QWidget*>(m_fileLabel)})
        top->addWidget(w);
    top->addStretch(1);
    top->addWidget(m_historyButton);
    auto* run = new QHBoxLayout;
    run->addWidget(m_runButton);
    run->addWidget(m_goButton);
    run->addWidget(m_countdown, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_items, 1);
    layout->addLayout(run);
    layout->addWidget(m_lines);
    resize(900, 640);

    connect(m_openButton, &QPushButton::clicked, this, &PlanWindow::chooseFile);
    connect(m_saveButton, &QPushButton::clicked, this, &PlanWindow::chooseSaveFile);
    connect(m_removeButton, &QPushButton::clicked, this, &PlanWindow::removeItem);
    connect(m_editButton, &QPushButton::clicked, this, [this] { editItem(m_items->currentRow()); });
    connect(m_items, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { editItem(row); });
    connect(m_runButton, &QPushButton::clicked, this, [this] { running() ? stopPlan() : startPlan(); });
    connect(m_goButton, &QPushButton::clicked, this, &PlanWindow::go);
    connect(m_historyButton, &QPushButton::clicked, this, &PlanWindow::openHistory);
    auto* goKey = new QShortcut(QKeySequence(kGoKey), this);
    connect(goKey, &QShortcut::activated, this, &PlanWindow::go);
    CloseOnEscape(this);

    m_tick = new QTimer(this);
    m_tick->setInterval(kCountdownMs);
    connect(m_tick, &QTimer::timeout, this, &PlanWindow::updateCountdown);
    m_tick->start();
}

bool PlanWindow::openFile(const QString& path)
{
    const PlanLoad load = LoadPlanFile(path);
    if (!load.plan) {
        m_s.op.message(QStringLiteral("无法打开计划 %1：\r\n%2")
                           .arg(QDir::toNativeSeparators(path), load.errors.join(QStringLiteral("\r\n"))),
                       kErrorTitle, Operator::Icon::Critical);
        return false;
    }
    if (running())
        stopPlan();
    m_plan = *load.plan;
    m_path = path;
    m_lastCue = -1;
    m_lastRecord.clear();
    showPlan();
    return true;
}

bool PlanWindow::saveFile(const QString& path)
{
    if (!SettingsFolder::writeBytes(path, PlanToJson(m_plan))) {
        m_s.op.saveFailed(QDir::toNativeSeparators(path));
        return false;
    }
    m_path = path;
    // A new plan's files are found beside it from now on; an opened plan keeps the folder its lines name files in.
    if (m_plan.baseDir.isEmpty())
        m_plan.baseDir = QFileInfo(path).absolutePath();
    m_fileLabel->setText(QFileInfo(path).fileName());
    return true;
}

void PlanWindow::addItem(PlanItem item, const AddressingInput& addressing)
{
    if (m_plan.lines.isEmpty() && m_defaultLine)
        m_plan.lines << m_defaultLine();
    const QString line = m_plan.lines.isEmpty() ? QString() : m_plan.lines.first().name;
    item.target = {};
    if (addressing.mode == AddressingMode::Specified && !line.isEmpty()) {
        if (const auto address = AddressFieldValue(addressing.addressText)) {
            item.target.kind = PlanTarget::Kind::Address;
            item.target.line = line;
            item.target.address = *address;
        }
    } else if (addressing.mode == AddressingMode::Queue && !line.isEmpty() && !addressing.checkedCodes.isEmpty()) {
        // The queue becomes a group of its own on the line, found again by its name.
        PlanGroup group;
        group.name = QStringLiteral("地址队列 ") + addressing.checkedCodes.join(u',');
        for (const QString& code : addressing.checkedCodes)
            group.members << GroupMember{line, quint8(code.toInt())};
        if (!m_plan.group(group.name))
            m_plan.groups << group;
        item.target.kind = PlanTarget::Kind::Group;
        item.target.group = group.name;
    }
    item.name = UniqueItemName(m_plan, item.name);
    m_plan.items << item;
    showPlan();
    m_items->selectRow(int(m_plan.items.size()) - 1);
    // The runner holds the plan it was started with.
    if (running())
        m_s.op.timedNotice(QStringLiteral("计划正在运行：新加入的项在下次开始运行时生效"), 3000);
}

void PlanWindow::removeItem()
{
    const int row = m_items->currentRow();
    if (row < 0 || row >= m_plan.items.size() || running())
        return;
    m_plan.items.removeAt(row);
    showPlan();
}

void PlanWindow::editItem(int row)
{
    if (row < 0 || row >= m_plan.items.size() || running())
        return;
    auto* dialog = new ItemDialog(m_plan, m_plan.items.at(row), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The item is found again by what it was: the plan may have been opened anew meanwhile.
    const PlanItem before = m_plan.items.at(row);
    connect(dialog, &QDialog::accepted, this, [this, dialog, row, before] {
        if (row >= m_plan.items.size() || running() || m_plan.items.at(row).name != before.name ||
            m_plan.items.at(row).params != before.params)
            return;
        m_plan.items[row] = dialog->item();
        showPlan(false);
        m_items->selectRow(row);
    });
    dialog->open();
}

void PlanWindow::showPlan(bool screensToo)
{
    m_fileLabel->setText(m_path.isEmpty() ? QStringLiteral("（未保存的新计划）") : QFileInfo(m_path).fileName());
    const qint64 t = now();
    const int cueRow = nextCueRow();
    m_items->setRowCount(int(m_plan.items.size()));
    for (int row = 0; row < m_plan.items.size(); ++row) {
        const PlanItem& item = m_plan.items.at(row);
        const QString next = nextText(row, t, cueRow);
        const QString texts[ColumnCount] = {item.name,
                                            plantexts::operation(item.op),
                                            plantexts::target(item.target),
                                            plantexts::trigger(item.trigger),
                                            next,
                                            QString()};
        for (int c = 0; c < ColumnCount; ++c) {
            // The thumbnail stays while only the times change.
            if (c == ScreenColumn && m_items->item(row, c) && !screensToo)
                continue;
            m_items->setItem(row, c, cell(texts[c]));
        }
    }
    m_items->resizeColumnsToContents();
    m_items->setColumnWidth(ScreenColumn, ItemScreens::thumbnailSize().width() + 8);
    // Every item's screen again when the items or their order may have changed.
    if (screensToo)
        m_screens->render(m_plan, ++m_batch);
    showLines();
    updateCountdown();
    m_goButton->setEnabled(running() && cueRow >= 0);
    m_saveButton->setEnabled(!m_plan.items.isEmpty() || !m_plan.lines.isEmpty());
}

QString PlanWindow::nextText(int row, qint64 t, int cueRow) const
{
    const Trigger& trigger = m_plan.items.at(row).trigger;
    switch (trigger.kind) {
    case Trigger::Kind::Cue: return row == cueRow ? QStringLiteral("下一个 GO") : QStringLiteral("GO");
    case Trigger::Kind::After: return QStringLiteral("随前项");
    default: break;
    }
    const auto due = NextFire(trigger, t);
    return due ? stamp(*due) : QStringLiteral("不再发送");
}

void PlanWindow::showLines()
{
    m_lines->setRowCount(int(m_plan.lines.size()));
    for (int row = 0; row < m_plan.lines.size(); ++row) {
        const PlanLine& line = m_plan.lines.at(row);
        m_lines->setItem(row, 0, cell(line.name));
        m_lines->setItem(row, 1, cell(QStringLiteral("%1，%2").arg(line.port).arg(line.baud)));
        m_lines->setItem(row, 2, cell(lineStateText(line.name)));
    }
    // The state takes the rest of the width, however short it is now.
    m_lines->resizeColumnToContents(0);
    m_lines->resizeColumnToContents(1);
}

QString PlanWindow::lineStateText(const QString& line) const
{
    QStringList parts;
    if (!running()) {
        parts << QStringLiteral("未运行");
    } else {
        for (const PlanLineState& s : m_lineStates) {
            if (s.name != line)
                continue;
            parts << (s.sending ? QStringLiteral("正在发送") : QStringLiteral("空闲"));
            if (s.waiting > 0)
                parts << QStringLiteral("另有 %1 项等待").arg(s.waiting);
        }
    }
    if (const auto r = m_lastRecord.constFind(line); r != m_lastRecord.cend()) {
        QString last = QStringLiteral("上次 %1 %2：%3").arg(stamp(r->time, "HH:mm:ss"), r->item, resultText(r->result));
        if (r->result != QLatin1String("written") && !r->detail.isEmpty())
            last += QStringLiteral("（%1）").arg(r->detail);
        parts << last;
    }
    return parts.join(QStringLiteral("；"));
}

int PlanWindow::nextCueRow() const
{
    // As the runner picks it: the next cue item after the last one cued, round the plan.
    const int n = int(m_plan.items.size());
    for (int step = 1; step <= n; ++step) {
        const int row = (m_lastCue + step) % n;
        if (m_plan.items.at(row).trigger.kind == Trigger::Kind::Cue)
            return row;
    }
    return -1;
}

QString PlanWindow::countdownText(qint64 t) const
{
    std::optional<qint64> due;
    QString what;
    if (running()) {
        due = m_runnerNextDue;
    } else {
        for (const PlanItem& item : m_plan.items) {
            const auto next = NextFire(item.trigger, t);
            if (next && (!due || *next < *due)) {
                due = next;
                what = item.name;
            }
        }
    }
    if (running() && due) {
        // The runner says when; the item is the first whose own time that is (an item after another has none).
        for (const PlanItem& item : m_plan.items)
            if (const auto next = NextFire(item.trigger, *due - 1); next && *next == *due && what.isEmpty())
                what = item.name;
    }
    if (!due)
        return QStringLiteral("没有定时项");
    const QString item = what.isEmpty() ? QString() : QStringLiteral("“%1” ").arg(what);
    return QStringLiteral("下一定时项 %1%2，还有 %3").arg(item, stamp(*due), timeLeft(*due - t));
}

void PlanWindow::updateCountdown()
{
    const qint64 t = now();
    m_countdown->setText(countdownText(t));
    const int cueRow = nextCueRow();
    for (int row = 0; row < m_plan.items.size() && row < m_items->rowCount(); ++row) {
        const QString next = nextText(row, t, cueRow);
        if (QTableWidgetItem* c = m_items->item(row, NextColumn); c && c->text() != next)
            c->setText(next);
    }
}

void PlanWindow::startPlan()
{
    if (running() || m_plan.items.isEmpty())
        return;
    m_driver = PlanDriver::start(m_plan, m_s.ctx.folder, m_clock, m_path);
    connect(m_driver, &PlanDriver::recorded, this, &PlanWindow::onRecorded);
    connect(m_driver, &PlanDriver::looked, this, &PlanWindow::onLooked);
    connect(m_driver, &PlanDriver::nothingToCue, this,
            [this] { m_s.op.timedNotice(QStringLiteral("计划中没有等待 GO 的项"), 2000); });
    connect(m_driver, &PlanDriver::stopped, this, &PlanWindow::planStopped);
    m_lastCue = -1;
    m_runButton->setText(QStringLiteral("停止运行"));
    m_openButton->setEnabled(false);
    m_removeButton->setEnabled(false);
    m_editButton->setEnabled(false);
    showPlan(false);
}

void PlanWindow::stopPlan()
{
    if (!m_driver)
        return;
    m_driver->stopLater();
    m_driver = nullptr;
    m_runnerNextDue.reset();
    m_lineStates.clear();
    m_runButton->setText(QStringLiteral("开始运行"));
    m_openButton->setEnabled(true);
    m_removeButton->setEnabled(true);
    m_editButton->setEnabled(true);
    showPlan(false);
}

void PlanWindow::go()
{
    if (!m_driver)
        return;
    const int row = nextCueRow();
    if (row < 0)
        return;
    m_lastCue = row;
    m_driver->cueLater();
    showPlan(false);
}

void PlanWindow::onRecorded(const HistoryRecord& record)
{
    if (!record.line.isEmpty())
        m_lastRecord.insert(record.line, record);
    showLines();
}

void PlanWindow::onLooked(qint64 nextDue, const QList<PlanLineState>& lines)
{
    if (!running())
        return;
    m_runnerNextDue = nextDue >= 0 ? std::optional<qint64>(nextDue) : std::nullopt;
    m_lineStates = lines;
    showLines();
    updateCountdown();
}

void PlanWindow::chooseFile()
{
    const QString dir = QDir(m_s.ctx.folder.saveDir()).filePath(QStringLiteral("plans"));
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("打开计划"), dir, QStringLiteral("计划 (*.json)"));
    if (!path.isEmpty())
        openFile(path);
}

void PlanWindow::chooseSaveFile()
{
    const QString dir = QDir(m_s.ctx.folder.saveDir()).filePath(QStringLiteral("plans"));
    QDir().mkpath(dir);
    const QString start = m_path.isEmpty() ? QDir(dir).filePath(QStringLiteral("计划.json")) : m_path;
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("保存计划"), start, QStringLiteral("计划 (*.json)"));
    if (!path.isEmpty())
        saveFile(path);
}

void PlanWindow::openHistory()
{
    if (!m_history)
        m_history = new HistoryView(m_s, this);
    m_history->reload();
    m_history->show();
    m_history->raise();
}
