// Reading a plan file: every key checked, every problem reported with its
// place, nothing quietly taken as a default.
#include "plan/plan.h"

#include <algorithm>
#include <cmath>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include "link/baudrates.h"
#include "plan/planops.h"

namespace {

// A value quoted as the file has it, for messages.
QString shown(const QJsonValue& v)
{
    if (v.isString())
        return u'"' + v.toString() + u'"';
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 15);
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.isNull())
        return QStringLiteral("null");
    // Arrays and objects are shown whole in compact JSON, not shortened as the params messages
    // show them.
    return QString::fromUtf8(v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                                         : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
}

QString quoted(const QString& key)
{
    return u'"' + key + u'"';
}

// Quotes each key and joins them with the enumeration comma 、.
QString quotedList(const QStringList& keys)
{
    QStringList q;
    for (const QString& k : keys)
        q << quoted(k);
    return q.join(QStringLiteral("、"));
}

// Accepts only JSON numbers with no fraction that fit in int: 3.0 gives 3, while 2.5, 3e10 and the
// string "3" give nothing.
std::optional<int> wholeNumber(const QJsonValue& v)
{
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    if (d != std::floor(d) || d < -2147483648.0 || d > 2147483647.0)
        return std::nullopt;
    return int(d);
}

std::optional<QTime> parseClock(const QJsonValue& v)
{
    // One or two hour digits, two minute digits and optional seconds; "7:30" becomes 07:30:00.
    static const QRegularExpression shape(QStringLiteral(R"(^(\d{1,2}):(\d{2})(?::(\d{2}))?$)"));
    const auto m = shape.match(v.toString());
    if (!v.isString() || !m.hasMatch())
        return std::nullopt;
    const QTime t(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).isEmpty() ? 0 : m.captured(3).toInt());
    // The shape alone lets "25:00" or "07:60" through; QTime's own validity refuses them here.
    if (!t.isValid())
        return std::nullopt;
    return t;
}

// Where problems are put: the place they belong to, and the list they go in.
class Problems {
public:
    // For problems of the whole plan, which carry no place and no item.
    explicit Problems(QList<PlanProblem>& list)
        : m_list(list)
    {
    }
    // item is the 1-based item number, 0 outside items; name is kept on a problem only together
    // with an item.
    Problems(QList<PlanProblem>& list, QString place, int item = 0, QString name = {})
        : m_list(list)
        , m_place(std::move(place))
        , m_item(item)
        , m_name(std::move(name))
    {
    }
    void add(const QString& text)
    {
        PlanProblem p;
        p.place = m_place;
        p.text = text;
        p.item = m_item;
        p.name = m_item ? m_name : QString();
        m_list << p;
        // Counts only problems added through this object, though the list is shared with others;
        // callers compare count() before and after a step to learn whether that step failed.
        ++m_count;
    }
    int count() const { return m_count; }

    // Keys outside `known`, each with the known key nearest to it; within
    // names the object they are in ("\"trigger\" 中").
    // Returns the keys suggested, so that a typo of a required key is not
    // also reported as that key missing.
    QStringList unknownKeys(const QJsonObject& o, const QStringList& known, const QString& within = {})
    {
        // NearestKey returns empty for a key with no close match, so the result can hold empty
        // strings; callers only ask whether it contains a given key.
        QStringList suggested;
        for (const QString& key : o.keys()) {
            if (known.contains(key))
                continue;
            add(within + UnknownKeyText(key, known));
            suggested << NearestKey(key, known);
        }
        return suggested;
    }

private:
    QList<PlanProblem>& m_list;
    QString m_place;
    int m_item = 0;
    QString m_name;
    int m_count = 0;
};

// namedPlace("第3项", "lamp") gives 第3项「lamp」; with an empty name the place is returned as it is.
QString namedPlace(const QString& what, const QString& name)
{
    return name.isEmpty() ? what : what + QStringLiteral("「") + name + QStringLiteral("」");
}

// An absent key leaves out unchanged, so callers set any default beforehand; a bad value adds a
// problem and also leaves out unchanged.
void parseClockKey(const QJsonObject& o, const char* key, QTime& out, Problems& problems)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return;
    if (const auto t = parseClock(v))
        out = *t;
    else
        problems.add(QStringLiteral("%1 的值 %2 不是一天中的时刻：应为 时:分 或 时:分:秒，如 \"07:30\"")
                         .arg(quoted(QLatin1String(key)), shown(v)));
}

