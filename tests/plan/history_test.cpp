// The send history: records survive a torn write, go to the file of their
// month, and come back filtered by time.
#include <gtest/gtest.h>

#include <thread>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include "plan/history.h"

namespace {

// Local time at the given hour in ms since the epoch. Its month picks the file a record goes to.
qint64 at(int year, int month, int day, int hour = 12)
{
    return QDateTime(QDate(year, month, day), QTime(hour, 0)).toMSecsSinceEpoch();
}

HistoryRecord record(qint64 time, const QString& item, const QString& result = QStringLiteral("written"))
{
    // All fields but time, item and result are fixed, so a read-back can be checked field by
    // field.
    return HistoryRecord{time, "plan", item, "分店", "group 大厅 (3,7)", 42, result, "机器的回答"};
}

QStringList items(const QList<HistoryRecord>& records)
{
    QStringList out;
    for (const HistoryRecord& r : records)
        out << r.item;
    return out;
}

TEST(History, ATornLastRecordIsSkippedAndTheNextOneStandsAlone)
{
    QTemporaryDir dir;
    History history(dir.filePath("history"));
    for (const char* name : {"一", "二", "三"})
        ASSERT_TRUE(history.append(record(at(2026, 12, 17), QString::fromUtf8(name))));
    const QList<HistoryRecord> read = history.read();
    ASSERT_EQ(read.size(), 3);
    EXPECT_EQ(read[1].line, QStringLiteral("分店"));
    EXPECT_EQ(read[1].target, QStringLiteral("group 大厅 (3,7)"));
    EXPECT_EQ(read[1].bytes, 42);
    EXPECT_EQ(read[1].detail, QStringLiteral("机器的回答"));
    EXPECT_EQ(read[1].time, at(2026, 12, 17));

    // A crash in the middle of the fourth record: half of it is on disk.
    const QString file = history.fileFor(at(2026, 12, 17));
    const QByteArray fourth = record(at(2026, 12, 17), "四").toJsonLine();
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::Append));
        // This leaves half a JSON line with no newline. The next append must still begin a fresh
        // record, or 五 would be lost with the fragment.
        f.write(fourth.left(fourth.size() / 2));
    }
    EXPECT_EQ(items(history.read()), (QStringList{"一", "二", "三"}));
    ASSERT_TRUE(history.append(record(at(2026, 12, 17), "五")));
    EXPECT_EQ(items(history.read()), (QStringList{"一", "二", "三", "五"}));

    // Lines that are no record (damage, a foreign line) are passed over too.
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::Append));
        // A non-JSON line, an object without the record's fields, and a blank line are each
        // skipped on read.
        f.write("not json\n{\"ms\": \"x\"}\n\n");
    }
    ASSERT_TRUE(history.append(record(at(2026, 12, 17), "六")));
    EXPECT_EQ(items(history.read()), (QStringList{"一", "二", "三", "五", "六"}));
}

TEST(History, RecordsGoToTheFileOfTheirMonthAndAreReadFromATime)
{
    QTemporaryDir dir;
    History history(dir.filePath("history"));
    // The records are appended out of time order. read() returns them month file by month file,
    // and read(from) keeps records at or after the time: 12:00 on Dec 1 is kept for 12:00 and
    // dropped for 13:00.
    ASSERT_TRUE(history.append(record(at(2026, 12, 1), "十二月")));
    ASSERT_TRUE(history.append(record(at(2026, 11, 30), "十一月")));
    ASSERT_TRUE(history.append(record(at(2027, 1, 2), "一月")));
    EXPECT_TRUE(QFile::exists(dir.filePath("history/2026-11.jsonl")));
    EXPECT_TRUE(QFile::exists(dir.filePath("history/2026-12.jsonl")));
    EXPECT_TRUE(QFile::exists(dir.filePath("history/2027-01.jsonl")));
    EXPECT_EQ(items(history.read()), (QStringList{"十一月", "十二月", "一月"}));
    EXPECT_EQ(items(history.read(at(2026, 12, 1))), (QStringList{"十二月", "一月"}));
    EXPECT_EQ(items(history.read(at(2026, 12, 1, 13))), (QStringList{"一月"}));
}

TEST(History, LinesAppendingAtOnceKeepEveryRecordWhole)
{
    QTemporaryDir dir;
    History history(dir.filePath("history"));
    std::vector<std::thread> writers;
    // Four threads append 50 records each to one month file at the same time. All 200 must parse
    // back, with none torn by interleaving.
    for (int w = 0; w < 4; ++w)
        writers.emplace_back([&history, w] {
            for (int i = 0; i < 50; ++i)
                history.append(record(at(2026, 12, 17), QStringLiteral("%1-%2").arg(w).arg(i)));
        });
    for (std::thread& t : writers)
        t.join();
    const QStringList got = items(history.read());
    EXPECT_EQ(got.size(), 200);
    EXPECT_TRUE(got.contains("3-49"));
}

} // namespace
