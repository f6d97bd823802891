/*
 * Keeps a log of sent items as one JSON object per line, in one file per calendar month named
 * yyyy-MM.jsonl. append serialises a record under a mutex and adds it to the file for its month.
 * read walks the month files in name order starting from the month of since, skips torn or
 * overlong lines, and returns the records sorted by time. HistoryFilter and FilterHistory narrow a
 * list in memory, and HistoryCsvLines turns it into CSV rows under a header line.
 */
#include "plan/history.h"

#include <algorithm>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString kFileSuffix = QStringLiteral(".jsonl");

// Appends in append mode, so that writers of other processes never
// interleave inside a record; one write, flushed before it counts as kept.
bool appendBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // ReadWrite is needed so the last byte can be read back before writing.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append))
        return false;
    // A torn last record (a crash mid-write) is closed off first, so that it
    // stays alone on its line and the new record is read intact.
    QByteArray out = bytes;
    const qint64 size = file.size();
    char last = '\n';
    if (size > 0 && file.seek(size - 1) && file.getChar(&last) && last != '\n')
        out.prepend('\n');
    file.seek(file.size());
    // A short write or a failed flush returns false, so History::append reports the record as not
    // kept.
    return file.write(out) == out.size() && file.flush();
}

// Quotes a field only when it holds a comma, quote or line break, doubling inner quotes: a"b
// becomes "a""b".
QString csvField(const QString& text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    return u'"' + QString(text).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

} // namespace

// Every condition must hold. The time must lie in [since, until), with until 0 meaning no upper
// bound. Source and result must match exactly when set. Text, when set, must appear
// case-insensitively in item, line, target or detail. Example: since 1000 and until 0 accept time
// 1000 and reject 999.
bool HistoryFilter::matches(const HistoryRecord& r) const
{
    if (r.time < since || (until > 0 && r.time >= until))
        return false;
    if ((!source.isEmpty() && r.source != source) || (!result.isEmpty() && r.result != result))
        return false;
    if (text.isEmpty())
        return true;
    for (const QString* field : {&r.item, &r.line, &r.target, &r.detail})
        if (field->contains(text, Qt::CaseInsensitive))
            return true;
    return false;
}

QList<HistoryRecord> FilterHistory(const QList<HistoryRecord>& records, const HistoryFilter& filter)
{
    QList<HistoryRecord> out;
    for (const HistoryRecord& r : records)
        if (filter.matches(r))
            out << r;
    return out;
}