// The days of an At or Every trigger.
void parseDays(const QJsonObject& o, Trigger& t, Problems& problems)
{
    if (o.contains("weekdays")) {
        const QJsonValue v = o.value("weekdays");
        // A given weekdays replaces whatever mask t had; day d sets bit d-1, so [1, 5] gives
        // binary 10001, which is 17.
        t.weekdays = 0;
        bool ok = v.isArray();
        for (const QJsonValue& d : v.toArray()) {
            const auto day = wholeNumber(d);
            if (!day || *day < 1 || *day > 7) {
                problems.add(
                    QStringLiteral("\"weekdays\" 中的 %1 不是星期几：取 1（星期一）到 7（星期日）").arg(shown(d)));
                // An array holding a bad day is not also called empty, because ok stays false.
                ok = false;
                continue;
            }
            t.weekdays |= quint8(1u << (*day - 1));
        }
        if (!v.isArray())
            problems.add(QStringLiteral("\"weekdays\" 应为数组，如 [1, 2, 3, 4, 5]"));
        else if (ok && t.weekdays == 0)
            problems.add(QStringLiteral("\"weekdays\" 是空的：这一项哪天也不会发送"));
    }
    if (o.contains("dates")) {
        static const QRegularExpression shape(QStringLiteral(R"(^(\d{4})-(\d{1,2})-(\d{1,2})$)"));
        const QJsonValue v = o.value("dates");
        // A non-array gives an empty toArray(), so after this message the loop below does nothing.
        if (!v.isArray())
            problems.add(QStringLiteral("\"dates\" 应为数组，如 [\"2026-12-24\"]"));
        else if (v.toArray().isEmpty())
            problems.add(QStringLiteral("\"dates\" 是空的：这一项哪天也不会发送（每天发送请不写 \"dates\"）"));
        for (const QJsonValue& d : v.toArray()) {
            const auto m = shape.match(d.toString());
            if (!d.isString() || !m.hasMatch()) {
                problems.add(
                    QStringLiteral("\"dates\" 中的 %1 不是日期：应为 年-月-日，如 \"2026-12-24\"").arg(shown(d)));
                continue;
            }
            // The shape lets "2026-02-30" through, but QDate refuses it and it gets its own
            // no-such-day message; valid dates are appended in file order, duplicates kept.
            const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
            if (!date.isValid())
                problems.add(QStringLiteral("\"dates\" 中的 %1 没有这一天").arg(shown(d)));
            else
                t.dates << date;
        }
    }
}

// The kinds exclude one another and pick the trigger; the remaining keys in kTriggerKeys only
// modify at or every.
const QStringList kTriggerKinds{"cue", "at", "every", "after"};
const QStringList kTriggerKeys{"cue", "at", "every", "after", "from", "to", "weekdays", "dates"};

// The keys allowed with a kind; after and cue allow only their own key.
QStringList keysOfKind(const QString& kind)
{
    if (kind == "at")
        return {"at", "weekdays", "dates"};
    if (kind == "every")
        return {"every", "from", "to", "weekdays", "dates"};
    return {kind};
}

