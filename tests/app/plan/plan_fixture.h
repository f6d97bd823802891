#pragma once

// The plan window's tests share the real main window with the caption area's fixture.

#include <functional>

#include <QElapsedTimer>
#include <QTableWidget>
#include <QThread>

#include "app/plan/planwindow.h"
#include "plan/history.h"
#include "window_fixture.h"

// The columns of the plan's table.
constexpr int kEffectColumn = 2;
constexpr int kTriggerColumn = 4;
constexpr int kNextColumn = 5;
constexpr int kScreenColumn = 6;

// Runs the event loop until cond holds; false once the generous ceiling has passed.
inline bool waitUntil(const std::function<bool()>& cond, int ceilingMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!cond()) {
        if (clock.hasExpired(ceilingMs))
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// The plan window of the real main window, COM1 on the scripted peer, on a fast line clock.
class PlanGui : public CaptionsGui {
protected:
    PlanWindow& plan() { return window->planWindow(); }
    QTableWidget* items() { return plan().findChild<QTableWidget*>("PlanItems"); }
    QList<HistoryRecord> history() { return History(History::folderFor(folder.saveDir())).read(); }
    // Waits (test side) until the history holds n records from source.
    QList<HistoryRecord> waitForRecords(const QString& source, int n)
    {
        QList<HistoryRecord> found;
        EXPECT_TRUE(waitUntil([&] {
            found.clear();
            for (const HistoryRecord& r : history())
                if (r.source == source)
                    found << r;
            return found.size() >= n;
        })) << source.toStdString();
        return found;
    }
};
