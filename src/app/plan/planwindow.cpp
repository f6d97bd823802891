/*
 * Builds the plan window: a table of items, the run controls with a countdown, a status line and a
 * table of lines. The plan lives in m_plan and its file in m_path, and every edit goes through
 * edited(), which saves at once to an opened file or marks a new one unsaved. Starting hands a
 * copy of the plan to a PlanDriver. From then on the window sends it only queued requests (cue,
 * add, change, stop) and learns the runner's next due time and line states from its signals, which
 * onLooked and onRecorded keep for the tables. While the plan runs the items keep their places,
 * and a one-second timer refreshes the countdown and the next-time column.
 */
#include "app/plan/planwindow.h"

#include <algorithm>

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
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
#include "app/common/appcontext.h"
#include "app/common/keyboard.h"
#include "operator/operator.h"
#include "plan/schedule.h"

namespace {

// The enum order must match kItemHeaders and the texts array in showPlan; ColumnCount, last, is
// the number of columns.
enum Column { NameColumn, OpColumn, EffectColumn, TargetColumn, TriggerColumn, NextColumn, ScreenColumn, ColumnCount };
const char* const kItemHeaders[ColumnCount] = {"名称", "操作", "对字幕机", "目标", "触发", "下次", "画面"};
const QString kErrorTitle = QStringLiteral("错误");
// The countdown and the next times follow the clock by the second.
constexpr int kCountdownMs = 1000;

// ms counts from the epoch and is shown in local time.
QString stamp(qint64 ms, const char* format = "MM-dd HH:mm:ss")
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QString::fromLatin1(format));
}

// Rounds up to whole seconds so that a time still pending never shows 0:00:00, and clamps
// negatives to 0. For example, 3,661,001 ms becomes 3662 s, shown as "1:01:02". Hours are neither
// padded nor capped.
QString timeLeft(qint64 ms)
{
    const qint64 s = std::max<qint64>(0, (ms + 999) / 1000);
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600)
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

// The flags leave out ItemIsEditable, so a cell can be selected but never edited in place.
QTableWidgetItem* cell(const QString& text)
{
    auto* c = new QTableWidgetItem(text);
    c->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return c;
}

// A result not listed here is shown as it was recorded.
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
    // showPlan raises m_batch each time it renders anew, so a thumbnail from an older batch, or
    // for a row that no longer exists, is dropped. UserRole true marks a cell that shows its
    // screen.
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

