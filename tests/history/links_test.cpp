// The history is the settings folder's own: it never writes through a link
// to somewhere else, and a full disk leaves no torn record. POSIX only (links
// and a mounted disk).
#include <gtest/gtest.h>

#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "history/history.h"
#include "support/cliprocess.h"
#include "support/simprocess.h"
#include "support/smalldisk.h"

namespace {

// One fixed local noon, so every append in these tests goes to one known month file.
qint64 noon()
{
    return QDateTime(QDate(2026, 12, 17), QTime(12, 0)).toMSecsSinceEpoch();
}

// A short record with no detail, of the kind a captionctl send leaves.
HistoryRecord sent(const QString& item)
{
    HistoryRecord r;
    r.time = noon();
    r.source = "captionctl";
    r.item = item;
    r.line = "COM1";
    r.target = "all";
    r.bytes = 13;
    r.result = "written";
    return r;
}

// Gives empty bytes when the file cannot be opened, so a missing file compares as empty.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only when the file opened and every byte was written.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

TEST(HistoryLinks, AppendsNeverGoThroughALinkOutOfTheFolder)
{
    // Four ways the path can reach outside the settings folder: the history folder is a symlink,
    // the month file is a symlink to an existing or a missing file, or the month file is a hard
    // link.
    enum class Plant { FolderLink, FileLink, DanglingFileLink, HardLink };
    struct Case {
        const char* name;
        Plant plant;
        const char* why; // in the message
    };
    const Case cases[] = {
        {"history/ links to a folder elsewhere", Plant::FolderLink, "历史文件夹"},
        {"the month file links to a file elsewhere", Plant::FileLink, "是链接"},
        {"the month file links to a file not yet there", Plant::DanglingFileLink, "是链接"},
        {"the month file has a second name elsewhere", Plant::HardLink, "是链接"},
    };
    for (const Case& c : cases) {
        QTemporaryDir settings, outside;
        const QString dir = settings.filePath("savefiles/history");
        ASSERT_TRUE(QDir().mkpath(settings.filePath("savefiles")));
        const QString monthName = QDateTime::fromMSecsSinceEpoch(noon()).toString("yyyy-MM") + ".jsonl";
        // With a folder link, the outside file carries the month file's name, so following the
        // link would append straight into it.
        const QString outsideFile = outside.filePath(c.plant == Plant::FolderLink ? monthName : "victim.txt");
        const QByteArray victim = "someone else's file\n";
        // In the dangling case the target stays absent, so a file created through the link would
        // show.
        if (c.plant != Plant::DanglingFileLink) {
            ASSERT_TRUE(writeFile(outsideFile, victim)) << c.name;
        }
        switch (c.plant) {
        case Plant::FolderLink:
            ASSERT_EQ(::symlink(QFile::encodeName(outside.path()), QFile::encodeName(dir)), 0);
            break;
        case Plant::FileLink:
        case Plant::DanglingFileLink:
            ASSERT_TRUE(QDir().mkpath(dir));
            ASSERT_EQ(::symlink(QFile::encodeName(outsideFile), QFile::encodeName(dir + "/" + monthName)), 0);
            break;
        case Plant::HardLink:
            ASSERT_TRUE(QDir().mkpath(dir));
            // Here the month file is a second name of the outside file, not a symlink, and the
            // refusal is still expected to mention a link.
            ASSERT_EQ(::link(QFile::encodeName(outsideFile), QFile::encodeName(dir + "/" + monthName)), 0);
            break;
        }
        History history(dir);
        // appendRecord reports whether the record was kept and why, so the refusal text can be
        // checked.
        const HistoryAppend a = history.appendRecord(sent("scroll"));
        EXPECT_FALSE(a.kept) << c.name;
        EXPECT_TRUE(a.message().startsWith(QStringLiteral("发送记录未能写入历史："))) << c.name;
        EXPECT_TRUE(a.why.contains(QString::fromUtf8(c.why))) << c.name << ": " << a.why.toStdString();
        // The refusal must also leave the outside untouched: the dangling target is never created,
        // and an existing victim is unchanged byte for byte.
        if (c.plant == Plant::DanglingFileLink)
            EXPECT_FALSE(QFile::exists(outsideFile)) << c.name;
        else
            EXPECT_EQ(fileBytes(outsideFile), victim) << c.name;
    }
}

TEST(HistoryLinks, AFullDiskLeavesNoTornRecordAndTheNextAppendReadsWhole)
{
    // A small mounted disk from the test support. Where mounting is not possible, the test is
    // skipped with the reason.
    SmallDisk disk(64);
    if (!disk.mounted())
        GTEST_SKIP() << disk.whyNot().toStdString();
    History history(QDir(disk.path()).filePath("history"));
    // This record is written before the disk is filled, so the month file already exists when
    // space runs out.
    ASSERT_TRUE(history.append(sent("first")));
    const QString file = history.fileFor(noon());
    ASSERT_TRUE(disk.fill());
    // Records until the disk takes no more: the month file's last page fills up first.
    HistoryRecord big = sent("big");
    big.detail = QString(2000, u'字');
    int refused = 0;
    // Stops at the first refusal or after 200 tries. A refused append must leave the file exactly
    // as it was before that call.
    for (int i = 0; i < 200 && refused == 0; ++i) {
        const QByteArray before = fileBytes(file);
        const HistoryAppend a = history.appendRecord(big);
        if (!a.kept) {
            ++refused;
            EXPECT_TRUE(a.message().startsWith(QStringLiteral("发送记录未能写入历史：磁盘已满")))
                << a.message().toStdString();
            EXPECT_EQ(fileBytes(file), before);
        }
    }
    // Exactly one refusal, so the disk did fill within the 200 big records.
    ASSERT_EQ(refused, 1);
    // The file still ends in a newline, so no partial record was left behind.
    EXPECT_TRUE(fileBytes(file).endsWith('\n'));
    for (const HistoryRecord& r : history.read())
        EXPECT_TRUE(r.item == "first" || r.item == "big");
}

// captionctl's send goes out; the record it cannot write is said in Chinese
// and the exit status tells a script that the history lacks it.
TEST(HistoryLinks, CaptionctlSaysTheMissingRecordAndEndsWithItsOwnStatus)
{
    QTemporaryDir dir, outside;
    const QString tty = dir.filePath("tty");
    SimProcess sim({"--link", tty});
    ASSERT_TRUE(sim.ready());
    ASSERT_TRUE(QDir().mkpath(dir.filePath("savefiles")));
    // The history folder links out of the settings folder, while the port is fine, so the send
    // goes out and only its record fails.
    ASSERT_EQ(::symlink(QFile::encodeName(outside.path()), QFile::encodeName(dir.filePath("savefiles/history"))), 0);

    CliResult r = runCaptionctl({"--dir", dir.path(), "--port", tty, "scroll", "你好"});
    // Status 4 means the send went out but its record is missing. It stays apart from the plain
    // failure status 1 below.
    EXPECT_EQ(r.exitCode, 4) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("发送记录未能写入历史：历史文件夹"))) << r.err.toStdString();
    // The simulator's log shows that the frame reached the device despite the history failure.
    EXPECT_TRUE(sim.waitForLog({"ScrollText"}));
    EXPECT_TRUE(QDir(outside.path()).isEmpty());

    // A failed send stays a failure.
    r = runCaptionctl({"--dir", dir.path(), "--port", dir.filePath("no-such-port"), "scroll", "你好"});
    // When the send itself fails, status 1 wins over the history status, though the record failure
    // is still reported.
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("发送记录未能写入历史"))) << r.err.toStdString();
    EXPECT_TRUE(QDir(outside.path()).isEmpty());
}

} // namespace
