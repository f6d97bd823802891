#pragma once

#include <atomic>
#include <memory>

#include <QList>
#include <QPointer>
#include <QWidget>

#include "app/common/areaservices.h"
#include "history/history.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QThread;

// "发送历史": every send kept in the settings folder (plans, the window,
// captionctl), filtered by time, source, result and a text, and exported
// as CSV. The files are read on a thread of their own.
class HistoryView : public QWidget {
    Q_OBJECT
public:
    HistoryView(const AreaServices& services, QWidget* parent);
    // A load still reading is stopped and waited for (it ends at its next record).
    ~HistoryView() override;

    // Reads the history again; loaded() follows on the GUI thread.
    void reload();
    // The records the filter lets through, oldest first.
    const QList<HistoryRecord>& shown() const { return m_shown; }
    HistoryFilter filter() const;
    // Writes the shown records as CSV (UTF-8); a failed write is reported.
    bool exportCsv(const QString& path);
    // The loads of every view still reading their files (none once the views are gone).
    static int loadsRunning();

signals:
    void loaded();

private:
    void applyFilter();
    void chooseExportFile();

    AreaServices m_s;
    QList<HistoryRecord> m_all;
    QList<HistoryRecord> m_shown;
    int m_loads = 0;
    // The load in progress stops when a newer one starts or the view goes; the
    // threads are waited for then, so that none reads on while the program ends.
    std::shared_ptr<std::atomic<bool>> m_cancel;
    QList<QPointer<QThread>> m_threads;

    QDateEdit* m_since = nullptr;
    QComboBox* m_source = nullptr;
    QComboBox* m_result = nullptr;
    QLineEdit* m_text = nullptr;
    QPushButton* m_reload = nullptr;
    QPushButton* m_export = nullptr;
    QLabel* m_count = nullptr;
    QTableWidget* m_table = nullptr;
};
