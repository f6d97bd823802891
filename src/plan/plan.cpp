/*
 * Serialises a schedule plan to indented JSON and answers questions about it. It looks up lines
 * and groups by name, makes item names unique, spreads an item's target over the plan's serial
 * lines, and gives short English descriptions of targets and triggers. Triggers and targets are
 * written as small objects whose keys depend on their kind. Weekdays, dates and item verify are
 * left out when they hold their default.
 */
#include "plan/plan.h"

#include <algorithm>

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Seconds are shown only when nonzero, so 08:30:00 prints as 08:30 and 08:30:15 in full.
QString clockText(const QTime& t)
{
    return t.toString(t.second() ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"));
}

QJsonObject triggerJson(const Trigger& t)
{
    QJsonObject o;
    // weekdays is a bit mask with bit 0 for Monday. The full mask 0x7F is left out; otherwise each
    // set bit is written as a day number from 1 to 7, so mask 0x05 writes [1, 3].
    auto days = [&] {
        if (t.weekdays != 0x7F) {
            QJsonArray w;
            for (int d = 0; d < 7; ++d)
                if (t.weekdays & (1u << d))
                    w.append(d + 1);
            o.insert("weekdays", w);
        }
        if (!t.dates.isEmpty()) {
            QJsonArray a;
            for (const QDate& d : t.dates)
                a.append(d.toString(Qt::ISODate));
            o.insert("dates", a);
        }
    };
    switch (t.kind) {
    case Trigger::Kind::Cue: o.insert("cue", true); break;
    case Trigger::Kind::At:
        o.insert("at", clockText(t.at));
        days();
        break;
    case Trigger::Kind::Every:
        o.insert("every", t.everyMinutes);
        o.insert("from", clockText(t.from));
        o.insert("to", clockText(t.to));
        days();
        break;
    case Trigger::Kind::After: o.insert("after", t.afterSeconds); break;
    }
    return o;
}

QJsonValue targetJson(const PlanTarget& t)
{
    switch (t.kind) {
    case PlanTarget::Kind::All: return QStringLiteral("all");
    case PlanTarget::Kind::Group: return QJsonObject{{"group", t.group}};
    case PlanTarget::Kind::Address: return QJsonObject{{"line", t.line}, {"address", int(t.address)}};
    }
    return {};
}

} // namespace

// An explicit date list overrides the weekday mask entirely; otherwise Monday, dayOfWeek 1, tests
// bit 0.
bool Trigger::runsOn(const QDate& day) const
{
    if (!dates.isEmpty())
        return dates.contains(day);
    return weekdays & (1u << (day.dayOfWeek() - 1));
}

// The first line with the name wins, and nullptr means none.
const PlanLine* Plan::line(const QString& name) const
{
    for (const PlanLine& l : lines)
        if (l.name == name)
            return &l;
    return nullptr;
}

const PlanGroup* Plan::group(const QString& name) const
{
    for (const PlanGroup& g : groups)
        if (g.name == name)
            return &g;
    return nullptr;
}

QByteArray PlanToJson(const Plan& plan)
{
    // Any policy other than Skip is written as latest.
    QJsonObject root{{"version", plan.version},
                     {"missed", plan.missed == MissedPolicy::Skip ? "skip" : "latest"},
                     {"cue_wrap", plan.cueWrap},
                     {"verify", plan.verify}};
    QJsonArray lines, groups, items;
    for (const PlanLine& l : plan.lines)
        lines.append(QJsonObject{{"name", l.name}, {"port", l.port}, {"baud", l.baud}});
    for (const PlanGroup& g : plan.groups) {
        QJsonArray members;
        for (const GroupMember& m : g.members)
            members.append(QJsonObject{{"line", m.line}, {"address", int(m.address)}});
        groups.append(QJsonObject{{"name", g.name}, {"members", members}});
    }
    for (const PlanItem& item : plan.items) {
        QJsonObject o{{"name", item.name},
                      {"op", item.op},
                      {"params", item.params},
                      {"target", targetJson(item.target)},
                      {"trigger", triggerJson(item.trigger)}};
        if (item.verify)
            o.insert("verify", true);
        items.append(o);
    }
    root.insert("lines", lines);
    root.insert("groups", groups);
    root.insert("items", items);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// Adds a counter from 2 until the name is free: with "News" and "News (2)" taken, "News" gives
// "News (3)".
QString UniqueItemName(const Plan& plan, const QString& wanted)
{
    auto taken = [&plan](const QString& name) {
        return std::any_of(plan.items.begin(), plan.items.end(), [&](const PlanItem& i) { return i.name == name; });
    };
    QString name = wanted;
    for (int n = 2; taken(name); ++n)
        name = QStringLiteral("%1 (%2)").arg(wanted).arg(n);
    return name;
}

// Gives one entry per plan line the target reaches, in the plan's line order. All gives every line
// in broadcast mode. An address target gives only its named line, broadcast for 255 and specified
// otherwise. A group gives only the lines that hold members, and an unknown group gives none.
QList<LineTarget> SpreadTarget(const Plan& plan, const PlanTarget& target)
{
    QList<LineTarget> out;
    for (const PlanLine& line : plan.lines) {
        LineTarget t{line.name, LineTarget::Mode::Broadcast, {}};
        if (target.kind == PlanTarget::Kind::Address) {
            if (target.line != line.name)
                continue;
            t.mode = target.address == 255 ? LineTarget::Mode::Broadcast : LineTarget::Mode::Specified;
            if (target.address != 255)
                t.addresses << target.address;
        } else if (target.kind == PlanTarget::Kind::Group) {
            const PlanGroup* group = plan.group(target.group);
            for (const GroupMember& m : group ? group->members : QList<GroupMember>{})
                if (m.line == line.name)
                    t.addresses << m.address;
            if (t.addresses.isEmpty())
                continue;
            // One machine of the group on this line is asked by its address,
            // as a single send would; several travel as an address queue.
            t.mode = t.addresses.size() == 1 ? LineTarget::Mode::Specified : LineTarget::Mode::Queue;
        }
        out << t;
    }
    return out;
}

QString DescribeTarget(const PlanTarget& target)
{
    switch (target.kind) {
    case PlanTarget::Kind::All: return QStringLiteral("all");
    case PlanTarget::Kind::Group: return "group " + target.group;
    case PlanTarget::Kind::Address: return QStringLiteral("%1 on %2").arg(target.address).arg(target.line);
    }
    return {};
}

// Example: an Every trigger of 15 minutes from 08:00 to 18:00 reads "every 15 min 08:00-18:00".
QString DescribeTrigger(const Trigger& t)
{
    switch (t.kind) {
    case Trigger::Kind::Cue: return QStringLiteral("cue");
    case Trigger::Kind::At: return "at " + clockText(t.at);
    case Trigger::Kind::Every:
        return QStringLiteral("every %1 min %2-%3").arg(t.everyMinutes).arg(clockText(t.from), clockText(t.to));
    case Trigger::Kind::After: return QStringLiteral("%1 s after the previous item").arg(t.afterSeconds);
    }
    return {};
}
