#pragma once

#include <optional>

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

// A caption plan: named lines, groups of machines on them, and items that
// send a captured operation to a target when their trigger says so. Kept as a
// UTF-8 JSON file of its own (plans/ in the settings folder by default).

inline constexpr int kPlanVersion = 1;
// A plan is a few hundred items at most; a larger file is not a plan.
inline constexpr qint64 kMaxPlanFileBytes = 1024 * 1024;

// One line to the machines: a device path, COMn, tcp:// or rfc2217://.
struct PlanLine {
    QString name;
    QString port;
    int baud = 115200;
};

struct GroupMember {
    QString line;
    quint8 address = 0;
    bool operator==(const GroupMember&) const = default;
};

struct PlanGroup {
    QString name;
    QList<GroupMember> members;
};

// Every machine on every line, one address on one line, or a group.
struct PlanTarget {
    enum class Kind { All, Address, Group };
    Kind kind = Kind::All;
    QString line; // Address
    quint8 address = 255;
    QString group; // Group
};

struct Trigger {
    enum class Kind {
        Cue,   // the operator's GO
        At,    // a time of day
        Every, // every N minutes from `from` to `to` (both included)
        After, // a delay after the previous item fired
    };
    Kind kind = Kind::Cue;
    QTime at;
    QTime from;
    QTime to;
    int everyMinutes = 0;
    int afterSeconds = 0;
    // At and Every: the days they run on. Dates, when given, replace the weekdays.
    quint8 weekdays = 0x7F; // bit 0 Monday .. bit 6 Sunday
    QList<QDate> dates;
    bool runsOn(const QDate& day) const;
};

// The operations an item can carry; the parameters each takes are listed in
// planops.cpp, where they are checked and sent.
struct PlanItem {
    QString name;
    QString op;
    QJsonObject params;
    PlanTarget target;
    Trigger trigger;
};

// A time that passed unseen (the PC slept, the clock jumped): its latest
// occurrence is sent once, late, or skipped. Both are logged.
enum class MissedPolicy { SendLatest, Skip };

struct Plan {
    int version = kPlanVersion;
    MissedPolicy missed = MissedPolicy::SendLatest;
    bool cueWrap = false;
    QList<PlanLine> lines;
    QList<PlanGroup> groups;
    QList<PlanItem> items;
    QString baseDir; // picture files of items are found relative to it

    const PlanLine* line(const QString& name) const;
    const PlanGroup* group(const QString& name) const;
};

struct PlanLoad {
    std::optional<Plan> plan;
    QStringList errors; // non-empty: no plan
};

PlanLoad ParsePlan(const QByteArray& json, const QString& baseDir = {});
PlanLoad LoadPlanFile(const QString& path);
QByteArray PlanToJson(const Plan& plan);

// What one line is to send for an item: the addressing inputs of its machines.
struct LineTarget {
    QString line;
    enum class Mode { Broadcast, Specified, Queue } mode = Mode::Broadcast;
    QList<quint8> addresses; // Specified: one; Queue: in group order
};
// An item's target spread over the plan's lines, in the order of the lines.
QList<LineTarget> SpreadTarget(const Plan& plan, const PlanTarget& target);
QString DescribeTarget(const PlanTarget& target);
QString DescribeTrigger(const Trigger& trigger);
