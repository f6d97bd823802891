/*
 * A window that lists send history records read from the history folder, filters them in memory
 * and exports the filtered ones as CSV. reload reads the files on a worker thread, and a
 * HistoryLoad carrier brings the records back as a signal; only the newest load replaces m_all.
 * Each load gets a fresh shared cancel flag, and the previous load's flag is set so an older read
 * can stop early. applyFilter turns m_all into m_shown and fills the table newest first, while
 * exportCsv writes m_shown in time order. loadsRunning counts the reads that have not finished yet
 * across all views.
 */
#include "app/plan/historyview.h"

#include <memory>

#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>

#include "app/common/appcontext.h"
#include "app/common/keyboard.h"
#include "history/historywords.h"
#include "operator/operator.h"

namespace {

// The choices of a list: what it shows, and the value the records keep.
struct Choice {
    // shown is UTF-8 text for the list; value is kept as item data, which filter() reads back
    // through currentData.
    const char* shown;
    const char* value;
};
// The first entry of each list carries an empty value.
constexpr Choice kSources[] = {{"全部来源", ""}, {"计划", "plan"}, {"窗口", "window"}, {"命令行", "captionctl"}};
constexpr Choice kResults[] = {
    {"全部结果", ""}, {"已发送", "written"}, {"失败", "failed"}, {"已跳过", "skipped"}, {"已丢弃", "dropped"}};

template <std::size_t N> QComboBox* choiceList(QWidget* parent, const char* name, const Choice (&choices)[N])
{
    auto* list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    for (const Choice& c : choices)
        list->addItem(QString::fromUtf8(c.shown), QString::fromLatin1(c.value));
    return list;
}

// This counter is shared by every view: it is raised before a thread starts and lowered at the end
// of the thread's function, whether or not the load was cancelled.
std::atomic<int> g_loadsRunning{0};

// Carries one load of the files from its thread to the GUI thread.
class HistoryLoad : public QObject {
    Q_OBJECT
signals:
    // load is the number of the reload that read the records, so the view can drop stale results.
    void done(int load, const QList<HistoryRecord>& records);
};

} // namespace

HistoryView::HistoryView(const AreaServices& services, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_s(services)
{
    setObjectName("PlanHistory");
    setWindowTitle(QStringLiteral("发送历史"));
    // The date starts one week before today.
    m_since = new QDateEdit(QDate::currentDate().addDays(-7), this);
    m_since->setObjectName("HistorySince");
    m_since->setCalendarPopup(true);
    m_since->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_source = choiceList(this, "HistorySource", kSources);
    m_result = choiceList(this, "HistoryResult", kResults);
    m_text = new QLineEdit(this);
    m_text->setObjectName("HistoryText");
    m_text->setPlaceholderText(QStringLiteral("查找项、线路、目标或说明"));
    m_reload = new QPushButton(QStringLiteral("刷新"), this);
    m_reload->setObjectName("HistoryReload");
    m_export = new QPushButton(QStringLiteral("导出 CSV"), this);
    m_export->setObjectName("HistoryExport");
    m_count = new QLabel(this);
    m_count->setObjectName("HistoryCount");
    // There is one column for each name in historywords::columns(); cells() fills them in the same
    // order.
    m_table = new QTableWidget(0, int(historywords::columns().size()), this);
    m_table->setObjectName("HistoryTable");
    m_table->setHorizontalHeaderLabels(historywords::columns());
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();

    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("自"), this));
    for (QWidget* w : {static_cast<QWidget*>(m_since), static_cast<QWidget*>(m_source), static_cast<QWidget*>(m_result),
                       static_cast<QWidget*>(m_text)})
        filters->addWidget(w);
    filters->addWidget(m_reload);
    filters->addWidget(m_export);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_count);
    resize(900, 480);
    CloseOnEscape(this);

    connect(m_since, &QDateEdit::dateChanged, this, &HistoryView::applyFilter);
    connect(m_source, &QComboBox::currentIndexChanged, this, &HistoryView::applyFilter);
    connect(m_result, &QComboBox::currentIndexChanged, this, &HistoryView::applyFilter);
    connect(m_text, &QLineEdit::textChanged, this, &HistoryView::applyFilter);
    connect(m_reload, &QPushButton::clicked, this, &HistoryView::reload);
    connect(m_export, &QPushButton::clicked, this, &HistoryView::chooseExportFile);
}