// Returns a trigger only when no problem was added since entry, unknown keys inside the object
// included. misspelt means the item's unknown-key report already pointed at "trigger", so its
// absence is not reported again.
std::optional<Trigger> parseTrigger(const QJsonValue& v, Problems& problems, bool misspelt)
{
    Trigger t;
    const int before = problems.count();
    if (v.isUndefined()) {
        if (!misspelt)
            problems.add(QStringLiteral("缺少 \"trigger\"（由操作员 GO 发送请写 \"trigger\": \"cue\"）"));
        return std::nullopt;
    }
    // The string "cue" gives a default-constructed Trigger with no further checks.
    if (v.isString() && v.toString() == "cue")
        return t;
    if (!v.isObject()) {
        problems.add(
            QStringLiteral("\"trigger\" 应为 \"cue\" 或对象，如 {\"at\": \"07:30\"}，而不是 %1").arg(shown(v)));
        return std::nullopt;
    }
    const QJsonObject o = v.toObject();
    const QStringList suggested = problems.unknownKeys(o, kTriggerKeys, QStringLiteral("\"trigger\" 中"));
    QStringList kinds;
    for (const QString& k : kTriggerKinds)
        if (o.contains(k))
            kinds << k;
    if (kinds.isEmpty()) {
        // When a kind is missing only because an unknown key was suggested as that kind, such as
        // "evrey", the typo report already covers it.
        for (const QString& k : kTriggerKinds)
            if (suggested.contains(k))
                return std::nullopt;
        problems.add(QStringLiteral("\"trigger\" 需要 \"cue\"、\"at\"、\"every\" 或 \"after\" 之一"));
        return std::nullopt;
    }
    if (kinds.size() > 1) {
        problems.add(QStringLiteral("\"trigger\" 只能取 \"cue\"、\"at\"、\"every\"、\"after\" 中的一个，这里有 %1")
                         .arg(quotedList(kinds)));
        return std::nullopt;
    }
    const QString kind = kinds.first();
    // Keys valid for some kind but not this one: {"after": 5, "weekdays": [1]} reports weekdays as
    // only for at or every. Unknown keys were reported above and are skipped here.
    for (const QString& key : o.keys()) {
        if (!kTriggerKeys.contains(key) || keysOfKind(kind).contains(key))
            continue;
        const QString with =
            key == "from" || key == "to" ? QStringLiteral("\"every\"") : QStringLiteral("\"at\" 或 \"every\"");
        problems.add(
            QStringLiteral("\"trigger\" 中的 %1 只与 %2 一起用，不与 %3 一起用").arg(quoted(key), with, quoted(kind)));
    }
    if (kind == "cue") {
        // The object form {"cue": true} is accepted; any other value of cue is refused.
        if (o.value("cue") != QJsonValue(true))
            problems.add(QStringLiteral("\"cue\" 只取 true"));
    } else if (kind == "at") {
        t.kind = Trigger::Kind::At;
        parseClockKey(o, "at", t.at, problems);
        parseDays(o, t, problems);
    } else if (kind == "every") {
        t.kind = Trigger::Kind::Every;
        const auto every = wholeNumber(o.value("every"));
        if (!every || *every < 1 || *every > 24 * 60)
            problems.add(QStringLiteral("\"every\" 为 %1：取 1 到 1440 的整数（分钟）").arg(shown(o.value("every"))));
        else
            t.everyMinutes = *every;
        // Without from and to, an every trigger spans the whole day.
        t.from = QTime(0, 0);
        t.to = QTime(23, 59, 59);
        const int clocks = problems.count();
        parseClockKey(o, "from", t.from, problems);
        parseClockKey(o, "to", t.to, problems);
        // The order test needs both clocks read cleanly; since the defaults are the day's two
        // ends, it can fail only when both keys are given, for example from 18:00 with to 08:00.
        if (problems.count() == clocks && t.to < t.from)
            problems.add(
                QStringLiteral("\"from\" %1 晚于 \"to\" %2").arg(shown(o.value("from")), shown(o.value("to"))));
        parseDays(o, t, problems);
    } else {
        t.kind = Trigger::Kind::After;
        const auto after = wholeNumber(o.value("after"));
        // after is in seconds, 0 to 86400, while every is in minutes, 1 to 1440.
        if (!after || *after < 0 || *after > 24 * 3600)
            problems.add(QStringLiteral("\"after\" 为 %1：取 0 到 86400 的整数（秒）").arg(shown(o.value("after"))));
        else
            t.afterSeconds = *after;
    }
    if (problems.count() != before)
        return std::nullopt;
    return t;
}

// Any address 0 to 255; group members refuse 255 separately.
std::optional<quint8> parseAddress(const QJsonValue& v)
{
    const auto a = wholeNumber(v);
    if (!a || *a < 0 || *a > 255)
        return std::nullopt;
    return quint8(*a);
}

const QString kTargetShapes =
    QStringLiteral("\"target\" 应为 \"all\"、{\"group\": 组名} 或 {\"line\": 线路名, \"address\": 0 到 255}");

