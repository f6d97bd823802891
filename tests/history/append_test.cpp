// Appending to a month file: several processes at once, and a write that
// fails halfway. No pseudo-terminal and no POSIX call: runs on Windows too.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include "history/history.h"
#include "history/monthfile.h"

namespace {

constexpr int kChildRecords = 10000;

qint64 noon()
{
    return QDateTime(QDate(2026, 12, 17), QTime(12, 0)).toMSecsSinceEpoch();
}

HistoryRecord numbered(const QString& writer, int n)
{
    HistoryRecord r;
    r.time = noon();
    r.source = "plan";
    r.item = QStringLiteral("%1-%2").arg(writer).arg(n);
    r.line = "一号厅";
    r.target = "all";
    r.bytes = n;
    r.result = "written";
    // Long enough that a record takes more than one write of a careless appender.
    r.detail = QString(300, u'字');
    return r;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The appender a parent starts twice: its folder and name come in the
// environment. Disabled in the test program's own run.
TEST(HistoryTwoProcesses, DISABLED_Appender)
{
    const QString dir = qEnvironmentVariable("HISTORY_APPEND_DIR");
    const QString writer = QString::number(QCoreApplication::applicationPid());
    ASSERT_FALSE(dir.isEmpty());
    History history(dir);
    for (int i = 0; i < kChildRecords; ++i)
        ASSERT_TRUE(history.append(numbered(writer, i))) << i;
}

TEST(HistoryTwoProcesses, AppendingToOneMonthAtOnceLosesAndTearsNothing)
{
    QTemporaryDir tmp;
    const QString dir = tmp.filePath("history");
    qputenv("HISTORY_APPEND_DIR", QDir::toNativeSeparators(dir).toLocal8Bit());
    const QString self = QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
    // The shell starts the child, on Windows as on Linux; the path needs no quotes in the build folders.
    const std::string command = (self + QStringLiteral(" --gtest_also_run_disabled_tests"
                                                       " --gtest_filter=HistoryTwoProcesses.DISABLED_Appender"))
                                    .toStdString();
    int status[2] = {-1, -1};
    std::thread children[2];
    for (int c = 0; c < 2; ++c)
        children[c] = std::thread([&command, &status, c] { status[c] = std::system(command.c_str()); });
    for (std::thread& t : children)
        t.join();
    ASSERT_EQ(status[0], 0);
    ASSERT_EQ(status[1], 0);

    // Every line is a whole record; each writer's records are all there, in its order.
    const QByteArray bytes = fileBytes(History(dir).fileFor(noon()));
    ASSERT_TRUE(bytes.endsWith('\n'));
    const QList<QByteArray> lines = bytes.chopped(1).split('\n');
    EXPECT_EQ(lines.size(), 2 * kChildRecords);
    QHash<QString, int> next; // writer -> the number its next record must carry
    for (const QByteArray& line : lines) {
        const auto r = HistoryRecord::fromJsonLine(line);
        ASSERT_TRUE(r) << "torn: " << line.left(80).toStdString();
        const QString writer = r->item.section(u'-', 0, 0);
        const int n = r->item.section(u'-', 1).toInt();
        ASSERT_EQ(n, next.value(writer)) << "writer " << writer.toStdString();
        next[writer] = n + 1;
    }
    ASSERT_EQ(next.size(), 2);
    for (auto it = next.cbegin(); it != next.cend(); ++it)
        EXPECT_EQ(it.value(), kChildRecords) << it.key().toStdString();
}

// A write that fails after some of its bytes (a disk that runs full) leaves
// the file as it was, says why in Chinese, and the next record reads whole.
TEST(HistoryFailedAppend, APartWrittenRecordIsTakenBackAndSaid)
{
    struct Case {
        const char* name;
        qint64 fits;     // bytes the disk takes of the record
        bool tornBefore; // the file already ends in a record a crash tore
    };
    const Case cases[] = {
        {"nothing fits", 0, false},
        {"three bytes fit", 3, false},
        {"all but the line end fits", -1, false},
        {"after a torn record, its line end only", 1, true},
        {"after a torn record, half", 200, true},
    };
    for (const Case& c : cases) {
        QTemporaryDir tmp;
        History history(tmp.filePath("history"));
        ASSERT_TRUE(history.append(numbered("a", 0))) << c.name;
        const QString file = history.fileFor(noon());
        if (c.tornBefore) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::Append));
            f.write(numbered("a", 1).toJsonLine().left(50));
        }
        const QByteArray before = fileBytes(file);
        monthfile::SetWriteFaultForTests([&c](qint64 wanted) { return c.fits >= 0 ? c.fits : wanted - 1; });
        const HistoryAppend failed = history.appendRecord(numbered("a", 2));
        monthfile::SetWriteFaultForTests({});
        EXPECT_FALSE(failed.kept) << c.name;
        EXPECT_TRUE(failed.message().startsWith(QStringLiteral("发送记录未能写入历史：磁盘已满")))
            << c.name << ": " << failed.message().toStdString();
        EXPECT_EQ(fileBytes(file), before) << c.name;

        ASSERT_TRUE(history.append(numbered("a", 3))) << c.name;
        QStringList items;
        for (const HistoryRecord& r : history.read())
            items << r.item;
        EXPECT_EQ(items, (QStringList{"a-0", "a-3"})) << c.name;
    }
}

} // namespace