HistoryView::~HistoryView()
{
    // Setting the flag lets a read that checks it end early, before the wait() below.
    if (m_cancel)
        *m_cancel = true;
    // Deleted here rather than later: the event loop may not run again before the program ends.
    for (const QPointer<QThread>& thread : std::as_const(m_threads)) {
        if (thread) {
            thread->wait();
            delete thread.data();
        }
    }
}

int HistoryView::loadsRunning()
{
    return g_loadsRunning.load();
}

void HistoryView::reload()
{
    // This numbers the load; the handler compares the number with m_loads, so results from earlier
    // loads that arrive later are ignored.
    const int load = ++m_loads;
    if (m_cancel)
        *m_cancel = true;
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    auto* carrier = new HistoryLoad;
    // carrier lives in the GUI thread while done is emitted from the worker, so this lambda runs
    // queued in this view's thread.
    connect(carrier, &HistoryLoad::done, this, [this](int which, const QList<HistoryRecord>& records) {
        if (which != m_loads)
            return;
        m_all = records;
        applyFilter();
        emit loaded();
    });
    const QString dir = History::folderFor(m_s.ctx.folder.saveDir());
    ++g_loadsRunning;
    QThread* thread = QThread::create([dir, load, carrier, cancel = m_cancel] {
        const QList<HistoryRecord> records = History(dir).read(0, cancel.get());
        // A cancelled read emits nothing, whether it stopped early or finished.
        if (!*cancel)
            emit carrier->done(load, records);
        --g_loadsRunning;
    });
    // The carrier is deleted with the thread object, either through deleteLater after finished or
    // in the destructor.
    carrier->setParent(thread);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // Threads already deleted leave null pointers, which are removed before the new thread is
    // added.
    m_threads.removeIf([](const QPointer<QThread>& t) { return t.isNull(); });
    m_threads << thread;
    thread->start();
}

HistoryFilter HistoryView::filter() const
{
    HistoryFilter f;
    // The filter starts at midnight at the beginning of the chosen day, local time, in
    // milliseconds.
    f.since = QDateTime(m_since->date(), QTime(0, 0)).toMSecsSinceEpoch();
    f.source = m_source->currentData().toString();
    f.result = m_result->currentData().toString();
    // Blanks before and after the search text are ignored.
    f.text = m_text->text().trimmed();
    return f;
}

void HistoryView::applyFilter()
{
    m_shown = FilterHistory(m_all, filter());
    m_table->setRowCount(int(m_shown.size()));
    // Newest first on the screen; the file and the export keep the order of time.
    for (int i = 0; i < m_shown.size(); ++i) {
        // Row i takes the i-th record from the end: with three records, row 0 shows index 2.
        const HistoryRecord& r = m_shown.at(m_shown.size() - 1 - i);
        const QStringList texts = historywords::cells(r);
        for (int c = 0; c < texts.size(); ++c)
            m_table->setItem(i, c, new QTableWidgetItem(texts.at(c)));
    }
    m_table->resizeColumnsToContents();
    // The first count is all loaded records; the second is those that pass the filter.
    m_count->setText(QStringLiteral("共 %1 条，显示 %2 条").arg(m_all.size()).arg(m_shown.size()));
}

bool HistoryView::exportCsv(const QString& path)
{
    // With the mark of UTF-8 in front, so that a spreadsheet reads the Chinese right.
    const QByteArray bytes = "\xEF\xBB\xBF" + HistoryCsvLines(m_shown).join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
    if (!SettingsFolder::writeBytes(path, bytes)) {
        m_s.op.saveFailed(QDir::toNativeSeparators(path));
        return false;
    }
    return true;
}

void HistoryView::chooseExportFile()
{
    // The dialog suggests history.csv in the save folder; a cancelled dialog gives an empty path,
    // and nothing is written.
    const QString start = QDir(m_s.ctx.folder.saveDir()).filePath(QStringLiteral("history.csv"));
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("导出 CSV"), start, QStringLiteral("CSV (*.csv)"));
    if (!path.isEmpty())
        exportCsv(path);
}

#include "historyview.moc"
