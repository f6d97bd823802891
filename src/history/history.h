#pragma once

#include <atomic>
#include <mutex>
#include <optional>

#include <QList>
#include <QString>

// Every send, from a plan, the window or captionctl, one JSON object per line
// in history/YYYY-MM.jsonl of the settings folder. Records are only ever
// appended; a record torn by a crash is skipped on reading and the next
// record starts on a line of its own.
struct HistoryRecord {
    qint64 time = 0;  // ms since the epoch
    QString source;   // plan, window, captionctl
    QString item;     // the item's name or the command
    QString line;     // the line's name or port
    QString target;   // all, an address, a group
    qint64 bytes = 0; // frame bytes written
    QString result;   // written, refused, failed
    QString detail;   // why, or the machine's answer
    // Sends a plan scheduled: when the occurrence was due (ms since the
    // epoch; 0 for sends nobody scheduled), how it was judged against that
    // time, how many earlier occurrences were passed over.
    qint64 due = 0;
    QString timing; // on-time, late, missed-late, skipped; empty when not scheduled
    int missed = 0;
    // Which attempt this record is, of how many allowed (1 of 1 without retries).
    int attempt = 1;
    int attempts = 1;
    // A read-back after the send: empty when none was asked for, else
    // confirmed or unconfirmed (the reason in detail).
    QString verified;

    QByteArray toJsonLine() const;
    static std::optional<HistoryRecord> fromJsonLine(const QByteArray& line);
};

// A record larger than this is not one (texts are at most a few KB).
inline constexpr qsizetype kMaxHistoryRecordBytes = 64 * 1024;

// What the history view and captionctl history keep of the records.
struct HistoryFilter {
    qint64 since = 0; // ms since the epoch; 0 from the first record
    qint64 until = 0; // before this; 0 to the last record
    QString source;   // plan, window, captionctl; empty for any
    QString result;   // written, failed …; empty for any
    QString text;     // found in the item, line, target or detail (any case); empty for any
    bool matches(const HistoryRecord& record) const;
};
QList<HistoryRecord> FilterHistory(const QList<HistoryRecord>& records, const HistoryFilter& filter);

// The records as CSV lines, the header first, in the words and columns of
// the history window (historywords.h); fields quoted where they must be.
QStringList HistoryCsvLines(const QList<HistoryRecord>& records);

// What became of one append: kept, or why not in the operator's words
// ("历史文件夹是符号链接……", "磁盘已满"), with the file it was meant for.
struct HistoryAppend {
    bool kept = false;
    QString why;
    QString file;
    // "发送记录未能写入历史：" and the reason, for the front to show; empty when kept.
    QString message() const;
};

class History {
public:
    // dir: the folder the monthly files live in (savefiles/history).
    explicit History(QString dir);
    static QString folderFor(const QString& saveDir);

    // Appends one record to the file of its month as one write under an
    // exclusive lock of the file, so that any number of threads and
    // processes may append to one month at once. The folder and the file
    // must be the folder's own: a symbolic link (or a file with a second
    // name elsewhere) is refused, never written through. A write that fails
    // halfway is taken back, so no torn record stays behind it.
    HistoryAppend appendRecord(const HistoryRecord& record);
    // appendRecord(record).kept
    bool append(const HistoryRecord& record);
    // Records with time >= since, oldest first, across the monthly files.
    // Once *stop is set the reading ends at the next record with what it has.
    QList<HistoryRecord> read(qint64 since = 0, const std::atomic<bool>* stop = nullptr) const;
    QString fileFor(qint64 time) const;

private:
    QString m_dir;
    std::mutex m_mutex;
};
