#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "settings/settingsfolder.h"
#include "support/files.h"
#include "support/smalldisk.h"

namespace {

const QByteArray kOld = QByteArray(1026, 'o');
const QString kNew = QString(4000, u'n');

// The files of a folder, hidden ones too: a failed save leaves no temporary behind.
QStringList entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

class FaultSeam {
public:
    explicit FaultSeam(SaveStep failing)
    {
        SetSaveFaultForTests([failing](SaveStep step, const QString&) { return step == failing; });
    }
    ~FaultSeam() { SetSaveFaultForTests({}); }
};

} // namespace

// A save that fails at any step leaves the old file exactly as it was, says
// so, and leaves nothing else in the folder.
TEST(SaveFailure, AnyFailingStepKeepsTheOldFile)
{
    const SaveStep steps[] = {SaveStep::Create, SaveStep::Write, SaveStep::Sync, SaveStep::Close, SaveStep::Rename};
    for (SaveStep step : steps) {
        SCOPED_TRACE(int(step));
        QTemporaryDir dir;
        SettingsFolder folder(dir.path());
        ASSERT_TRUE(writeFileBytes(folder.saveDir() + "/DXD.TXT", kOld));
        {
            const FaultSeam seam(step);
            EXPECT_FALSE(folder.writeSaveValue("DXD.TXT", kNew));
        }
        EXPECT_EQ(fileBytes(folder.saveDir() + "/DXD.TXT"), kOld);
        EXPECT_EQ(entries(folder.saveDir()), QStringList{"DXD.TXT"});
        // And the same save goes through once the disk has room again.
        EXPECT_TRUE(folder.writeSaveValue("DXD.TXT", kNew));
        EXPECT_EQ(fileBytes(folder.saveDir() + "/DXD.TXT"), kNew.toLatin1());
    }
}

// The same on a disk that really is full: the write gets ENOSPC, and the
// old file is neither emptied nor cut.
TEST(SaveFailure, FullDiskKeepsTheOldFile)
{
    SmallDisk disk(256);
    if (!disk.mounted())
        GTEST_SKIP() << disk.whyNot().toStdString();
    SettingsFolder folder(disk.path());
    ASSERT_TRUE(writeFileBytes(folder.saveDir() + "/DXD.TXT", kOld));
    ASSERT_TRUE(writeFileBytes(folder.saveDir() + "/COM.TXT", "3"));
    ASSERT_TRUE(disk.fill());
    EXPECT_FALSE(folder.writeSaveValue("DXD.TXT", kNew));
    EXPECT_FALSE(folder.writeSaveValue("COM.TXT", "4"));
    EXPECT_EQ(fileBytes(folder.saveDir() + "/DXD.TXT"), kOld);
    EXPECT_EQ(fileBytes(folder.saveDir() + "/COM.TXT"), QByteArray("3"));
    EXPECT_EQ(entries(folder.saveDir()), (QStringList{"COM.TXT", "DXD.TXT"}));
}

// A settings file that is a symbolic link is replaced by a file of its own in
// the folder; whatever the link pointed at is never written.
TEST(SaveFailure, LinkedFilesAreReplacedNeverWrittenThrough)
{
    QTemporaryDir outside;
    const QString outsideFile = outside.path() + "/elsewhere.txt";
    struct Case {
        const char* name;
        QString target;
    };
    const Case cases[] = {
        {"regularFile", outsideFile},
        {"missingFile", outside.path() + "/not-there.txt"},
        {"device", QStringLiteral("/dev/null")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeFileBytes(outsideFile, "outside"));
        QTemporaryDir dir;
        SettingsFolder folder(dir.path());
        ASSERT_TRUE(folder.ensureSaveDir());
        const QString link = folder.saveDir() + "/COM.TXT";
        ASSERT_EQ(::symlink(QFile::encodeName(c.target).constData(), QFile::encodeName(link).constData()), 0);

        EXPECT_TRUE(folder.writeSaveValue("com.txt", "5"));
        EXPECT_FALSE(QFileInfo(link).isSymLink());
        EXPECT_EQ(fileBytes(link), QByteArray("5"));
        EXPECT_EQ(fileBytes(outsideFile), QByteArray("outside"));
        EXPECT_EQ(QFileInfo(c.target).isFile(), c.target == outsideFile);
    }
    EXPECT_EQ(entries(outside.path()), QStringList{"elsewhere.txt"});
}

// Replacing keeps the permissions the operator gave the file.
TEST(SaveFailure, ReplacementKeepsThePermissions)
{
    QTemporaryDir dir;
    SettingsFolder folder(dir.path());
    const QString path = folder.saveDir() + "/BTL.TXT";
    ASSERT_TRUE(writeFileBytes(path, "3"));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    ASSERT_TRUE(folder.writeSaveValue("BTL.TXT", "4"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}
