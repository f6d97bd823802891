// The send history: records survive a torn write, go to the file of their
// month, and come back filtered by time.
#include <gtest/gtest.h>

#include <thread>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "history/history.h"
#include "history/historywords.h"

namespace {

// Builds the epoch-millisecond stamp of that day and hour in local time, with minutes at zero. The
// default of noon keeps every record well inside its day and month.
qint64 at(int year, int month, int day, int hour = 12)
{
    return QDateTime(QDate(year, month, day), QTime(hour, 0)).toMSecsSinceEpoch();
}

// Fills every text field, some with non-ASCII text, so a round trip through the file shows whether
// each field survives. Callers change only the time, item and result.
HistoryRecord record(qint64 time, const QString& item, const QString& result = QStringLiteral("written"))
{
    HistoryRecord r;
    r.time = time;
    r.source = "plan";
    r.item = item;
    r.line = "分店";
    r.target = "group 大厅 (3,7)";
    r.bytes = 42;
    r.result = result;
    r.detail = "机器的回答";
    return r;
}

// Reduces records to their item names in read order, the form that the ordering and filtering
// checks compare.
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
    // The fourth record in the form append puts on disk. Only its first half goes to the file,
    // leaving an unfinished line at the end.
    const QByteArray fourth = record(at(2026, 12, 17), "四").toJsonLine();
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(fourth.left(fourth.size() / 2));
    }
    EXPECT_EQ(items(history.read()), (QStringList{"一", "二", "三"}));
    // The record appended after the torn tail must still read back on its own. The half-written
    // bytes must neither hide it nor merge into it.
    ASSERT_TRUE(history.append(record(at(2026, 12, 17), "五")));
    EXPECT_EQ(items(history.read()), (QStringList{"一", "二", "三", "五"}));

    // Lines that are no record (damage, a foreign line) are passed over too.
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::Append));
        // Plain text, JSON whose field has the wrong type, and an empty line: none of them is a
        // record, and none may stop the reading of later ones.
        f.write("not json\n{\"ms\": \"x\"}\n\n");
    }
    ASSERT_TRUE(history.append(record(at(2026, 12, 17), "六")));
    EXPECT_EQ(items(history.read()), (QStringList{"一", "二", "三", "五", "六"}));
}

TEST(History, RecordsGoToTheFileOfTheirMonthAndAreReadFromATime)
{
    QTemporaryDir dir;
    History history(dir.filePath("history"));
    ASSERT_TRUE(history.append(record(at(2026, 12, 1), "十二月")));
    ASSERT_TRUE(history.append(record(at(2026, 11, 30), "十一月")));
    ASSERT_TRUE(history.append(record(at(2027, 1, 2), "一月")));
    EXPECT_TRUE(QFile::exists(dir.filePath("history/2026-11.jsonl")));
    EXPECT_TRUE(QFile::exists(dir.filePath("history/2026-12.jsonl")));
    EXPECT_TRUE(QFile::exists(dir.filePath("history/2027-01.jsonl")));
    // Although appended out of order, the records read back in calendar order of their month
    // files, not in the order of the appends.
    EXPECT_EQ(items(history.read()), (QStringList{"十一月", "十二月", "一月"}));
    // A since bound equal to a record's time keeps that record, while the earlier month's record
    // is dropped.
    EXPECT_EQ(items(history.read(at(2026, 12, 1))), (QStringList{"十二月", "一月"}));
    // Since one hour after that noon record, it drops out. The bound compares full timestamps, not
    // days.
    EXPECT_EQ(items(history.read(at(2026, 12, 1, 13))), (QStringList{"一月"}));
}