// Same misspelt rule as parseTrigger. A target is returned only when nothing was added since
// before, which is taken after the string checks and so also counts unknown keys inside the
// object.
std::optional<PlanTarget> parseTarget(const QJsonValue& v, const Plan& plan, Problems& problems, bool misspelt)
{
    PlanTarget t;
    if (v.isUndefined()) {
        if (!misspelt)
            problems.add(QStringLiteral("缺少 \"target\"（发给所有线路上的所有机器请写 \"target\": \"all\"）"));
        return std::nullopt;
    }
    // "all" gives a default-constructed PlanTarget.
    if (v.isString() && v.toString() == "all")
        return t;
    if (!v.isObject()) {
        problems.add(kTargetShapes + QStringLiteral("，而不是 ") + shown(v));
        return std::nullopt;
    }
    const QJsonObject o = v.toObject();
    const int before = problems.count();
    problems.unknownKeys(o, {"group", "line", "address"}, QStringLiteral("\"target\" 中"));
    if (o.contains("group")) {
        if (o.contains("line") || o.contains("address")) {
            problems.add(QStringLiteral("\"target\" 中的 \"group\" 不与 \"line\"、\"address\" 同用"));
            return std::nullopt;
        }
        t.kind = PlanTarget::Kind::Group;
        // This lookup needs groups already parsed, which is why ParsePlan reads groups before
        // items.
        t.group = o.value("group").toString();
        if (!o.value("group").isString())
            problems.add(QStringLiteral("\"group\" 应为组名，而不是 ") + shown(o.value("group")));
        else if (!plan.group(t.group))
            problems.add(QStringLiteral("没有名为 %1 的组").arg(quoted(t.group)));
        return problems.count() == before ? std::optional(t) : std::nullopt;
    }
    // Without group or address the shape message is added only if no unknown key was reported, so
    // {"adress": 3} yields just the typo hint.
    if (!o.contains("address")) {
        if (problems.count() == before)
            problems.add(kTargetShapes);
        return std::nullopt;
    }
    t.kind = PlanTarget::Kind::Address;
    if (const auto address = parseAddress(o.value("address")))
        t.address = *address;
    else
        problems.add(
            QStringLiteral("\"address\" 为 %1：取 0 到 255 的整数（255 是广播）").arg(shown(o.value("address"))));
    // A missing line is filled in only when the plan has exactly one line; with several it must be
    // named. The last branch assigns t.line inside its condition before looking it up.
    if (!o.contains("line") && plan.lines.size() == 1)
        t.line = plan.lines.first().name;
    else if (!o.contains("line"))
        problems.add(QStringLiteral("\"target\" 缺少 \"line\"：计划有多条线路，要写明是哪一条"));
    else if (!o.value("line").isString())
        problems.add(QStringLiteral("\"line\" 应为线路名，而不是 ") + shown(o.value("line")));
    else if (!plan.line(t.line = o.value("line").toString()))
        problems.add(QStringLiteral("没有名为 %1 的线路").arg(quoted(t.line)));
    return problems.count() == before ? std::optional(t) : std::nullopt;
}

// A string member: absent is fine (false), present must be text.
bool readText(const QJsonObject& o, const char* key, QString& out, Problems& problems)
{
    // Returns true only when the value is text and stored; callers pair false with contains() to
    // tell absent from wrong type, which was already reported here.
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return false;
    if (!v.isString()) {
        problems.add(QStringLiteral("%1 应为文字，而不是 %2").arg(quoted(QLatin1String(key)), shown(v)));
        return false;
    }
    out = v.toString();
    return true;
}

// out keeps its previous value when the key is absent or not a boolean.
void readFlag(const QJsonObject& o, const char* key, bool& out, Problems& problems)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        return;
    if (!v.isBool())
        problems.add(QStringLiteral("%1 应为 true 或 false，而不是 %2").arg(quoted(QLatin1String(key)), shown(v)));
    else
        out = v.toBool();
}

