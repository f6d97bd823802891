/*
 * Keeps a send history as one compact JSON line per record, in month files named yyyy-MM.jsonl
 * inside one folder. appendRecord serialises a record, refuses one that is too long and appends it
 * under a mutex through monthfile::Append, turning any failure into text. read scans the month
 * files from a start time onward, skips torn or overlong lines and returns the records sorted by
 * time. FilterHistory and HistoryCsvLines select and export what was read.
 */
#include "history/history.h"

#include <algorithm>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include "history/historywords.h"
#include "history/monthfile.h"

namespace {

const QString kFileSuffix = QStringLiteral(".jsonl");

// Paths are shown with native separators; open, lock and write failures include the system error
// code, and a write failure caused by a full disk gets its own text.
QString failureText(const monthfile::Outcome& o, const QString& dir, const QString& file)
{
    using monthfile::Failure;
    const QString folder = QDir::toNativeSeparators(dir);
    const QString path = QDir::toNativeSeparators(file);
    switch (o.failure) {
    case Failure::None: return {};
    case Failure::FolderIsLink: return QStringLiteral("历史文件夹 %1 是符号链接，记录不会写到它指向的地方").arg(folder);
    case Failure::FolderMissing: return QStringLiteral("无法创建历史文件夹 %1").arg(folder);
    case Failure::FileIsLink: return QStringLiteral("历史文件 %1 是链接，记录不会写到它指向的地方").arg(path);
    case Failure::NotAFile: return QStringLiteral("%1 不是普通文件").arg(path);
    case Failure::Open: return QStringLiteral("无法打开 %1（系统错误 %2）").arg(path).arg(o.error);
    case Failure::Lock: return QStringLiteral("无法锁定 %1（系统错误 %2）").arg(path).arg(o.error);
    case Failure::Write:
        return monthfile::IsDiskFull(o.error) ? QStringLiteral("磁盘已满，无法写入 %1").arg(path)
                                              : QStringLiteral("无法写入 %1（系统错误 %2）").arg(path).arg(o.error);
    }
    return {};
}

// A field holding a comma, quote, CR or LF is quoted with inner quotes doubled, so a"b becomes
// "a""b".
QString csvField(const QString& text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    return u'"' + QString(text).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

} // namespace

// Time must lie in [since, until), with until 0 meaning no upper end; an empty source or result
// matches any; the text is a case-insensitive substring of item, line, target or detail.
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
    auto row = [](const QStringList& fields) {
        QStringList quoted;
        for (const QString& f : fields)
            quoted << csvField(f);
        return quoted.join(u',');
    };
    QStringList lines{row(historywords::columns())};
    for (const HistoryRecord& r : records)
        lines << row(historywords::cells(r));
    return lines;
}

QByteArray HistoryRecord::toJsonLine() const
{
    // Local time with its offset for people reading the file; "ms" is what is read back.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(time);
    // The time string is for readers only; fromJsonLine takes the time from "ms".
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
    // Attempt counts are written only when there was a retry.
    if (attempts > 1 || attempt > 1) {
        out.insert("attempt", attempt);
        out.insert("attempts", attempts);
    }
    if (!verified.isEmpty())
        out.insert("verified", verified);
    // Compact JSON ends with one newline, so each record is a single line, which read relies on
    // when it checks for the line's end.
    return QJsonDocument(out).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<HistoryRecord> HistoryRecord::fromJsonLine(const QByteArray& line)
{
    const QJsonDocument doc = QJsonDocument::fromJson(line);
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    // A line counts as a record only with a numeric "ms" and a string "result"; any other missing
    // key takes its default.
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
    // attempt is at least 1 and attempts at least attempt.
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
    // The month comes from the record's local time.
    return QDir(m_dir).filePath(QDateTime::fromMSecsSinceEpoch(time).toString(QStringLiteral("yyyy-MM")) + kFileSuffix);
}

// Empty when the record was kept.
QString HistoryAppend::message() const
{
    return kept ? QString() : QStringLiteral("发送记录未能写入历史：") + why;
}

HistoryAppend History::appendRecord(const HistoryRecord& record)
{
    HistoryAppend result;
    result.file = fileFor(record.time);
    const QByteArray line = record.toJsonLine();
    // Overlong records are refused before the lock is taken, and nothing is written.
    if (line.size() > kMaxHistoryRecordBytes) {
        result.why = QStringLiteral("记录过长（%1 字节）").arg(line.size());
        return result;
    }
    // The mutex serialises appends made through this object.
    std::lock_guard lock(m_mutex);
    const monthfile::Outcome o = monthfile::Append(m_dir, QFileInfo(result.file).fileName(), line);
    result.kept = o.failure == monthfile::Failure::None;
    result.why = failureText(o, m_dir, result.file);
    return result;
}

// Returns only whether the record was kept, without the reason.
bool History::append(const HistoryRecord& record)
{
    return appendRecord(record).kept;
}

QList<HistoryRecord> History::read(qint64 since, const std::atomic<bool>* stop) const
{
    QList<HistoryRecord> out;
    // Month files sort by name; those ending before `since` are not opened.
    const QString firstMonth = QDateTime::fromMSecsSinceEpoch(since).toString(QStringLiteral("yyyy-MM")) + kFileSuffix;
    QStringList files = QDir(m_dir).entryList({QStringLiteral("[0-9][0-9][0-9][0-9]-[0-9][0-9]") + kFileSuffix},
                                              QDir::Files, QDir::Name);
    for (const QString& name : files) {
        if (since > 0 && name < firstMonth)
            continue;
        QFile file(QDir(m_dir).filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        while (!file.atEnd()) {
            // Stopping returns the records read so far, before the final sort.
            if (stop && *stop)
                return out;
            const QByteArray line = file.readLine(kMaxHistoryRecordBytes);
            // A line without its end is the record a crash tore, or an overlong one: skipped.
            if (!line.endsWith('\n')) {
                // When the limit cut the line, the rest of it is read away up to its newline so
                // its tail is not parsed as a record.
                if (line.size() >= kMaxHistoryRecordBytes - 1)
                    while (!file.atEnd() && !file.readLine(kMaxHistoryRecordBytes).endsWith('\n')) {
                    }
                continue;
            }
            // Records from the first month that come before since are dropped one by one.
            if (const auto r = HistoryRecord::fromJsonLine(line); r && r->time >= since)
                out << *r;
        }
    }
    // The stable sort keeps file order for records with equal times.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
    return out;
}
