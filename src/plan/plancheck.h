#pragma once

#include <optional>

#include <QList>

#include "plan/plan.h"
#include "plan/planops.h"

// What `plan check` reports and `plan run` refuses on: the file as read, then
// what each item's operation would make of its files and texts, and sends to
// one machine that would overlap.
struct PlanCheck {
    std::optional<Plan> plan; // set when nothing is refused
    QList<PlanProblem> problems;
    QList<PlanProblem> warnings;
};

// Overlaps are looked for between from and to (milliseconds since the epoch);
// to <= from looks for none.
PlanCheck CheckPlan(const PlanLoad& load, qint64 from = 0, qint64 to = 0);
PlanCheck CheckPlanFile(const QString& path, qint64 from = 0, qint64 to = 0);

// A send that starts on a line before an earlier one to the same machine
// has had its line time: both items, the line, the machine and the first time.
struct PlanOverlap {
    int first = 0; // index into plan.items
    int second = 0;
    QString line;
    int address = 255; // 255: every machine on the line
    qint64 due = 0;    // the second's first overlapping time
    qint64 firstLineTimeMs = 0;
    int times = 0;
};
// contents[i] is CheckItemContent of plan.items[i]. One entry per pair of
// items and line, in the order they are first met; the search ends at
// kMaxOverlapsListed of them (*more then tells so).
inline constexpr qsizetype kMaxOverlapsListed = 50;
QList<PlanOverlap> FindOverlaps(const Plan& plan, const QList<ItemContent>& contents, qint64 from, qint64 to,
                                bool* more = nullptr);