// The array under key, each element an object; anything else is a problem.
QList<QJsonObject> objectsOf(const QJsonObject& root, const char* key, const QString& elementName,
                             QList<PlanProblem>& list, QList<int>* notObjects = nullptr)
{
    QList<QJsonObject> out;
    const QJsonValue v = root.value(QLatin1String(key));
    // An absent key returns nothing and reports nothing; each caller decides whether absence is a
    // problem.
    if (v.isUndefined())
        return out;
    Problems problems(list);
    if (!v.isArray()) {
        problems.add(QStringLiteral("%1 应为数组 […]，而不是 %2").arg(quoted(QLatin1String(key)), shown(v)));
        return out;
    }
    const QJsonArray a = v.toArray();
    for (qsizetype i = 0; i < a.size(); ++i) {
        // Non-objects are reported under their 1-based element place but still appended as empty
        // objects, so positions in out match the array; notObjects lets callers skip them.
        if (!a.at(i).isObject()) {
            Problems(list, elementName.arg(i + 1)).add(QStringLiteral("应为对象 {…}，而不是 ") + shown(a.at(i)));
            if (notObjects)
                *notObjects << int(i);
        }
        out << a.at(i).toObject();
    }
    return out;
}

// Every rate in baudrates::kRates, for the baud message.
QString rateList()
{
    QStringList rates;
    for (int r : baudrates::kRates)
        rates << QString::number(r);
    return rates.join(QStringLiteral("、"));
}

void parseLines(const QJsonObject& root, Plan& plan, QList<PlanProblem>& list)
{
    const QString element = QStringLiteral("第%1条线路");
    QList<int> bad;
    // Lines are checked in file order, and each relies on those before it for the duplicate-name
    // test.
    const QList<QJsonObject> lines = objectsOf(root, "lines", element, list, &bad);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (bad.contains(int(i)))
            continue;
        const QJsonObject& o = lines.at(i);
        PlanLine line;
        // The name is taken before checking so the place can carry it; a non-string name gives
        // empty text and the place stays plain.
        line.name = o.value("name").toString();
        Problems problems(list, namedPlace(element.arg(i + 1), line.name));
        problems.unknownKeys(o, {"name", "port", "baud"});
        // Absent gives "missing", a non-string was reported by readText, and an empty string gets
        // its own message.
        if (!readText(o, "name", line.name, problems) && !o.contains("name"))
            problems.add(QStringLiteral("缺少 \"name\""));
        else if (o.value("name").isString() && line.name.isEmpty())
            problems.add(QStringLiteral("\"name\" 是空的"));
        if (!readText(o, "port", line.port, problems) && !o.contains("port"))
            problems.add(QStringLiteral("缺少 \"port\""));
        else if (o.value("port").isString() && line.port.isEmpty())
            problems.add(QStringLiteral("\"port\" 是空的"));
        // baud is optional; line.baud keeps its default unless a rate that baudrates::indexOf
        // finds is given.
        if (o.contains("baud")) {
            const auto baud = wholeNumber(o.value("baud"));
            if (!baud || baudrates::indexOf(*baud) < 0)
                problems.add(QStringLiteral("\"baud\" 为 %1，不是本程序能设置的速率（%2）")
                                 .arg(shown(o.value("baud")), rateList()));
            else
                line.baud = *baud;
        }
        // A duplicate never reaches plan.lines, so at most one earlier line can match here.
        for (qsizetype j = 0; j < plan.lines.size(); ++j)
            if (!line.name.isEmpty() && plan.lines[j].name == line.name)
                problems.add(QStringLiteral("与前面的一条线路同名"));
        // Even a clean line only reaches readable; done() copies readable into plan only when the
        // whole load has no problem.
        if (problems.count() == 0)
            plan.lines << line;
        else if (!line.name.isEmpty() && !plan.line(line.name))
            plan.lines << line; // known by name, so that items naming it are not refused twice
    }
}