// m_driver is null once the plan has stopped, so only a running driver is told to stop, and it
// deletes itself afterwards.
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
    m_upButton = makeButton("PlanUpButton", QStringLiteral("上移"));
    m_downButton = makeButton("PlanDownButton", QStringLiteral("下移"));
    m_editButton = makeButton("PlanEditButton", QStringLiteral("修改此项…"));
    m_editButton->setToolTip(QStringLiteral("此项的名称、触发方式和目标（也可双击此项）"));
    m_runButton = makeButton("PlanRunButton", QStringLiteral("开始运行"));
    m_goButton = makeButton("PlanGoButton", QStringLiteral("GO（F9）"));
    m_goButton->setToolTip(QStringLiteral("立即发送标着“下一个 GO”的项"));
    m_goItemButton = makeButton("PlanGoItemButton", QStringLiteral("GO 此项"));
    m_goItemButton->setToolTip(QStringLiteral("立即发送选中的项，之后的 GO 从它往下接着发送"));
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
    // Each row is as tall as a thumbnail plus a small margin.
    m_items->verticalHeader()->setDefaultSectionSize(ItemScreens::thumbnailSize().height() + 6);
    m_items->horizontalHeader()->setStretchLastSection(true);
    m_items->setContextMenuPolicy(Qt::CustomContextMenu);

    m_countdown = new QLabel(this);
    m_countdown->setObjectName("PlanCountdown");
    QFont big = m_countdown->font();
    big.setPointSizeF(big.pointSizeF() * 1.3);
    big.setBold(true);
    m_countdown->setFont(big);
    m_status = new QLabel(this);
    m_status->setObjectName("PlanStatus");
    m_status->setWordWrap(true);

    m_lines = new QTableWidget(0, 3, this);
    m_lines->setObjectName("PlanLines");
    m_lines->setHorizontalHeaderLabels({QStringLiteral("线路"), QStringLiteral("端口"), QStringLiteral("状态")});
    m_lines->horizontalHeader()->setStretchLastSection(true);
    m_lines->verticalHeader()->hide();
    m_lines->setMaximumHeight(130);

    auto* top = new QHBoxLayout;
    for (QWidget* w :
         {static_cast<QWidget*>(m_openButton), static_cast<QWidget*>(m_saveButton), static_cast<QWidget*>(m_editButton),
          static_cast<QWidget*>(m_upButton), static_cast<QWidget*>(m_downButton), static_cast<QWidget*>(m_removeButton),
          static_cast<QWidget*>(m_fileLabel)})
        top->addWidget(w);
    top->addStretch(1);
    top->addWidget(m_historyButton);
    auto* run = new QHBoxLayout;
    run->addWidget(m_runButton);
    run->addWidget(m_goButton);
    run->addWidget(m_goItemButton);
    run->addWidget(m_countdown, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_items, 1);
    layout->addLayout(run);
    layout->addWidget(m_status);
    layout->addWidget(m_lines);
    resize(900, 640);

    connect(m_openButton, &QPushButton::clicked, this, &PlanWindow::chooseFile);
    connect(m_saveButton, &QPushButton::clicked, this, &PlanWindow::chooseSaveFile);
    connect(m_removeButton, &QPushButton::clicked, this, [this] { removeItem(m_items->currentRow()); });
    connect(m_upButton, &QPushButton::clicked, this, [this] { moveItem(m_items->currentRow(), -1); });
    connect(m_downButton, &QPushButton::clicked, this, [this] { moveItem(m_items->currentRow(), 1); });
    connect(m_goItemButton, &QPushButton::clicked, this, [this] { goItem(m_items->currentRow()); });
    connect(m_items, &QWidget::customContextMenuRequested, this, &PlanWindow::showItemMenu);
    connect(m_items, &QTableWidget::itemSelectionChanged, this, &PlanWindow::enableEditing);
    connect(m_editButton, &QPushButton::clicked, this, [this] { editItem(m_items->currentRow()); });
    connect(m_items, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { editItem(row); });
    // One button both starts and stops, depending on whether the plan runs.
    connect(m_runButton, &QPushButton::clicked, this, [this] { running() ? stopPlan() : startPlan(); });
    connect(m_goButton, &QPushButton::clicked, this, &PlanWindow::go);
    connect(m_historyButton, &QPushButton::clicked, this, &PlanWindow::openHistory);
    // The GO key reaches the same go() as the button, so both follow the same checks.
    auto* goKey = new QShortcut(QKeySequence(kGoKey), this);
    connect(goKey, &QShortcut::activated, this, &PlanWindow::go);
    CloseOnEscape(this);

    // The tick runs for the window's whole life, whether the plan runs or not.
    m_tick = new QTimer(this);
    m_tick->setInterval(kCountdownMs);
    connect(m_tick, &QTimer::timeout, this, &PlanWindow::updateCountdown);
    m_tick->start();
}

// The unsaved-edits question and the load both come before anything changes, so a cancel or a
// failed load leaves the current plan, and a running plan, as they were; only then does a running
// plan stop. m_lastCue goes back to -1 so that GO starts from the top of the new plan.
bool PlanWindow::openFile(const QString& path)
{
    if (m_unsaved &&
        !m_s.op.confirm(QStringLiteral("当前计划有未保存的修改，打开其他计划将丢失这些修改。\r\n仍然打开吗？"),
                        QStringLiteral("播出计划"), Operator::Icon::Warning, false))
        return false;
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
    m_unsaved = false;
    m_lastCue = -1;
    m_lastRecord.clear();
    showStatus({});
    showPlan();
    return true;
}

