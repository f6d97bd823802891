/*
 * Turns a plan item's English keys (its operation, target, trigger and params) into the Chinese
 * texts the plan window shows. Two private helpers format a trigger's time of day and its days,
 * and trigger() builds on them. effect() reads an item's params operation by operation to tell an
 * item that only changes what the machine shows now from one that replaces something the machine
 * keeps, and effectCell() marks the latter in the table. An operation or display function missing
 * from the tables comes back as its own key, so the window still shows something for it.
 */
#include "app/plan/plantexts.h"

#include <QJsonObject>
#include <QStringList>

namespace plantexts {

namespace {

// Seconds appear only when they are not zero: 08:30:00 gives "08:30", while 08:30:15 gives
// "08:30:15".
QString clock(const QTime& t)
{
    return t.toString(t.second() ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"));
}

// Listed dates take the place of weekdays. Without dates, bit d of weekdays selects names[d]:
// weekdays 0x05 sets bits 0 and 2 and gives "每周一、三".
QString days(const Trigger& t)
{
    if (!t.dates.isEmpty()) {
        QStringList dates;
        for (const QDate& d : t.dates)
            dates << d.toString(QStringLiteral("yyyy-MM-dd"));
        return dates.join(QStringLiteral("、"));
    }
    // Only the low seven bits count, here and in the loop below, so all seven set reads as every
    // day whatever the higher bits hold.
    if ((t.weekdays & 0x7F) == 0x7F)
        return QStringLiteral("每天");
    static const QString names[7] = {"一", "二", "三", "四", "五", "六", "日"};
    QStringList on;
    for (int d = 0; d < 7; ++d)
        if (t.weekdays & (1 << d))
            on << names[d];
    return QStringLiteral("每周") + on.join(QStringLiteral("、"));
}

} // namespace

// A linear search over a fixed table; an op that is not listed is returned unchanged.
QString operation(const QString& op)
{
    static const struct {
        const char* op;
        const char* text;
    } kNames[] = {{"scroll", "滚动字幕"},       {"static", "静止字幕"},      {"picture", "静止图文"},
                  {"picture-text", "文字图文"}, {"message", "滚动图文短信"}, {"message-picture", "图片短信"},
                  {"switch", "字幕开关"},       {"video", "视频选择"},       {"display", "显示功能"}};
    for (const auto& n : kNames)
        if (op == QLatin1String(n.op))
            return QString::fromUtf8(n.text);
    return op;
}

// Group and line names are shown as they are stored. The empty return after the switch covers a
// kind value outside the three cases.
QString target(const PlanTarget& t)
{
    switch (t.kind) {
    case PlanTarget::Kind::All: return QStringLiteral("全部");
    case PlanTarget::Kind::Group: return QStringLiteral("组 ") + t.group;
    case PlanTarget::Kind::Address: return QStringLiteral("%1 地址 %2").arg(t.line).arg(t.address);
    }
    return {};
}

// For an Every trigger with days "每天", from 08:00 to 18:00 and everyMinutes 30, the text is "每天
// 08:00-18:00 每 30 分钟".
QString trigger(const Trigger& t)
{
    switch (t.kind) {
    case Trigger::Kind::Cue: return QStringLiteral("按 GO");
    case Trigger::Kind::At: return days(t) + u' ' + clock(t.at);
    case Trigger::Kind::Every:
        return QStringLiteral("%1 %2-%3 每 %4 分钟").arg(days(t), clock(t.from), clock(t.to)).arg(t.everyMinutes);
    case Trigger::Kind::After: return QStringLiteral("前项后 %1 秒").arg(t.afterSeconds);
    }
    return {};
}

namespace {

// What changes only what the machine shows now, or how it shows it.
ItemEffect passing(const QString& text)
{
    // No overwrite and no warning, so the table shows the text without a mark.
    return {text, false, QString()};
}

} // namespace

// The checks run in order and the first match wins. Under scroll, append is tested before powerOn,
// so an item with both set counts as passing and carries no warning. An unknown op gets a default
// ItemEffect: empty text and no overwrite.
ItemEffect effect(const PlanItem& item)
{
    const QJsonObject& p = item.params;
    const QString& op = item.op;
    if (op == QLatin1String("scroll")) {
        // The power-on tick stores the text only with a refresh; an append ignores it.
        if (p.value("append").toBool())
            return passing(QStringLiteral("临时显示（接在当前滚动字幕之后）"));
        if (p.value("powerOn").toBool())
            return {QStringLiteral("写入开机滚动信息"), true,
                    QStringLiteral("覆盖字幕机里保存的开机滚动信息（开机后自动滚动的文字）")};
        return passing(QStringLiteral("临时显示"));
    }
    if (op == QLatin1String("static")) {
        if (p.value("powerOn").toBool())
            return {QStringLiteral("临时显示，并写入开机画面"), true, QStringLiteral("覆盖字幕机里保存的开机画面")};
        return passing(QStringLiteral("临时显示"));
    }
    if (op == QLatin1String("picture") || op == QLatin1String("picture-text")) {
        // A missing mode reads as "temporary", and any mode other than power-on or logo is shown
        // as temporary.
        const QString mode = p.value("mode").toString(QStringLiteral("temporary"));
        if (mode == QLatin1String("power-on"))
            return {QStringLiteral("写入开机画面"), true, QStringLiteral("覆盖字幕机里保存的开机画面")};
        if (mode == QLatin1String("logo"))
            return {QStringLiteral("写入台标"), true,
                    QStringLiteral("覆盖字幕机里保存的台标。台标最多允许修改1万次；"
                                   "写入后字幕机将重启，当前的临时信息将丢失")};
        return passing(QStringLiteral("临时显示"));
    }
    if (op == QLatin1String("message") || op == QLatin1String("message-picture")) {
        // slot defaults to 1 and show to true. A message item always overwrites its slot: slot 3
        // with show false gives "图文短信第 3 条" and a warning naming slot 3.
        const int slot = p.value("slot").toInt(1);
        const bool show = p.value("show").toBool(true);
        return {QStringLiteral("图文短信第 %1 条%2").arg(slot).arg(show ? QStringLiteral("，立即显示") : QString()),
                true, QStringLiteral("覆盖字幕机里保存的第 %1 条图文短信").arg(slot)};
    }
    // Any state other than "restore", a missing one included, reads as turning the captions off.
    if (op == QLatin1String("switch"))
        return passing(p.value("state").toString() == QLatin1String("restore") ? QStringLiteral("恢复字幕")
                                                                               : QStringLiteral("关闭字幕"));
    if (op == QLatin1String("video"))
        return passing(QStringLiteral("切换到视频 %1").arg(p.value("source").toInt()));
    if (op == QLatin1String("display")) {
        static const struct {
            const char* function;
            const char* text;
        } kFunctions[] = {{"captions-off", "关闭字幕"},
                          {"captions-on", "恢复字幕"},
                          {"intermission-off", "取消间歇滚动"},
                          {"intermission-on", "恢复间歇滚动"},
                          {"scroll-off", "关滚动及其间歇功能"},
                          {"scroll-on", "打开滚动"},
                          {"static-off", "关闭静止字幕"},
                          {"static-on", "打开静止字幕"},
                          {"logo-off", "关闭台标/角标"},
                          {"logo-on", "打开台标/角标"},
                          {"nonstop", "不停滚动"}};
        // A function missing from kFunctions is shown as its key; a missing function gives an
        // empty text.
        const QString function = p.value("function").toString();
        for (const auto& f : kFunctions)
            if (function == QLatin1String(f.function))
                return passing(QString::fromUtf8(f.text));
        return passing(function);
    }
    return {};
}

QString effectCell(const ItemEffect& effect)
{
    return effect.overwrites ? QStringLiteral("⚠ ") + effect.text : effect.text;
}

// Only the first line is used, with every \r removed so that CRLF text yields a clean name. A
// first line of 20 characters keeps its first 16 and gets "…"; one of 16 or fewer is returned
// whole.
QString itemName(const QString& text)
{
    constexpr int kNameChars = 16;
    QString first = text.section(u'\n', 0, 0).trimmed();
    first.remove(u'\r');
    return first.size() > kNameChars ? first.left(kNameChars) + QStringLiteral("…") : first;
}

} // namespace plantexts
