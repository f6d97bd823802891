#include "app/plan/plantexts.h"

#include <QStringList>

namespace plantexts {

namespace {

QString clock(const QTime& t)
{
    return t.toString(t.second() ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"));
}

QString days(const Trigger& t)
{
    if (!t.dates.isEmpty()) {
        QStringList dates;
        for (const QDate& d : t.dates)
            dates << d.toString(QStringLiteral("yyyy-MM-dd"));
        return dates.join(QStringLiteral("、"));
    }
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

QString target(const PlanTarget& t)
{
    switch (t.kind) {
    case PlanTarget::Kind::All: return QStringLiteral("全部");
    case PlanTarget::Kind::Group: return QStringLiteral("组 ") + t.group;
    case PlanTarget::Kind::Address: return QStringLiteral("%1 地址 %2").arg(t.line).arg(t.address);
    }
    return {};
}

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

QString itemName(const QString& text)
{
    constexpr int kNameChars = 16;
    QString first = text.section(u'\n', 0, 0).trimmed();
    first.remove(u'\r');
    return first.size() > kNameChars ? first.left(kNameChars) + QStringLiteral("…") : first;
}

} // namespace plantexts
