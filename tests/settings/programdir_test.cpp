/*
 * Checks how programdir chooses the settings folder and how it judges folders. A table of Facts
 * feeds Choose and fixes the order: an override directory wins, then the environment value, then
 * the program folder if it is not a system folder and accepts a new file, and otherwise
 * captiondesk under the user data folder. Further tests fix which paths count as system folders.
 * They also check that FolderTakesFiles decides by creating a file, which it removes again.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "settings/programdir.h"

namespace {

using programdir::Source;

struct ChoiceCase {
    const char* name;
    // An empty string means no override was given; the same holds for environment.
    const char* overrideDir;
    const char* environment;
    bool system;
    // Whether a probe file could be created in the program folder.
    bool takesFiles;
    Source source;
    const char* folder;
};

class FolderChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(FolderChoice, FollowsTheOrderOfTheRule)
{
    const ChoiceCase& c = GetParam();
    programdir::Facts facts;
    facts.overrideDir = QString::fromUtf8(c.overrideDir);
    facts.environment = QString::fromUtf8(c.environment);
    facts.programFolder = QStringLiteral("/portable/captiondesk");
    facts.programFolderIsSystem = c.system;
    facts.programFolderTakesFiles = c.takesFiles;
    facts.userDataFolder = QStringLiteral("/home/op/.local/share");
    const programdir::Choice choice = programdir::Choose(facts);
    EXPECT_EQ(choice.source, c.source);
    EXPECT_EQ(choice.folder, QString::fromUtf8(c.folder));
}

// The row DirInSystemCase expects the trailing slash of "/data/desk/" to be dropped.
const ChoiceCase kChoices[] = {
    {"WritableProgramFolder", "", "", false, true, Source::ProgramFolder, "/portable/captiondesk"},
    {"ReadOnlyProgramFolder", "", "", false, false, Source::UserFolder, "/home/op/.local/share/captiondesk"},
    {"SystemFolderEvenWhenWritable", "", "", true, true, Source::UserFolder, "/home/op/.local/share/captiondesk"},
    {"EnvironmentBeforeProgramFolder", "", "/srv/captions", false, true, Source::Environment, "/srv/captions"},
    {"EnvironmentBeforeUserFolder", "", "/srv/captions", true, false, Source::Environment, "/srv/captions"},
    {"DirBeforeEnvironment", "/data/desk", "/srv/captions", false, true, Source::Override, "/data/desk"},
    {"DirInSystemCase", "/data/desk/", "", true, false, Source::Override, "/data/desk"},
};
// Case names become the names of the test instances.
INSTANTIATE_TEST_SUITE_P(Table, FolderChoice, ::testing::ValuesIn(kChoices),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SystemFolders, InstalledTreesAreSystemPortableFoldersAreNot)
{
    // /tmp/root/usr/bin counts as system while /usrdata/x does not, so the match is not a plain
    // prefix test on /usr.
    for (const char* system : {"/usr/bin", "/usr/local/bin", "/opt/captiondesk/bin", "/bin", "/tmp/root/usr/bin"})
        EXPECT_TRUE(programdir::IsSystemFolder(QString::fromLatin1(system))) << system;
    for (const char* portable : {"/home/op/captiondesk", "/tmp/x/build/src", "/media/usb/CaptionDesk", "/usrdata/x"})
        EXPECT_FALSE(programdir::IsSystemFolder(QString::fromLatin1(portable))) << portable;
}

// Writability is decided by creating a file, not by permission bits: root may
// write where the bits say no, and a read-only mount refuses whatever they say.
TEST(SystemFolders, TakesFilesTriesToCreateOneAndLeavesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_TRUE(programdir::FolderTakesFiles(dir.path()));
    // Hidden entries are listed too, to check that the probe file was removed.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
    EXPECT_FALSE(programdir::FolderTakesFiles(dir.path() + "/missing"));
    if (geteuid() != 0) {
        ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
        EXPECT_FALSE(programdir::FolderTakesFiles(dir.path()));
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

} // namespace
