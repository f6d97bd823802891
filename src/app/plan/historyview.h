#pragma once

#include <QList>
#include <QWidget>

#include "app/window/areaservices.h"
#include "plan/history.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// "发送历史": every send kept in the settings folder (plans, the window,
// captionctl), filtered by time, source, result and a text, and exported
// as CSV. The files are read on a thread of their own.
class HistoryView : public QWidget {
    Q_OBJECT
public:
    HistoryView(const AreaServices& services, QWidget* parent);

    // Reads the history again; loaded() follows on the GUI thread.
    void reload();
    // The records the filter lets through, oldest first.
    const QList<HistoryRecord>& shown() const { return m_shown; }
    HistoryFilter filter() const;
    // Writes the shown records as CSV (UTF-8); a failed write is reported.
    bool exportCsv(const QString& path);

signals:
    void loaded();

private:
    void applyFilter();
    void chooseExportFile();

    AreaServices m_s;
    QList<HistoryRecord> m_all;
    QList<HistoryRecord> m_shown;
    int m_loads = 0;

    QDateEdit* m_since = nullptr;
    QComboBox* m_source = nullptr;
    QComboBox* m_result = nullptr;
    QLineEdit* m_text = nullptr;
    QPushButton* m_reload = nullptr;
    QPushButton* m_export = nullptr;
    QLabel* m_count = nullptr;
    QTableWidget* m_table = nullptr;
};