void parseGroups(const QJsonObject& root, Plan& plan, QList<PlanProblem>& list)
{
    const QString element = QStringLiteral("第%1组");
    QList<int> bad;
    const QList<QJsonObject> groups = objectsOf(root, "groups", element, list, &bad);
    for (qsizetype i = 0; i < groups.size(); ++i) {
        if (bad.contains(int(i)))
            continue;
        const QJsonObject& o = groups.at(i);
        PlanGroup group;
        // As with lines, the name is taken first so the place can show it.
        group.name = o.value("name").toString();
        Problems problems(list, namedPlace(element.arg(i + 1), group.name));
        problems.unknownKeys(o, {"name", "members"});
        if (!readText(o, "name", group.name, problems) && !o.contains("name"))
            problems.add(QStringLiteral("缺少 \"name\""));
        else if (o.value("name").isString() && group.name.isEmpty())
            problems.add(QStringLiteral("\"name\" 是空的"));
        else if (plan.group(group.name))
            problems.add(QStringLiteral("与前面的一个组同名"));
        const QJsonValue members = o.value("members");
        // Absent, non-array and empty members all get this one message; for the first two the loop
        // then sees an empty array.
        if (!members.isArray() || members.toArray().isEmpty())
            problems.add(QStringLiteral("\"members\" 应列出组里的机器，如 [{\"line\": 线路名, \"address\": 3}]"));
        const QJsonArray a = members.toArray();
        for (qsizetype m = 0; m < a.size(); ++m) {
            const QString which = QStringLiteral("第%1个成员").arg(m + 1);
            const QJsonObject mo = a.at(m).toObject();
            if (!a.at(m).isObject()) {
                problems.add(which + QStringLiteral("应为对象 {\"line\": 线路名, \"address\": 地址}"));
                continue;
            }
            problems.unknownKeys(mo, {"line", "address"}, which + QStringLiteral("中"));
            const QString line = mo.value("line").toString();
            const auto address = parseAddress(mo.value("address"));
            if (!mo.value("line").isString())
                problems.add(which + QStringLiteral("缺少 \"line\""));
            else if (!plan.line(line))
                problems.add(which + QStringLiteral("：没有名为 %1 的线路").arg(quoted(line)));
            // 255 is refused here although parseAddress accepts it; a missing address shows as 空
            // in the message.
            if (!address || *address == 255)
                problems.add(which +
                             QStringLiteral("的 \"address\" 为 %1：取 0 到 254 的整数")
                                 .arg(mo.contains("address") ? shown(mo.value("address")) : QStringLiteral("空")));
            // Only members with a known line and an address 0 to 254 are kept, and a repeated line
            // and address pair is dropped without a message.
            if (plan.line(line) && address && *address != 255 && !group.members.contains(GroupMember{line, *address}))
                group.members << GroupMember{line, *address};
        }
        // Added even with problems, unless nameless or a repeat, so items naming it are not also
        // told the group is missing.
        if (!group.name.isEmpty() && !plan.group(group.name))
            plan.groups << group;
    }
}

const QStringList kPlanKeys{"version", "missed", "cue_wrap", "verify", "lines", "groups", "items"};
const QStringList kItemKeys{"name", "op", "params", "target", "trigger", "verify"};

// Each item is checked fully, every problem reported, and appended to readable only when its own
// Problems count stays zero.
void parseItems(const QJsonObject& root, PlanLoad& result)
{
    Plan& plan = result.readable;
    QList<PlanProblem>& list = result.problems;
    const QString element = QStringLiteral("第%1项");
    QList<int> bad;
    const QList<QJsonObject> items = objectsOf(root, "items", element, list, &bad);
    QHash<QString, int> numbers; // the first item of each name
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QJsonObject& o = items.at(i);
        PlanItem item;
        item.name = QStringLiteral("#%1").arg(i + 1);
        const bool named = o.value("name").isString() && !o.value("name").toString().isEmpty();
        if (named)
            item.name = o.value("name").toString();
        // Names are recorded even for non-object elements, so later duplicates cite the right
        // item. Unnamed items take "#n", so an explicit name "#3" clashes with unnamed item 3;
        // with items 2 and 5 both named lamp, item 5 is told it shares a name with item 2.
        const int first = numbers.value(item.name, int(i) + 1);
        numbers.insert(item.name, first);
        if (bad.contains(int(i)))
            continue;
        Problems problems(list, namedPlace(element.arg(i + 1), named ? item.name : QString()), int(i) + 1,
                          named ? item.name : QString());
        const QStringList suggested = problems.unknownKeys(o, kItemKeys);
        QString text;
        // Read into a scratch string only to report a non-text name; item.name was already set
        // above.
        readText(o, "name", text, problems);
        if (first != i + 1)
            problems.add(QStringLiteral("与第%1项同名：发送历史分不清它们").arg(first));
        // A missing op is not reported when an unknown key was already suggested as "op".
        if (!readText(o, "op", item.op, problems) && !o.contains("op") && !suggested.contains("op"))
            problems.add(QStringLiteral("缺少 \"op\"（%1）").arg(PlanOperations().join(QStringLiteral("、"))));
        const QJsonValue params = o.value("params");
        if (!params.isUndefined() && !params.isObject())
            problems.add(QStringLiteral("\"params\" 应为对象 {…}，而不是 ") + shown(params));
        // A non-object params becomes an empty object, so it is still judged against the op.
        item.params = params.toObject();
        // Param problems are judged only for a text op and are filed under this item's place.
        if (o.value("op").isString())
            for (const QString& problem : ItemParamProblems(item.op, item.params))
                problems.add(problem);
        // Target and trigger are checked even after earlier problems, so one load reports
        // everything about the item.
        const auto target = parseTarget(o.value("target"), plan, problems, suggested.contains("target"));
        const auto trigger = parseTrigger(o.value("trigger"), problems, suggested.contains("trigger"));
        // An after trigger counts from the previous item, so the first item cannot have one.
        if (trigger && trigger->kind == Trigger::Kind::After && i == 0)
            problems.add(QStringLiteral("\"after\" 跟在前一项之后，第一项没有前一项"));
        readFlag(o, "verify", item.verify, problems);
        // Every nullopt from parseTarget or parseTrigger follows a problem added through this same
        // object, directly or by unknownKeys, so with a count of zero both are engaged.
        if (problems.count() > 0)
            continue;
        item.target = *target;
        item.trigger = *trigger;
        plan.items << item;
        // The 1-based file position of each accepted item, kept in step with plan.items.
        result.readNumbers << int(i) + 1;
    }
}

