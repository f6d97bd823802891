#pragma once

#include <functional>
#include <optional>

#include <QPointer>
#include <QWidget>

#include "app/common/areaservices.h"
#include "link/addressing.h"
#include "plan/runner.h"

class HistoryView;
class ItemScreens;
class PlanDriver;
class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;

// "播出计划": a plan's items with their next time, target and a thumbnail of
// what the machine will show; GO (and its key) for the next cued item, the
// countdown to the next timed item and each line's state while the plan
// runs. The plan runs with the core runner on a thread of its own
// (PlanDriver); this window only asks it things and hears back.
// path with ".json" added when it has none: the open dialog lists plans by it.
QString PlanFilePath(const QString& path);

class PlanWindow : public QWidget {
    Q_OBJECT
public:
    PlanWindow(const AreaServices& services, QWidget* parent);
    ~PlanWindow() override;

    // The line a plan without lines gets when an item is added: the window's own port.
    void setDefaultLine(std::function<PlanLine()> line) { m_defaultLine = std::move(line); }
    // The clock the plan runs on and the table counts from (tests give theirs).
    void setClock(PlanClock clock) { m_clock = std::move(clock); }

    const Plan& plan() const { return m_plan; }
    QString fileName() const { return m_path; }
    // Opens a plan file; a file that is no plan is reported and the plan shown stays.
    bool openFile(const QString& path);
    // Saves the plan (UTF-8 JSON), safely, under path with ".json" added when
    // it has none; a failed write is reported. From then on every edit is
    // saved to that file at once.
    bool saveFile(const QString& path);
    // Puts an item into the plan, aimed at the machines the addressing names on
    // the plan's first line. A running plan sends it from now on.
    void addItem(PlanItem item, const AddressingInput& addressing);
    // "修改此项…" (and a double-click on the row): the item's name, trigger and
    // target in a dialog; what it holds on OK replaces them, in a running plan too.
    void editItem(int row);
    // "上移" / "下移" and "删除此项": not while the plan runs (GO and the runner count items by their place).
    void moveItem(int row, int by);
    void removeItem(int row);

    bool running() const { return m_driver != nullptr; }
    void startPlan();
    // Returns at once; the runner ends on its own thread after the sends in progress.
    void stopPlan();
    // GO (and F9): the item marked "下一个 GO" goes out now; with none left,
    // the window says so and nothing is sent.
    void go();
    // "GO 此项": the chosen item goes out now, whatever its trigger; GO goes on after it.
    void goItem(int row);

    // Edits of a plan that has no file yet (a failed save too): closing would lose them.
    bool hasUnsavedEdits() const { return m_unsaved; }
    // Asked before the program closes: a running plan is stopped only if the
    // operator says so, and unsaved edits are given up only if the operator
    // says so. False: the program stays open.
    bool mayClose();
    // The plan's name as the operator knows it: its file's, or that it has none.
    QString planName() const;
    // The window's own line of notices and refusals (GO with nothing to send …).
    QString statusText() const;

    // The countdown line for the time now: the next timed item and the time left.
    QString countdownText(qint64 now) const;
    // The row of the item GO sends next; -1 when there is none.
    int nextCueRow() const;
    // The newest history record of each line, by the line's name.
    QString lineStateText(const QString& line) const;

    static constexpr int kGoKey = Qt::Key_F9;

signals:
    // The plan's runner has ended (after stopPlan).
    void planStopped();
    // A thumbnail came in (tests wait on it).
    void thumbnailShown(int row);
    // The plan started or ended; name is planName().
    void runningChanged(bool running, const QString& name);

private:
    void build();
    // The items in the table; screensToo: their thumbnails made again (the items changed).
    void showPlan(bool screensToo = true);
    void showLines();
    // The "下次" of an item at time t: its next time, GO, or after the item before it.
    QString nextText(int row, qint64 t, int cueRow) const;
    void updateCountdown();
    void chooseFile();
    void chooseSaveFile();
    // After every edit: the file gets it at once, or the plan is marked unsaved.
    void edited();
    void showStatus(const QString& text);
    void showItemMenu(const QPoint& at);
    void enableEditing();
    void openHistory();
    void onRecorded(const HistoryRecord& record);
    void onLooked(qint64 nextDue, const QList<PlanLineState>& lines);
    qint64 now() const { return m_clock(); }

    AreaServices m_s;
    Plan m_plan;
    QString m_path;
    PlanClock m_clock = SystemClockNow;
    std::function<PlanLine()> m_defaultLine;
    PlanDriver* m_driver = nullptr;
    std::optional<qint64> m_runnerNextDue;
    QList<PlanLineState> m_lineStates;
    QHash<QString, HistoryRecord> m_lastRecord; // by line
    int m_lastCue = -1;
    bool m_unsaved = false;
    int m_batch = 0;
    ItemScreens* m_screens = nullptr;
    QPointer<HistoryView> m_history;

    QLabel* m_fileLabel = nullptr;
    QPushButton* m_openButton = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_runButton = nullptr;
    QPushButton* m_goButton = nullptr;
    QPushButton* m_removeButton = nullptr;
    QPushButton* m_upButton = nullptr;
    QPushButton* m_downButton = nullptr;
    QPushButton* m_goItemButton = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_editButton = nullptr;
    QPushButton* m_historyButton = nullptr;
    QTableWidget* m_items = nullptr;
    QTableWidget* m_lines = nullptr;
    QLabel* m_countdown = nullptr;
    QTimer* m_tick = nullptr;
};
