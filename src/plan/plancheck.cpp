/*
 * Checks a loaded plan before it runs, then looks for sends that would collide on a line.
 * CheckPlan works from load.readable. Each distinct operation-and-parameters pair goes through
 * CheckItemContent once, and its problems and warnings are tagged with each item's number and
 * name. Only when nothing is refused does the result carry load.plan. With a time window it then
 * calls FindOverlaps. FindOverlaps replays the schedule through PlanScheduler, stamps each item's
 * precomputed per-line duration onto every sending event, and records each pair of items and line
 * once, stopping at kMaxOverlapsListed.
 */
#include "plan/plancheck.h"

#include <algorithm>
#include <map>
#include <tuple>

#include <QDateTime>
#include <QHash>
#include <QJsonDocument>

#include "plan/schedule.h"

namespace {

// An item named "#N" for its own number counts as unnamed, so item 3 called "#3" is shown by its
// number only.
QString itemPlace(int number, const QString& name)
{
    // An item without a name of its own is called by its number alone.
    if (name.isEmpty() || name == QStringLiteral("#%1").arg(number))
        return QStringLiteral("第%1项").arg(number);
    return QStringLiteral("第%1项「%2」").arg(number).arg(name);
}

// Keeps the readable place and the raw number and name, so a caller can show the place or match on
// the number.
PlanProblem itemProblem(int number, const QString& name, const QString& text)
{
    PlanProblem p;
    p.place = itemPlace(number, name);
    p.text = text;
    p.item = number;
    p.name = name;
    return p;
}

QString machineText(int address)
{
    // 255 is the every-machine value that shared() and PlanOverlap::address use.
    return address == 255 ? QStringLiteral("所有机器") : QStringLiteral("%1号机器").arg(address);
}

QString seconds(qint64 ms)
{
    // One decimal place, so 1234 ms reads "1.2".
    return QString::number(double(ms) / 1000.0, 'f', 1);
}

// One send's hold on one line, in milliseconds since the epoch. A send whose end equals another's
// start does not overlap it.
struct Busy {
    qint64 start = 0;
    qint64 end = 0;
    int item = 0;
    QList<quint8> addresses; // empty: every machine on the line
};

// The machine two sends share, 255 for every machine; nullopt when they share none.
std::optional<int> shared(const Busy& a, const Busy& b)
{
    // An empty list is every machine on the line. Two such sends share 255. Otherwise the specific
    // side's first address is the shared one, so empty against {3,5} gives 3.
    if (a.addresses.isEmpty())
        return b.addresses.isEmpty() ? 255 : b.addresses.first();
    if (b.addresses.isEmpty())
        return a.addresses.first();
    // Both sides are specific, so the answer is the first of b's addresses that a also has: a
    // {2,4} and b {4,2} give 4.
    for (quint8 x : b.addresses)
        if (a.addresses.contains(x))
            return x;
    return std::nullopt;
}

} // namespace

// Builds one Busy shape per item and line first, since an item's line time does not depend on when
// it fires. It then walks the schedule from `from` to `to`, comparing each new send with the sends
// still running on its line.
QList<PlanOverlap> FindOverlaps(const Plan& plan, const QList<ItemContent>& contents, qint64 from, qint64 to,
                                bool* more)
{
    // What one send of each item keeps busy, line by line; the start is filled in per occurrence.
    QList<QList<std::pair<QString, Busy>>> shapes;
    for (qsizetype i = 0; i < plan.items.size(); ++i) {
        QList<std::pair<QString, Busy>> lines;
        for (const LineTarget& t : SpreadTarget(plan, plan.items.at(i).target)) {
            const PlanLine* line = plan.line(t.line);
            // A broadcast has no addresses but still counts as one machine; a queue of three
            // counts three.
            const int machines = int(std::max<qsizetype>(t.addresses.size(), 1));
            // contents.value(i) yields an empty ItemContent if contents is shorter than the items,
            // and a line the plan does not name is timed at 115200 baud.
            const qint64 ms = EstimateLineTimeMs(contents.value(i), line ? line->baud : 115200, machines);
            // Here end holds the duration; it becomes an absolute end once an occurrence supplies
            // the start.
            lines << std::pair{t.line, Busy{0, ms, int(i), t.addresses}};
        }
        shapes << lines;
    }
    // Cleared first so the caller sees false unless the cap is actually hit.
    if (more)
        *more = false;
    QList<PlanOverlap> out;
    // (earlier item, later item, line) → index in out, so a repeat of a known pair only raises its
    // count.
    std::map<std::tuple<int, int, QString>, qsizetype> found;
    std::map<QString, QList<Busy>> active; // by line: sends not yet done
    // The scheduler starts at `from`; each round jumps to the next due time and stops once none is
    // left or it passes `to`.
    PlanScheduler scheduler(plan, from);
    for (auto due = scheduler.nextDue(); due && *due <= to; due = scheduler.nextDue()) {
        for (const PlanEvent& e : scheduler.advance(*due)) {
            // Only events that actually send occupy a line.
            if (!e.sends())
                continue;
            for (const auto& [line, shape] : shapes.at(e.item)) {
                Busy b = shape;
                b.start = e.due;
                b.end = e.due + shape.end;
                QList<Busy>& busy = active[line];
                // Sends finished by this start are dropped, which also keeps the list short; one
                // ending exactly at b.start is dropped and so does not overlap.
                busy.removeIf([&](const Busy& a) { return a.end <= b.start; });
                for (const Busy& a : std::as_const(busy)) {
                    const auto machine = shared(a, b);
                    if (!machine)
                        continue;
                    // The same item on both sides is an item overlapping its own previous
                    // occurrence.
                    const auto key = std::make_tuple(a.item, b.item, line);
                    if (auto at = found.find(key); at != found.end()) {
                        // Repeats keep the first occurrence's due and line time and only count up.
                        ++out[at->second].times;
                        continue;
                    }
                    // A plan that overlaps everywhere says so once, not a thousand times.
                    if (out.size() == kMaxOverlapsListed) {
                        if (more)
                            *more = true;
                        // Returning here stops the whole replay, so the times of pairs already
                        // listed cover only the span searched so far.
                        return out;
                    }
                    found[key] = out.size();
                    // due is the later send's start; firstLineTimeMs is the earlier send's whole
                    // estimated duration.
                    out << PlanOverlap{a.item, b.item, line, *machine, b.start, a.end - a.start, 1};
                }
                // Added after the comparison, so a send is never compared with itself; later sends
                // find it while it is still running.
                busy << b;
            }
        }
    }
    return out;
}