QStringList HistoryCsvLines(const QList<HistoryRecord>& records)
{
    QStringList lines{QStringLiteral("time,source,item,line,target,bytes,result,detail")};
    for (const HistoryRecord& r : records) {
        // Times are written in local time to the second, with no offset.
        const QString when = QDateTime::fromMSecsSinceEpoch(r.time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        QStringList quoted;
        for (const QString& f :
             {when, r.source, r.item, r.line, r.target, QString::number(r.bytes), r.result, r.detail})
            quoted << csvField(f);
        lines << quoted.join(u',');
    }
    return lines;
}

QByteArray HistoryRecord::toJsonLine() const
{
    // Local time with its offset for people reading the file; "ms" is what is read back.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(time);
    // Fixing the offset in force at that moment makes the ISO text carry it.
    const QJsonObject o{{"time", local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs)},
                        {"ms", time},
                        {"source", source},
                        {"item", item},
                        {"line", line},
                        {"target", target},
                        {"bytes", bytes},
                        {"result", result},
                        {"detail", detail}};
    QJsonObject out = o;
    // Optional keys are written only when they say something, so records of
    // plain sends keep their old shape.
    if (due > 0) {
        const QDateTime dueLocal = QDateTime::fromMSecsSinceEpoch(due);
        out.insert("due", dueLocal.toOffsetFromUtc(dueLocal.offsetFromUtc()).toString(Qt::ISODateWithMs));
        out.insert("due_ms", due);
    }
    if (!timing.isEmpty())
        out.insert("timing", timing);
    if (missed > 0)
        out.insert("missed", missed);
    if (attempts > 1 || attempt > 1) {
        out.insert("attempt", attempt);
        out.insert("attempts", attempts);
    }
    if (!verified.isEmpty())
        out.insert("verified", verified);
    return QJsonDocument(out).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<HistoryRecord> HistoryRecord::fromJsonLine(const QByteArray& line)
{
    const QJsonDocument doc = QJsonDocument::fromJson(line);
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    // Only ms and result are required, and lines without them are dropped by read. Other missing
    // keys fall back to empty text or zero, which matches the writer's omission of zero-valued
    // optional keys.
    if (!o.value("ms").isDouble() || !o.value("result").isString())
        return std::nullopt;
    HistoryRecord r;
    r.time = qint64(o.value("ms").toDouble());
    r.source = o.value("source").toString();
    r.item = o.value("item").toString();
    r.line = o.value("line").toString();
    r.target = o.value("target").toString();
    r.bytes = qint64(o.value("bytes").toDouble());
    r.result = o.value("result").toString();
    r.detail = o.value("detail").toString();
    r.due = qint64(o.value("due_ms").toDouble());
    r.timing = o.value("timing").toString();
    r.missed = o.value("missed").toInt();
    // Attempts are kept at least 1 and at least attempt: a line with attempt 3 and no attempts
    // reads back as 3 of 3.
    r.attempt = std::max(1, o.value("attempt").toInt(1));
    r.attempts = std::max(r.attempt, o.value("attempts").toInt(1));
    r.verified = o.value("verified").toString();
    return r;
}

History::History(QString dir)
    : m_dir(std::move(dir))
{
}

QString History::folderFor(const QString& saveDir)
{
    return QDir(saveDir).filePath(QStringLiteral("history"));
}

QString History::fileFor(qint64 time) const
{
    return QDir(m_dir).filePath(QDateTime::fromMSecsSinceEpoch(time).toString(QStringLiteral("yyyy-MM")) + kFileSuffix);
}

bool History::append(const HistoryRecord& record)
{
    std::lock_guard lock(m_mutex);
    // The folder is made on each append, so one that was removed comes back; the mutex orders
    // writers within this process.
    if (!QDir().mkpath(m_dir))
        return false;
    QByteArray line = record.toJsonLine();
    // A record longer than kMaxHistoryRecordBytes is not written, and append returns false.
    if (line.size() > kMaxHistoryRecordBytes)
        return false;
    return appendBytes(fileFor(record.time), line);
}

QList<HistoryRecord> History::read(qint64 since, const std::atomic<bool>* stop) const
{
    QList<HistoryRecord> out;
    // Month files sort by name; those ending before `since` are not opened.
    const QString firstMonth = QDateTime::fromMSecsSinceEpoch(since).toString(QStringLiteral("yyyy-MM")) + kFileSuffix;
    QStringList files = QDir(m_dir).entryList({QStringLiteral("[0-9][0-9][0-9][0-9]-[0-9][0-9]") + kFileSuffix},
                                              QDir::Files, QDir::Name);
    for (const QString& name : files) {
        // A since of 0 opens every file; otherwise yyyy-MM names compare as text in date order.
        if (since > 0 && name < firstMonth)
            continue;
        QFile file(QDir(m_dir).filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        while (!file.atEnd()) {
            if (stop && *stop)
                return out;
            // readLine takes at most kMaxHistoryRecordBytes - 1 bytes, so a longer line arrives
            // without its newline.
            const QByteArray line = file.readLine(kMaxHistoryRecordBytes);
            // A line without its end is the record a crash tore, or an overlong one: skipped.
            if (!line.endsWith('\n')) {
                // When the limit cut the line, its rest is read and dropped so that its tail is
                // not taken as a record.
                if (line.size() >= kMaxHistoryRecordBytes - 1)
                    while (!file.atEnd() && !file.readLine(kMaxHistoryRecordBytes).endsWith('\n')) {
                    }
                continue;
            }
            // Records in since's own month that come before since are dropped here.
            if (const auto r = HistoryRecord::fromJsonLine(line); r && r->time >= since)
                out << *r;
        }
    }
    // A stable sort keeps file order among equal times.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
    return out;
}