TEST(History, LinesAppendingAtOnceKeepEveryRecordWhole)
{
    QTemporaryDir dir;
    History history(dir.filePath("history"));
    std::vector<std::thread> writers;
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

// The appender killed below: numbered records, then it waits to be killed
// (a bound, so that a parent that is late to kill it never fills the disk).
// Run only as that child; it is disabled in the test program's own run.
TEST(History, DISABLED_AppendsUntilKilled)
{
    // The folder comes from the parent test through the environment, because this test runs in a
    // separate process.
    History history(qEnvironmentVariable("HISTORY_CHILD_DIR"));
    const QString bulk(8000, u'字'); // a record of some 24 KB, so that a kill can land inside one
    // At some 24 KB a record, the 2000 records come to roughly 48 MB. The parent kills the child
    // long before that, after about 51 records.
    for (int i = 0; i < 2000; ++i) {
        HistoryRecord r = record(at(2026, 12, 17), QString::number(i));
        r.detail = bulk;
        ASSERT_TRUE(history.append(r));
    }
    for (;;)
        QThread::sleep(1);
}

TEST(History, FiltersByTimeSourceResultAndText)
{
    // The second record differs in source and result and the third in detail, so each filter field
    // picks out its own subset.
    QList<HistoryRecord> records{record(at(2026, 12, 1), "开场"), record(at(2026, 12, 2), "提示", "failed"),
                                 record(at(2026, 12, 3), "谢幕")};
    records[1].source = "window";
    records[2].detail = "Port Missing";
    struct Case {
        const char* name;
        HistoryFilter filter;
        QStringList expected;
    };
    // Filter fields in order are since, until, source, result and text, with 0 or empty meaning no
    // constraint. until excludes a record at exactly that time. Text matching ignores case and
    // covers detail, item and target. The last case joins every condition with and, so only 谢幕
    // passes them all.
    const Case cases[] = {
        {"everything", {}, {"开场", "提示", "谢幕"}},
        {"since", {at(2026, 12, 2), 0, {}, {}, {}}, {"提示", "谢幕"}},
        {"until, before it", {0, at(2026, 12, 2), {}, {}, {}}, {"开场"}},
        {"source", {0, 0, "window", {}, {}}, {"提示"}},
        {"result", {0, 0, {}, "written", {}}, {"开场", "谢幕"}},
        {"text in the detail, any case", {0, 0, {}, {}, "port missing"}, {"谢幕"}},
        {"text in the item", {0, 0, {}, {}, "提示"}, {"提示"}},
        {"text in the target", {0, 0, {}, {}, "大厅"}, {"开场", "提示", "谢幕"}},
        {"all at once", {at(2026, 12, 2), 0, "plan", "written", "port"}, {"谢幕"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(items(FilterHistory(records, c.filter)), c.expected) << c.name;
}

TEST(History, CsvQuotesWhatWouldBreakARowAndKeepsLocalTime)
{
    // The detail holds a double quote, a comma and a newline, each of which breaks a CSV row
    // unless the field is quoted.
    HistoryRecord r = record(at(2026, 12, 1, 9), "开场");
    r.detail = "say \"hi\", then\nstop";
    // Written four seconds after its due time, so the timing column reads 晚 4 秒 beside the due
    // stamp.
    HistoryRecord late = record(at(2026, 12, 1, 9) + 4000, "提示");
    late.due = at(2026, 12, 1, 9);
    late.timing = "late";
    late.attempt = 2;
    late.attempts = 3;
    const QStringList lines = HistoryCsvLines({r, late});
    // A header plus one row per record. The newline inside the first record's detail stays within
    // its quoted field, so the list still holds three entries.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "写入时间,预定时间,准时情况,来源,项,线路,目标,字节,结果,说明");
    // Source, target and result appear in the operator's words. The target is quoted because its
    // shown form has a comma, and the quotes inside the detail are doubled.
    EXPECT_EQ(lines[1],
              "2026-12-01 09:00:00,,,计划,开场,分店,\"组 大厅（3,7）\",42,已发送,\"say \"\"hi\"\", then\nstop\"")
        << lines[1].toStdString();
    // The second attempt of three shows in the result column. The unquoted detail has nothing that
    // needs quoting.
    EXPECT_EQ(lines[2], "2026-12-01 09:00:04,2026-12-01 09:00:00,晚 4 秒,计划,提示,分店,\"组 大厅（3,7）\",42,"
                        "已发送（第2次尝试成功）,机器的回答")
        << lines[2].toStdString();
}

// What the window, captionctl history and the CSV show for the values the file keeps.
TEST(HistoryWords, StoredValuesReadAsTheOperatorsWords)
{
    struct Case {
        const char* name;
        const char* source;
        const char* result;
        const char* timing;
        qint64 lateMs; // write time after the due time
        int missed;
        int attempt;
        int attempts;
        const char* verified;
        const char* shownSource;
        const char* shownResult;
        const char* shownTiming;
    };
    // The timing words come from the stored timing, not from the delay: "on time" at 2100 ms late
    // still reads 准时. A late delay shows in whole seconds, so 42400 ms reads as 42.
    const Case cases[] = {
        {"window send", "window", "written", "", 0, 0, 1, 1, "", "窗口", "已发送", ""},
        {"captionctl failure", "captionctl", "failed", "", 0, 0, 1, 1, "", "命令行", "失败", ""},
        {"on time", "plan", "written", "on-time", 300, 0, 1, 1, "", "计划", "已发送", "准时"},
        {"late", "plan", "written", "late", 42400, 0, 1, 1, "", "计划", "已发送", "晚 42 秒"},
        {"missed, sent late", "plan", "written", "missed-late", 600000, 2, 1, 1, "", "计划", "已发送",
         "错过后补发（错过 2 次）"},
        {"skipped", "plan", "skipped", "skipped", 0, 1, 1, 1, "", "计划", "已跳过", "已跳过（错过 1 次）"},
        {"second attempt", "plan", "written", "on-time", 2100, 0, 2, 3, "", "计划", "已发送（第2次尝试成功）", "准时"},
        {"failed attempt", "plan", "failed", "on-time", 0, 0, 1, 3, "", "计划", "失败（第1次尝试，共3次）", "准时"},
        {"confirmed", "plan", "written", "on-time", 0, 0, 1, 1, "confirmed", "计划", "已发送（已确认）", "准时"},
        {"unconfirmed", "plan", "written", "on-time", 0, 0, 1, 1, "unconfirmed", "计划", "已发送（未确认）", "准时"},
        {"dropped at stop", "plan", "dropped", "", 0, 0, 1, 1, "", "计划", "已丢弃", ""},
    };
    for (const Case& c : cases) {
        HistoryRecord r = record(at(2026, 12, 17), "提示", c.result);
        r.source = c.source;
        r.timing = c.timing;
        // Only a timed record gets a due time, equal to the original stamp while the write time
        // moves later by lateMs. So dueAt is empty exactly for the untimed cases.
        if (*c.timing) {
            r.due = r.time;
            r.time += c.lateMs;
        }
        r.missed = c.missed;
        r.attempt = c.attempt;
        r.attempts = c.attempts;
        r.verified = c.verified;
        EXPECT_EQ(historywords::source(r.source), QString::fromUtf8(c.shownSource)) << c.name;
        EXPECT_EQ(historywords::result(r), QString::fromUtf8(c.shownResult)) << c.name;
        EXPECT_EQ(historywords::timing(r), QString::fromUtf8(c.shownTiming)) << c.name;
        EXPECT_EQ(historywords::dueAt(r).isEmpty(), !*c.timing) << c.name;
    }
    // The all and book keywords are translated and a bare address list passes unchanged. A group
    // gets the Chinese word and full-width parentheses.
    const std::pair<const char*, const char*> targets[] = {
        {"all", "全部"}, {"book", "地址簿"}, {"3,200", "3,200"}, {"group 大厅 (3,7)", "组 大厅（3,7）"}};
    for (const auto& [stored, shown] : targets)
        EXPECT_EQ(historywords::target(QString::fromUtf8(stored)), QString::fromUtf8(shown)) << stored;
}

TEST(History, AKillDuringAppendsLosesAtMostTheRecordInFlight)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("history");
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HISTORY_CHILD_DIR", folder);
    child.setProcessEnvironment(env);
    // Runs this same test program again as the child, naming the disabled appender and enabling
    // disabled tests so that only it runs.
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=History.DISABLED_AppendsUntilKilled", "--gtest_also_run_disabled_tests"});
    ASSERT_TRUE(child.waitForStarted(10000));
    // One record as the child writes it, measured on a history of its own:
    // the file may be seen in the middle of a write, so the child is killed
    // only once it is longer than 51 of them, with at least 50 whole.
    QTemporaryDir probeDir;
    // A separate history measures the size of one child-sized record on disk, because the
    // serialised size of the 8000-character detail is not fixed beforehand.
    History probe(probeDir.filePath("history"));
    HistoryRecord one = record(at(2026, 12, 17), "00");
    one.detail = QString(8000, u'字');
    ASSERT_TRUE(probe.append(one));
    const qint64 recordBytes = QFileInfo(probe.fileFor(at(2026, 12, 17))).size();
    // Each 字 takes at least three bytes in UTF-8, so this shows the whole detail went into the
    // record.
    ASSERT_GT(recordBytes, 8000 * 3);
    // Killed once more than 50 records are out, most likely in the middle of one.
    const QString file = History(folder).fileFor(at(2026, 12, 17));
    // Polls every 5 ms, up to 30 s, until the file holds more than 51 records' worth. With at most
    // one partial record at the end, at least 50 are whole.
    for (int k = 0; k < 6000 && QFileInfo(file).size() < 51 * recordBytes; ++k)
        QThread::msleep(5);
    child.kill(); // SIGKILL: no chance to finish the record it is writing
    ASSERT_TRUE(child.waitForFinished(10000));

    History history(folder);
    const QList<HistoryRecord> kept = history.read();
    ASSERT_GE(kept.size(), 50);
    // The child numbered its items from 0, so kept[i] must be i. A lost or damaged record anywhere
    // before the end fails here, and only the torn tail may be dropped.
    for (qsizetype i = 0; i < kept.size(); ++i)
        ASSERT_EQ(kept[i].item, QString::number(i)) << "record " << i << " lost or damaged";
    // A fresh append after the kill must read back as one more record, so the torn tail cannot
    // swallow it.
    ASSERT_TRUE(history.append(record(at(2026, 12, 17), "after")));
    const QList<HistoryRecord> again = history.read();
    ASSERT_EQ(again.size(), kept.size() + 1);
    EXPECT_EQ(again.last().item, "after");
}

} // namespace