// Item contents are checked even when load.plan is absent, so item problems are reported together
// with the file's own.
PlanCheck CheckPlan(const PlanLoad& load, qint64 from, qint64 to)
{
    PlanCheck check;
    check.problems = load.problems;
    const Plan& plan = load.readable;
    // Items alike in operation and parameters (an every-minute item copied
    // many times) are looked at once.
    QHash<QString, ItemContent> seen;
    QList<ItemContent> contents;
    for (qsizetype i = 0; i < plan.items.size(); ++i) {
        const PlanItem& item = plan.items.at(i);
        // Identical operation and compact parameter JSON give the same key, so copies of one item
        // share a single content check.
        const QString key =
            item.op + u'\n' + QString::fromUtf8(QJsonDocument(item.params).toJson(QJsonDocument::Compact));
        auto at = seen.find(key);
        // A shared result is still reported once per item, each time under that item's own number
        // and name.
        if (at == seen.end())
            at = seen.insert(key, CheckItemContent(item, plan.baseDir));
        contents << *at;
        // readNumbers gives the number the item had in the file; with no entry, index 0 is
        // reported as number 1.
        const int number = load.readNumbers.value(i, int(i) + 1);
        for (const QString& text : at->problems)
            check.problems << itemProblem(number, item.name, text);
        for (const QString& text : at->warnings)
            check.warnings << itemProblem(number, item.name, text);
    }
    // The file's order: the plan's own and its lines' and groups' problems, then item by item.
    std::stable_sort(check.problems.begin(), check.problems.end(),
                     [](const PlanProblem& a, const PlanProblem& b) { return a.item < b.item; });
    std::stable_sort(check.warnings.begin(), check.warnings.end(),
                     [](const PlanProblem& a, const PlanProblem& b) { return a.item < b.item; });
    // Any problem at all, or no plan, returns without check.plan set; that unset plan is what
    // refuses the run, while warnings are still returned.
    if (!check.problems.isEmpty() || !load.plan)
        return check;
    check.plan = load.plan;
    if (plan.items.isEmpty()) {
        PlanProblem empty;
        empty.text = QStringLiteral("计划中没有任何项，运行时什么也不会发送");
        check.warnings << empty;
    }
    // The default window (0, 0) skips the overlap search.
    if (to <= from)
        return check;
    bool more = false;
    for (const PlanOverlap& o : FindOverlaps(plan, contents, from, to, &more)) {
        const PlanItem& first = plan.items.at(o.first);
        const PlanItem& second = plan.items.at(o.second);
        const QString when = QDateTime::fromMSecsSinceEpoch(o.due).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const QString where = QStringLiteral("线路「%1」的%2").arg(o.line, machineText(o.address));
        const QString times = o.times > 1 ? QStringLiteral("，共 %1 次").arg(o.times) : QString();
        // The warning is filed under the later item, with both items numbered as index + 1.
        PlanProblem w = itemProblem(o.second + 1, second.name, {});
        w.otherItem = o.first + 1;
        w.otherName = first.name;
        // The same item on both sides means an occurrence comes due before its previous send has
        // finished, for example an every-minute item whose send takes 75 s.
        if (o.first == o.second)
            w.text = QStringLiteral("在%1上，前一次发送（约需 %2 秒）还没发完就又到时间了：%3 起%4")
                         .arg(where, seconds(o.firstLineTimeMs), when, times);
        else
            w.text = QStringLiteral("在%1上与%2重叠：%3 这一项到时间时，%2（约需 %4 秒）还没发完%5")
                         .arg(where, itemPlace(o.first + 1, first.name), when, seconds(o.firstLineTimeMs), times);
        check.warnings << w;
    }
    // The cap notice goes last, after the overlaps it cut short.
    if (more) {
        PlanProblem w;
        w.text = QStringLiteral("重叠的发送太多，只列出了前 %1 处").arg(kMaxOverlapsListed);
        check.warnings << w;
    }
    return check;
}

PlanCheck CheckPlanFile(const QString& path, qint64 from, qint64 to)
{
    // Loads the file and checks it over the same window.
    return CheckPlan(LoadPlanFile(path), from, to);
}