// Qt's byte offset as the line and column an editor shows (columns in characters).
std::pair<int, int> lineAndColumn(const QByteArray& json, int offset)
{
    const QByteArray before = json.left(std::clamp(offset, 0, int(json.size())));
    const qsizetype lineStart = before.lastIndexOf('\n') + 1;
    return {int(before.count('\n')) + 1, int(QString::fromUtf8(before.mid(lineStart)).size()) + 1};
}

// Maps each Qt parse error to a message; NoError and any other value fall through to the generic
// text.
QString jsonErrorText(QJsonParseError::ParseError e)
{
    switch (e) {
    case QJsonParseError::UnterminatedObject: return QStringLiteral("对象没有结束，缺少 \"}\" 或逗号");
    case QJsonParseError::MissingNameSeparator: return QStringLiteral("键的后面缺少冒号 \":\"");
    case QJsonParseError::UnterminatedArray: return QStringLiteral("数组没有结束，缺少 \"]\" 或逗号");
    case QJsonParseError::MissingValueSeparator: return QStringLiteral("缺少逗号 \",\"");
    case QJsonParseError::IllegalValue:
        return QStringLiteral("这里不是合法的值（文字要加双引号，最后一个元素后不加逗号）");
    case QJsonParseError::TerminationByNumber: return QStringLiteral("文件在数字处意外结束");
    case QJsonParseError::IllegalNumber: return QStringLiteral("不合法的数字");
    case QJsonParseError::IllegalEscapeSequence: return QStringLiteral("不合法的转义序列");
    case QJsonParseError::IllegalUTF8String: return QStringLiteral("不是合法的 UTF-8 文字（计划文件应以 UTF-8 保存）");
    case QJsonParseError::UnterminatedString: return QStringLiteral("文字没有结束，缺少双引号");
    case QJsonParseError::MissingObject: return QStringLiteral("逗号后面缺少键（最后一个键值后面不加逗号）");
    case QJsonParseError::DeepNesting: return QStringLiteral("嵌套太深");
    case QJsonParseError::DocumentTooLarge: return QStringLiteral("文件太大");
    case QJsonParseError::GarbageAtEnd: return QStringLiteral("计划结束后还有多余的内容");
    case QJsonParseError::NoError: break;
    }
    return QStringLiteral("格式错误");
}

} // namespace