// ".json" is added unless the path already ends with it in any case: "a" becomes "a.json", while
// "b.JSON" stays as it is.
QString PlanFilePath(const QString& path)
{
    return path.endsWith(QLatin1String(".json"), Qt::CaseInsensitive) ? path : path + QStringLiteral(".json");
}

bool PlanWindow::saveFile(const QString& chosen)
{
    // The open dialog lists plans by their ending.
    const QString path = PlanFilePath(chosen);
    // A new plan's files are found beside it from now on; an opened plan keeps the folder its lines name files in.
    Plan saved = m_plan;
    // baseDir is set on a copy and goes into m_plan only after the write succeeds, so a failed
    // save changes nothing in the window.
    if (saved.baseDir.isEmpty())
        saved.baseDir = QFileInfo(path).absolutePath();
    // Written beside and renamed over the old file; never through a link.
    if (!SettingsFolder::writeBytes(path, PlanToJson(saved))) {
        m_s.op.saveFailed(QDir::toNativeSeparators(path));
        return false;
    }
    m_plan.baseDir = saved.baseDir;
    m_path = path;
    m_unsaved = false;
    m_fileLabel->setText(QFileInfo(path).fileName());
    // Emitted again so that whatever listens sees the running plan's new name.
    if (running())
        emit runningChanged(true, planName());
    return true;
}

// A new plan is only marked unsaved and named as such; a plan with a file is written over it after
// every edit.
void PlanWindow::edited()
{
    if (m_path.isEmpty()) {
        m_unsaved = true;
        m_fileLabel->setText(planName());
        return;
    }
    // A failed save has been reported; the edit stays, and the close asks before it is lost.
    m_unsaved = !saveFile(m_path);
}

QString PlanWindow::planName() const
{
    return m_path.isEmpty() ? QStringLiteral("（未保存的新计划）") : QFileInfo(m_path).completeBaseName();
}

