// A save killed half-way leaves ".NAME.xxxxxxxx.tmp" beside NAME; the next
// start removes those, and nothing else, and never a save still in flight.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "settings/programdir.h"
#include "settings/settingsfolder.h"

namespace {

struct LeftoverCase {
    const char* name;
    const char* path; // in the program folder
    bool old;         // last written an hour ago, else just now
    bool removed;
};

class StaleTemporaries : public ::testing::TestWithParam<LeftoverCase> {};

bool makeFile(const QString& path, bool old)
{
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QFile f(path);
    // Flushed first: the write would otherwise come after the time is set, and renew it.
    if (!f.open(QIODevice::WriteOnly) || f.write("half") != 4 || !f.flush())
        return false;
    return !old || f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
}

TEST_P(StaleTemporaries, RemovesOnlyWhatAKilledSaveLeft)
{
    const LeftoverCase& c = GetParam();
    QTemporaryDir dir;
    const SettingsFolder folder(dir.path());
    ASSERT_TRUE(folder.ensureSaveDir());
    const QString path = dir.filePath(QString::fromUtf8(c.path));
    ASSERT_TRUE(makeFile(path, c.old));
    ASSERT_TRUE(makeFile(folder.savePath("COM.TXT"), true));

    EXPECT_EQ(folder.removeStaleTemporaries(), c.removed ? 1 : 0);
    EXPECT_EQ(QFileInfo::exists(path), !c.removed);
    EXPECT_TRUE(QFileInfo::exists(folder.savePath("COM.TXT")));
}

INSTANTIATE_TEST_SUITE_P(
    Files, StaleTemporaries,
    ::testing::Values(LeftoverCase{"InSavefiles", "savefiles/.COM.TXT.0badc0de.tmp", true, true},
                      LeftoverCase{"InTheHistory", "savefiles/history/.2024-05.jsonl.1234abcd.tmp", true, true},
                      LeftoverCase{"BesideTheAddressBook", ".data.txt.a1b2c3d4.tmp", true, true},
                      LeftoverCase{"JustWritten", "savefiles/.COM.TXT.0badc0de.tmp", false, false},
                      LeftoverCase{"NoLeadingDot", "savefiles/COM.TXT.0badc0de.tmp", true, false},
                      LeftoverCase{"SevenDigits", "savefiles/.COM.TXT.0badc0d.tmp", true, false},
                      LeftoverCase{"NotHex", "savefiles/.COM.TXT.0badc0dg.tmp", true, false},
                      LeftoverCase{"CapitalHex", "savefiles/.COM.TXT.0BADC0DE.tmp", true, false},
                      LeftoverCase{"NoName", "savefiles/.0badc0de.tmp", true, false},
                      LeftoverCase{"OtherEnding", "savefiles/.COM.TXT.0badc0de.bak", true, false},
                      LeftoverCase{"OperatorsFolder", "pictures/.logo.bmp.0badc0de.tmp", true, false}),
    [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32
// Another program's save in flight holds its file: it stays whatever its age.
TEST(StaleTemporariesHeld, ASaveInFlightStays)
{
    QTemporaryDir dir;
    const SettingsFolder folder(dir.path());
    ASSERT_TRUE(folder.ensureSaveDir());
    const QString path = folder.savePath(".GDCS.txt.00ff00ff.tmp");
    ASSERT_TRUE(makeFile(path, true));
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(folder.removeStaleTemporaries(), 0);
    EXPECT_TRUE(QFileInfo::exists(path));
    ::close(fd);
    EXPECT_EQ(folder.removeStaleTemporaries(), 1);
    EXPECT_FALSE(QFileInfo::exists(path));
}

// A save's own temporary file is held while it is written: a start of the
// other program in that moment leaves it, and the save completes.
TEST(StaleTemporariesHeld, OurOwnSaveHoldsItsFile)
{
    QTemporaryDir dir;
    const SettingsFolder folder(dir.path());
    ASSERT_TRUE(folder.ensureSaveDir());
    int removedMeanwhile = -1;
    const QDateTime later = QDateTime::currentDateTimeUtc().addSecs(3600);
    SetSaveFaultForTests([&](SaveStep step, const QString&) {
        if (step == SaveStep::Sync)
            removedMeanwhile = folder.removeStaleTemporaries(later);
        return false;
    });
    const bool saved = folder.writeSaveValue("GDCS.txt", "1");
    SetSaveFaultForTests({});
    EXPECT_TRUE(saved);
    EXPECT_EQ(removedMeanwhile, 0);
    EXPECT_EQ(folder.readSaveValue("GDCS.txt").value_or(QString()), "1");
}

// A link named like a leftover is no file of a save: neither it nor where it points goes.
TEST(StaleTemporariesHeld, LinksStay)
{
    QTemporaryDir dir;
    QTemporaryDir outside;
    const SettingsFolder folder(dir.path());
    ASSERT_TRUE(folder.ensureSaveDir());
    const QString target = outside.filePath("keep.txt");
    ASSERT_TRUE(makeFile(target, true));
    const QString link = folder.savePath(".COM.TXT.0badc0de.tmp");
    ASSERT_TRUE(QFile::link(target, link));
    EXPECT_EQ(folder.removeStaleTemporaries(QDateTime::currentDateTimeUtc().addSecs(3600)), 0);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(target));
}
#endif

// The help lookup reads the program folder's help and what tests name as the
// installed help, never the machine's own installation.
TEST(HelpFolders, TestsNameTheInstalledHelp)
{
    QTemporaryDir installed;
    ASSERT_TRUE(QDir(installed.path()).mkpath("help"));
    ASSERT_TRUE(makeFile(installed.filePath("help/gd_nzzk_readme.txt"), false));
    programdir::SetInstalledHelpFoldersForTests(QStringList{installed.filePath("help")});
    EXPECT_EQ(programdir::HelpFolders("/prog"), (QStringList{"/prog/help", installed.filePath("help")}));
    EXPECT_EQ(programdir::FindHelpFolder("/prog"), installed.filePath("help"));
    programdir::SetInstalledHelpFoldersForTests(QStringList{});
    EXPECT_EQ(programdir::HelpFolders("/prog"), QStringList{"/prog/help"});
    EXPECT_EQ(programdir::FindHelpFolder("/prog"), QString());
    programdir::SetInstalledHelpFoldersForTests(std::nullopt);
}

} // namespace