PlanLoad ParsePlan(const QByteArray& json, const QString& baseDir)
{
    PlanLoad result;
    // Every return goes through done(), which fills errors with each problem's message and copies
    // readable into plan only when there are no problems; readable keeps the partial plan either
    // way.
    auto done = [&result]() -> PlanLoad {
        for (const PlanProblem& p : std::as_const(result.problems))
            result.errors << p.message();
        if (result.problems.isEmpty())
            result.plan = result.readable;
        return result;
    };
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    // A syntax error is the only problem reported, with line and column set for an editor.
    if (parseError.error != QJsonParseError::NoError) {
        const auto [line, column] = lineAndColumn(json, parseError.offset);
        PlanProblem p;
        p.place = QStringLiteral("第%1行第%2列").arg(line).arg(column);
        p.text = QStringLiteral("JSON 格式错误：") + jsonErrorText(parseError.error);
        p.line = line;
        p.column = column;
        result.problems << p;
        return done();
    }
    Problems problems(result.problems);
    if (!doc.isObject()) {
        problems.add(QStringLiteral("不是计划：计划文件应为一个 JSON 对象 {\"version\": 1, …}"));
        return done();
    }
    const QJsonObject root = doc.object();
    Plan& plan = result.readable;
    plan.baseDir = baseDir;
    const auto version = wholeNumber(root.value("version"));
    // version is checked first, and a missing or unreadable version stops the load here, so no
    // other key is judged.
    if (!root.contains("version")) {
        problems.add(QStringLiteral("缺少 \"version\"（应为 %1）").arg(kPlanVersion));
        return done();
    }
    if (!version || *version < 1 || *version > kPlanVersion) {
        problems.add(QStringLiteral("\"version\" 为 %1：本程序读不了这一版的计划（最高为 %2）")
                         .arg(shown(root.value("version")))
                         .arg(kPlanVersion));
        return done();
    }
    plan.version = *version;
    // suggested keeps the missing-lines and missing-items messages quiet when a typo of those keys
    // was already reported.
    const QStringList suggested = problems.unknownKeys(root, kPlanKeys);
    if (root.contains("missed")) {
        const QJsonValue missed = root.value("missed");
        if (missed != QJsonValue("latest") && missed != QJsonValue("skip"))
            problems.add(QStringLiteral("\"missed\" 为 %1：应为 \"latest\" 或 \"skip\"").arg(shown(missed)));
        // An invalid missed value still leaves SendLatest in readable, but its problem keeps plan
        // from being set.
        plan.missed = missed == QJsonValue("skip") ? MissedPolicy::Skip : MissedPolicy::SendLatest;
    }
    readFlag(root, "cue_wrap", plan.cueWrap, problems);
    readFlag(root, "verify", plan.verify, problems);
    // Order matters: groups look up lines, and items look up both lines and groups.
    parseLines(root, plan, result.problems);
    // Absent, non-array or empty lines all produce this message.
    if (root.value("lines").toArray().isEmpty() && !suggested.contains("lines"))
        problems.add(
            QStringLiteral("计划没有线路：\"lines\" 至少要有一条，如 [{\"name\": \"一号厅\", \"port\": \"COM1\"}]"));
    parseGroups(root, plan, result.problems);
    if (!root.contains("items") && !suggested.contains("items"))
        problems.add(QStringLiteral("缺少 \"items\"（计划的各项）"));
    parseItems(root, result);
    return done();
}

PlanLoad LoadPlanFile(const QString& path)
{
    QFile file(path);
    const QFileInfo info(path);
    PlanLoad result;
    PlanProblem p;
    // The first failing check among existence, regular file, size and open gives the only problem,
    // with no place; errors is filled here because done() is not involved.
    if (!info.exists())
        p.text = QStringLiteral("计划文件 %1 不存在").arg(path);
    else if (!info.isFile())
        p.text = QStringLiteral("%1 不是普通文件，不是计划").arg(path);
    else if (info.size() > kMaxPlanFileBytes)
        p.text = QStringLiteral("计划文件 %1 太大（超过 %2 KB），不是计划").arg(path).arg(kMaxPlanFileBytes / 1024);
    else if (!file.open(QIODevice::ReadOnly))
        p.text = QStringLiteral("无法读取计划文件 %1：%2").arg(path, file.errorString());
    if (!p.text.isEmpty()) {
        result.problems << p;
        result.errors << p.message();
        return result;
    }
    // At most kMaxPlanFileBytes are read even if the file grew after the size check; baseDir is
    // the file's absolute directory.
    return ParsePlan(file.read(kMaxPlanFileBytes), info.absolutePath());
}
