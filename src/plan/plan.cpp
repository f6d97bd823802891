#include "plan/plan.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include "plan/planops.h"

namespace {

std::optional<QTime> parseClock(const QJsonValue& v)
{
    if (!v.isString())
        return std::nullopt;
    const QString s = v.toString();
    QTime t = QTime::fromString(s, QStringLiteral("HH:mm:ss"));
    if (!t.isValid())
        t = QTime::fromString(s, QStringLiteral("HH:mm"));
    if (!t.isValid())
        return std::nullopt;
    return t;
}

QString clockText(const QTime& t)
{
    return t.toString(t.second() ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"));
}

// The days of an At or Every trigger; false with an error.
bool parseDays(const QJsonObject& o, Trigger& t, QString& error)
{
    if (o.contains("weekdays")) {
        t.weekdays = 0;
        for (const QJsonValue& d : o.value("weekdays").toArray()) {
            const int day = d.toInt(0);
            if (day < 1 || day > 7) {
                error = QStringLiteral("weekdays take 1 (Monday) to 7 (Sunday)");
                return false;
            }
            t.weekdays |= quint8(1u << (day - 1));
        }
        if (t.weekdays == 0) {
            error = QStringLiteral("weekdays is empty");
            return false;
        }
    }
    for (const QJsonValue& d : o.value("dates").toArray()) {
        const QDate date = QDate::fromString(d.toString(), Qt::ISODate);
        if (!date.isValid()) {
            error = QStringLiteral("dates take YYYY-MM-DD");
            return false;
        }
        t.dates << date;
    }
    return true;
}

std::optional<Trigger> parseTrigger(const QJsonValue& v, QString& error)
{
    Trigger t;
    const QJsonObject o = v.toObject();
    if (v.isString() && v.toString() == "cue")
        return t;
    if (!v.isObject()) {
        error = QStringLiteral("trigger must be \"cue\" or an object");
        return std::nullopt;
    }
    if (o.contains("at")) {
        t.kind = Trigger::Kind::At;
        const auto at = parseClock(o.value("at"));
        if (!at) {
            error = QStringLiteral("at takes HH:MM or HH:MM:SS");
            return std::nullopt;
        }
        t.at = *at;
    } else if (o.contains("every")) {
        t.kind = Trigger::Kind::Every;
        t.everyMinutes = o.value("every").toInt(0);
        const auto from = parseClock(o.value("from").isUndefined() ? QJsonValue("00:00") : o.value("from"));
        const auto to = parseClock(o.value("to").isUndefined() ? QJsonValue("23:59:59") : o.value("to"));
        if (t.everyMinutes < 1 || t.everyMinutes > 24 * 60 || !from || !to || *to < *from) {
            error = QStringLiteral("every takes 1..1440 minutes, from and to HH:MM with from <= to");
            return std::nullopt;
        }
        t.from = *from;
        t.to = *to;
    } else if (o.contains("after")) {
        t.kind = Trigger::Kind::After;
        t.afterSeconds = o.value("after").toInt(-1);
        if (t.afterSeconds < 0 || t.afterSeconds > 24 * 3600) {
            error = QStringLiteral("after takes 0..86400 seconds");
            return std::nullopt;
        }
        return t;
    } else if (o.value("cue").toBool()) {
        return t;
    } else {
        error = QStringLiteral("trigger needs cue, at, every or after");
        return std::nullopt;
    }
    if (!parseDays(o, t, error))
        return std::nullopt;
    return t;
}

std::optional<quint8> parseAddress(const QJsonValue& v)
{
    const int a = v.toInt(-1);
    if (!v.isDouble() || a < 0 || a > 255 || v.toDouble() != a)
        return std::nullopt;
    return quint8(a);
}

std::optional<PlanTarget> parseTarget(const QJsonValue& v, const Plan& plan, QString& error)
{
    PlanTarget t;
    if (v.isUndefined() || (v.isString() && v.toString() == "all"))
        return t;
    const QJsonObject o = v.toObject();
    if (o.contains("group")) {
        t.kind = PlanTarget::Kind::Group;
        t.group = o.value("group").toString();
        if (!plan.group(t.group)) {
            error = "no group named " + t.group;
            return std::nullopt;
        }
        return t;
    }
    const auto address = parseAddress(o.value("address"));
    if (!address) {
        error = QStringLiteral("target is \"all\", {\"group\": NAME} or {\"line\": NAME, \"address\": 0..255}");
        return std::nullopt;
    }
    t.kind = PlanTarget::Kind::Address;
    t.address = *address;
    t.line = o.value("line").toString();
    if (t.line.isEmpty() && plan.lines.size() == 1)
        t.line = plan.lines.first().name;
    if (!plan.line(t.line)) {
        error = "no line named " + t.line;
        return std::nullopt;
    }
    return t;
}

QJsonObject triggerJson(const Trigger& t)
{
    QJsonObject o;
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

bool Trigger::runsOn(const QDate& day) const
{
    if (!dates.isEmpty())
        return dates.contains(day);
    return weekdays & (1u << (day.dayOfWeek() - 1));
}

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

PlanLoad ParsePlan(const QByteArray& json, const QString& baseDir)
{
    PlanLoad result;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (!doc.isObject()) {
        result.errors << "not a plan: " + parseError.errorString();
        return result;
    }
    const QJsonObject root = doc.object();
    Plan plan;
    plan.baseDir = baseDir;
    plan.version = root.value("version").toInt(0);
    if (plan.version < 1 || plan.version > kPlanVersion) {
        result.errors << QStringLiteral("version %1 is not one this program reads (1..%2)")
                             .arg(root.value("version").toVariant().toString())
                             .arg(kPlanVersion);
        return result;
    }
    const QString missed = root.value("missed").toString(QStringLiteral("latest"));
    if (missed != "latest" && missed != "skip")
        result.errors << QStringLiteral("missed is \"latest\" or \"skip\"");
    plan.missed = missed == "skip" ? MissedPolicy::Skip : MissedPolicy::SendLatest;

    for (const QJsonValue& v : root.value("lines").toArray()) {
        const QJsonObject o = v.toObject();
        PlanLine line{o.value("name").toString(), o.value("port").toString(), o.value("baud").toInt(115200)};
        if (line.name.isEmpty() || line.port.isEmpty())
            result.errors << QStringLiteral("a line needs a name and a port");
        else if (plan.line(line.name))
            result.errors << "two lines named " + line.name;
        else if (line.baud <= 0)
            result.errors << "line " + line.name + ": bad baud rate";
        else
            plan.lines << line;
    }
    if (plan.lines.isEmpty())
        result.errors << QStringLiteral("the plan has no lines");
    for (const QJsonValue& v : root.value("groups").toArray()) {
        const QJsonObject o = v.toObject();
        PlanGroup group{o.value("name").toString(), {}};
        if (group.name.isEmpty() || plan.group(group.name)) {
            result.errors << "a group needs a name of its own: " + group.name;
            continue;
        }
        for (const QJsonValue& m : o.value("members").toArray()) {
            const QString line = m.toObject().value("line").toString();
            const auto address = parseAddress(m.toObject().value("address"));
            if (!plan.line(line) || !address || *address == 255)
                result.errors << "group " + group.name + ": a member is a known line and an address 0..254";
            else if (!group.members.contains(GroupMember{line, *address}))
                group.members << GroupMember{line, *address};
        }
        if (group.members.isEmpty())
            result.errors << "group " + group.name + " has no members";
        plan.groups << group;
    }
    const QJsonArray items = root.value("items").toArray();
    for (int i = 0; i < items.size(); ++i) {
        const QJsonObject o = items.at(i).toObject();
        PlanItem item;
        item.name = o.value("name").toString(QStringLiteral("#%1").arg(i + 1));
        item.op = o.value("op").toString();
        item.params = o.value("params").toObject();
        QString error;
        const auto target = parseTarget(o.value("target"), plan, error);
        const auto trigger = target ? parseTrigger(o.value("trigger"), error) : std::nullopt;
        if (error.isEmpty())
            error = CheckItemParams(item.op, item.params);
        if (error.isEmpty() && trigger->kind == Trigger::Kind::After && i == 0)
            error = QStringLiteral("after needs an item before it");
        if (!error.isEmpty()) {
            result.errors << QStringLiteral("item %1 (%2): %3").arg(i + 1).arg(item.name, error);
            continue;
        }
        item.target = *target;
        item.trigger = *trigger;
        plan.items << item;
    }
    if (result.errors.isEmpty())
        result.plan = plan;
    return result;
}

PlanLoad LoadPlanFile(const QString& path)
{
    QFile file(path);
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > kMaxPlanFileBytes || !file.open(QIODevice::ReadOnly))
        return {std::nullopt, {"cannot read the plan " + path}};
    return ParsePlan(file.read(kMaxPlanFileBytes), info.absolutePath());
}

QByteArray PlanToJson(const Plan& plan)
{
    QJsonObject root{{"version", plan.version}, {"missed", plan.missed == MissedPolicy::Skip ? "skip" : "latest"}};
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
        items.append(QJsonObject{{"name", item.name},
                                 {"op", item.op},
                                 {"params", item.params},
                                 {"target", targetJson(item.target)},
                                 {"trigger", triggerJson(item.trigger)}});
    }
    root.insert("lines", lines);
    root.insert("groups", groups);
    root.insert("items", items);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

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