void PlanWindow::addItem(PlanItem item, const AddressingInput& addressing)
{
    // A plan without lines gets the default line, when one is provided, before the target is
    // chosen. Every target built below uses the first line.
    if (m_plan.lines.isEmpty() && m_defaultLine)
        m_plan.lines << m_defaultLine();
    const QString line = m_plan.lines.isEmpty() ? QString() : m_plan.lines.first().name;
    item.target = {};
    // The target is reset first: an address text that does not parse, a queue with no codes, or no
    // line at all leaves the default target.
    if (addressing.mode == AddressingMode::Specified && !line.isEmpty()) {
        if (const auto address = AddressFieldValue(addressing.addressText)) {
            item.target.kind = PlanTarget::Kind::Address;
            item.target.line = line;
            item.target.address = *address;
        }
    } else if (addressing.mode == AddressingMode::Queue && !line.isEmpty() && !addressing.checkedCodes.isEmpty()) {
        // The queue becomes a group of its own on the line, found again by its name.
        PlanGroup group;
        // The name lists the codes, so the same queue used again finds the group already there and
        // adds no second one: codes 3 and 5 give "地址队列 3,5". Each code is read as an int and cast
        // to quint8.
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
    // A running plan takes it at once: GO may offer it as soon as it is shown.
    if (m_driver)
        m_driver->addLater(m_plan);
    edited();
    showPlan();
    m_items->selectRow(int(m_plan.items.size()) - 1);
}

// Removing is refused while the plan runs, because the runner knows items by their place.
void PlanWindow::removeItem(int row)
{
    if (row < 0 || row >= m_plan.items.size() || running())
        return;
    if (!m_s.op.confirm(QStringLiteral("从计划中删除“%1”吗？").arg(m_plan.items.at(row).name),
                        QStringLiteral("播出计划"), Operator::Icon::Question, false))
        return;
    m_plan.items.removeAt(row);
    edited();
    showPlan();
    // Selects the item now in the removed one's place, or the last one; with an empty plan the row
    // is -1.
    m_items->selectRow(std::min(row, int(m_plan.items.size()) - 1));
}

// The buttons pass by as -1 or +1; a move past either end is ignored, and so is any move while the
// plan runs.
void PlanWindow::moveItem(int row, int by)
{
    const int to = row + by;
    if (row < 0 || row >= m_plan.items.size() || to < 0 || to >= m_plan.items.size() || running())
        return;
    m_plan.items.move(row, to);
    edited();
    showPlan();
    m_items->selectRow(to);
}

// Editing is allowed while the plan runs; the change reaches the runner by row through
// changeLater.
void PlanWindow::editItem(int row)
{
    if (row < 0 || row >= m_plan.items.size())
        return;
    auto* dialog = new ItemDialog(m_plan, m_plan.items.at(row), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The item is found again by what it was: the plan may have been opened anew meanwhile.
    const PlanItem before = m_plan.items.at(row);
    // If the row now holds a different item, because the plan changed while the dialog was open,
    // the dialog's result is dropped rather than written over another item.
    connect(dialog, &QDialog::accepted, this, [this, dialog, row, before] {
        if (row >= m_plan.items.size() || m_plan.items.at(row).name != before.name ||
            m_plan.items.at(row).params != before.params)
            return;
        m_plan.items[row] = dialog->item();
        if (m_driver)
            m_driver->changeLater(row, m_plan.items.at(row));
        edited();
        // false keeps the thumbnails as they are instead of rendering every screen again.
        showPlan(false);
        m_items->selectRow(row);
    });
    dialog->open();
}

// Every cell is rebuilt from m_plan, the row count follows the item count, and screensToo decides
// whether the thumbnails are rebuilt too.
void PlanWindow::showPlan(bool screensToo)
{
    m_fileLabel->setText(m_path.isEmpty() ? planName() : QFileInfo(m_path).fileName());
    const qint64 t = now();
    const int cueRow = nextCueRow();
    m_items->setRowCount(int(m_plan.items.size()));
    for (int row = 0; row < m_plan.items.size(); ++row) {
        const PlanItem& item = m_plan.items.at(row);
        const QString next = nextText(row, t, cueRow);
        const plantexts::ItemEffect effect = plantexts::effect(item);
        const QString texts[ColumnCount] = {item.name,
                                            plantexts::operation(item.op),
                                            plantexts::effectCell(effect),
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
        // Only overwriting effects get the warning as a tooltip; a passing effect gets a fresh
        // cell without one.
        if (effect.overwrites)
            m_items->item(row, EffectColumn)->setToolTip(effect.warning);
    }
    m_items->resizeColumnsToContents();
    m_items->setColumnWidth(ScreenColumn, ItemScreens::thumbnailSize().width() + 8);
    // Every item's screen again when the items or their order may have changed.
    if (screensToo)
        m_screens->render(m_plan, ++m_batch);
    showLines();
    updateCountdown();
    // Saving is possible as soon as the plan holds any item or line.
    m_saveButton->setEnabled(!m_plan.items.isEmpty() || !m_plan.lines.isEmpty());
    enableEditing();
}

void PlanWindow::enableEditing()
{
    // GO and the runner know the items by their place: while the plan runs they keep it.
    const int row = m_items->currentRow();
    const bool chosen = row >= 0 && row < m_plan.items.size();
    // GO needs a running plan and a cue item still waiting; GO on a chosen item needs only a
    // running plan and a selection.
    m_goButton->setEnabled(running() && nextCueRow() >= 0);
    m_goItemButton->setEnabled(running() && chosen);
    m_editButton->setEnabled(chosen);
    m_removeButton->setEnabled(chosen && !running());
    m_upButton->setEnabled(chosen && !running() && row > 0);
    m_downButton->setEnabled(chosen && !running() && row + 1 < m_plan.items.size());
    m_openButton->setEnabled(!running());
}

void PlanWindow::showItemMenu(const QPoint& at)
{
    // Right-clicking selects the row first, so currentRow matches the row the menu acts on; its
    // entries copy the buttons' enabled states.
    const int row = m_items->rowAt(at.y());
    if (row < 0)
        return;
    m_items->selectRow(row);
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* go = menu->addAction(QStringLiteral("GO 此项"), this, [this, row] { goItem(row); });
    go->setEnabled(m_goItemButton->isEnabled());
    menu->addAction(QStringLiteral("修改此项…"), this, [this, row] { editItem(row); });
    QAction* remove = menu->addAction(QStringLiteral("删除此项"), this, [this, row] { removeItem(row); });
    remove->setEnabled(m_removeButton->isEnabled());
    menu->popup(m_items->viewport()->mapToGlobal(at));
}

void PlanWindow::showStatus(const QString& text)
{
    m_status->setText(text);
}

QString PlanWindow::statusText() const
{
    return m_status->text();
}

// Cue items show GO, with the one GO would send marked; After items have no time of their own; the
// others show their next time from t, or "不再发送" when NextFire finds none.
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

// While the plan runs, the state comes from the last lines the driver reported. The last record is
// shown even after a stop, with its detail only when the result was not "written".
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

// Worked out anew on each call from m_lastCue and the plan's cueWrap; -1 means no cue item is
// left.
int PlanWindow::nextCueRow() const
{
    return NextCueItem(PlanTriggers(m_plan), m_lastCue, m_plan.cueWrap);
}

// When stopped, the earliest NextFire over all items is found here along with its item's name.
// When running, the time is the runner's, and the name goes to the first item whose own next time,
// asked from one millisecond before due, equals it; the isEmpty test keeps that first match.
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

// Only Next cells whose text differs are rewritten. The loop is bounded by both the plan and the
// table, since the table can lag behind the plan.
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

// An empty plan does not start. The driver gets a copy of the plan and its path, so a saved plan
// picks up after its last run, and GO starts from the top again.
void PlanWindow::startPlan()
{
    if (running() || m_plan.items.isEmpty())
        return;
    m_driver = PlanDriver::start(m_plan, m_s.ctx.folder, m_clock, m_path);
    connect(m_driver, &PlanDriver::recorded, this, &PlanWindow::onRecorded);
    connect(m_driver, &PlanDriver::looked, this, &PlanWindow::onLooked);
    connect(m_driver, &PlanDriver::nothingToCue, this,
            [this] { showStatus(QStringLiteral("计划中没有等待 GO 的项，没有发送")); });
    connect(m_driver, &PlanDriver::stopped, this, &PlanWindow::planStopped);
    m_lastCue = -1;
    m_runButton->setText(QStringLiteral("停止运行"));
    showStatus({});
    showPlan(false);
    emit runningChanged(true, planName());
}

// The window lets go of the driver at once and clears what it reported; the driver finishes on its
// own thread and deletes itself.
void PlanWindow::stopPlan()
{
    if (!m_driver)
        return;
    m_driver->stopLater();
    m_driver = nullptr;
    m_runnerNextDue.reset();
    m_lineStates.clear();
    m_runButton->setText(QStringLiteral("开始运行"));
    showPlan(false);
    emit runningChanged(false, planName());
}

// The status tells apart "the last GO item has already gone out" from "the plan has no GO items".
void PlanWindow::go()
{
    if (!m_driver) {
        showStatus(QStringLiteral("计划没有运行：请先按“开始运行”"));
        return;
    }
    const int row = nextCueRow();
    if (row < 0) {
        const bool anyCue = std::any_of(m_plan.items.cbegin(), m_plan.items.cend(),
                                        [](const PlanItem& i) { return i.trigger.kind == Trigger::Kind::Cue; });
        showStatus(anyCue && m_lastCue >= 0 ? QStringLiteral("最后一个 GO 项已经发送，计划中没有等待 GO 的项，没有发送")
                                            : QStringLiteral("计划中没有等待 GO 的项，没有发送"));
        return;
    }
    goItem(row);
}

// m_lastCue is set before showPlan, so the mark for the next GO moves past this item at once.
void PlanWindow::goItem(int row)
{
    if (!m_driver || row < 0 || row >= m_plan.items.size())
        return;
    // The runner is told which item: what the table marks is what goes out.
    m_lastCue = row;
    m_driver->cueLater(row);
    showStatus(QStringLiteral("GO：%1").arg(m_plan.items.at(row).name));
    showPlan(false);
}

// The running question comes first. When the operator keeps unsaved edits, the window is brought
// forward so they can be saved. stopPlan does nothing if the plan is not running.
bool PlanWindow::mayClose()
{
    if (running() && !m_s.op.confirm(QStringLiteral("播出计划“%1”正在运行，关闭程序将停止它，等待中的发送不再发出。\r\n"
                                                    "停止计划并关闭程序吗？")
                                         .arg(planName()),
                                     QStringLiteral("播出计划"), Operator::Icon::Question, false))
        return false;
    if (m_unsaved &&
        !m_s.op.confirm(
            QStringLiteral("播出计划“%1”有未保存的修改，关闭程序将丢失这些修改。\r\n仍然关闭吗？").arg(planName()),
            QStringLiteral("播出计划"), Operator::Icon::Warning, false)) {
        show();
        raise();
        return false;
    }
    stopPlan();
    return true;
}

// A record without a line is not kept; a newer record for a line replaces the older one.
void PlanWindow::onRecorded(const HistoryRecord& record)
{
    if (!record.line.isEmpty())
        m_lastRecord.insert(record.line, record);
    showLines();
}

// Signals that arrive after a stop are ignored. nextDue -1 means nothing is due.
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
    // The dialog starts in the plans folder under the save folder; a cancelled dialog gives an
    // empty path, and nothing happens.
    const QString dir = QDir(m_s.ctx.folder.saveDir()).filePath(QStringLiteral("plans"));
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("打开计划"), dir, QStringLiteral("计划 (*.json)"));
    if (!path.isEmpty())
        openFile(path);
}

void PlanWindow::chooseSaveFile()
{
    const QString dir = QDir(m_s.ctx.folder.saveDir()).filePath(QStringLiteral("plans"));
    // The folder is made first so that the dialog can open in it, with a default name for a new
    // plan.
    QDir().mkpath(dir);
    const QString start = m_path.isEmpty() ? QDir(dir).filePath(QStringLiteral("计划.json")) : m_path;
    const QString typed =
        QFileDialog::getSaveFileName(this, QStringLiteral("保存计划"), start, QStringLiteral("计划 (*.json)"));
    if (typed.isEmpty())
        return;
    // The dialog asked about replacing the name typed; the name with ".json" added it has not seen.
    const QString path = PlanFilePath(typed);
    // Typing "a" gives "a.json": if that file exists and is not the plan's own file, the operator
    // is asked before it is replaced.
    if (path != typed && path != m_path && QFileInfo::exists(path) &&
        !m_s.op.confirm(QStringLiteral("%1 已经存在，要替换它吗？").arg(QDir::toNativeSeparators(path)),
                        QStringLiteral("保存计划"), Operator::Icon::Warning, false))
        return;
    saveFile(path);
}

void PlanWindow::openHistory()
{
    // The history view is made once and reused, and it reloads each time it is opened.
    if (!m_history)
        m_history = new HistoryView(m_s, this);
    m_history->reload();
    m_history->show();
    m_history->raise();
}
