/*
 * Turns the English values a HistoryRecord stores into the Chinese words that the window,
 * captionctl history and the CSV show. Each mapper compares the stored value exactly and returns
 * any value it does not know unchanged. result and timing also fold the attempt count, the
 * read-back verdict and the missed count into their one cell. cells builds one row from these
 * mappers in the same order as columns, so the two lists must change together.
 */
#include "history/historywords.h"

#include <algorithm>

#include <QDateTime>

namespace historywords {

namespace {

// Formats in the local time zone to the second; milliseconds are dropped.
QString localTime(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

QString source(const QString& stored)
{
    if (stored == QLatin1String("plan"))
        return QStringLiteral("计划");
    if (stored == QLatin1String("window"))
        return QStringLiteral("窗口");
    if (stored == QLatin1String("captionctl"))
        return QStringLiteral("命令行");
    return stored;
}

QString target(const QString& stored)
{
    if (stored == QLatin1String("all"))
        return QStringLiteral("全部");
    if (stored == QLatin1String("book"))
        return QStringLiteral("地址簿");
    // "group 大厅 (3,7)"
    if (stored.startsWith(QLatin1String("group "))) {
        // Example: "group 大厅 (3,7)" loses its six-character prefix, leaving "大厅 (3,7)". The last "
        // (" is at index 2 of that, so the part between it and the closing parenthesis, "3,7",
        // goes inside full-width parentheses, giving "组 大厅（3,7）". A name without a trailing
        // parenthesised list keeps its text as it is.
        QString rest = stored.mid(6);
        const qsizetype open = rest.lastIndexOf(QLatin1String(" ("));
        if (open >= 0 && rest.endsWith(u')'))
            rest = rest.left(open) + u'（' + rest.mid(open + 2, rest.size() - open - 3) + u'）';
        return QStringLiteral("组 ") + rest;
    }
    return stored;
}

QString result(const HistoryRecord& r)
{
    QString words;
    if (r.result == QLatin1String("written"))
        words = QStringLiteral("已发送");
    else if (r.result == QLatin1String("failed"))
        words = QStringLiteral("失败");
    else if (r.result == QLatin1String("skipped"))
        words = QStringLiteral("已跳过");
    else if (r.result == QLatin1String("dropped"))
        words = QStringLiteral("已丢弃");
    else if (r.result == QLatin1String("refused"))
        words = QStringLiteral("已拒绝");
    else
        words = r.result;
    QStringList more;
    // The attempt shows only when retries were allowed or used; a plain 1 of 1 adds nothing.
    if (r.attempts > 1 || r.attempt > 1) {
        if (r.result == QLatin1String("written"))
            more << QStringLiteral("第%1次尝试成功").arg(r.attempt);
        else
            more << QStringLiteral("第%1次尝试，共%2次").arg(r.attempt).arg(r.attempts);
    }
    if (r.verified == QLatin1String("confirmed"))
        more << QStringLiteral("已确认");
    else if (r.verified == QLatin1String("unconfirmed"))
        more << QStringLiteral("未确认");
    return more.isEmpty() ? words : words + u'（' + more.join(QStringLiteral("，")) + u'）';
}

QString timing(const HistoryRecord& r)
{
    QString words;
    if (r.timing == QLatin1String("on-time")) {
        words = QStringLiteral("准时");
    } else if (r.timing == QLatin1String("late")) {
        // Rounds to the nearest second and never goes below zero: 2400 ms late reads 2, 2600 ms
        // reads 3, and a send 800 ms early reads 0. Without a due time no number is shown.
        const qint64 seconds = r.due > 0 ? std::max<qint64>(0, (r.time - r.due + 500) / 1000) : 0;
        words = r.due > 0 ? QStringLiteral("晚 %1 秒").arg(seconds) : QStringLiteral("晚");
    } else if (r.timing == QLatin1String("missed-late")) {
        words = QStringLiteral("错过后补发");
    } else if (r.timing == QLatin1String("skipped")) {
        words = QStringLiteral("已跳过");
    } else {
        words = r.timing;
    }
    if (r.missed > 0)
        words += QStringLiteral("（错过 %1 次）").arg(r.missed);
    return words;
}

QString writtenAt(const HistoryRecord& r)
{
    return localTime(r.time);
}

QString dueAt(const HistoryRecord& r)
{
    return r.due > 0 ? localTime(r.due) : QString();
}

QStringList columns()
{
    return {QStringLiteral("写入时间"), QStringLiteral("预定时间"), QStringLiteral("准时情况"), QStringLiteral("来源"),
            QStringLiteral("项"),       QStringLiteral("线路"),     QStringLiteral("目标"),     QStringLiteral("字节"),
            QStringLiteral("结果"),     QStringLiteral("说明")};
}

QStringList cells(const HistoryRecord& r)
{
    return {writtenAt(r), dueAt(r), timing(r),        source(r.source),
            r.item,       r.line,   target(r.target), QString::number(r.bytes),
            result(r),    r.detail};
}

} // namespace historywords
