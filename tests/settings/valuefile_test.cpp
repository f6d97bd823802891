/*
 * Checks SettingsFolder's value files in the save folder: how text is encoded and written, read
 * back as lines, matched by name and parsed as an index, along with the cp936 codec. ValueFileTest
 * gives each test a fresh temporary folder with savefiles already created, and save() builds the
 * path of a file inside it.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "settings/settingsfolder.h"
#include "support/files.h"
#include "text/codepage.h"

namespace {

// A failing ASSERT here ends only this helper, and the calling test carries on.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    ASSERT_TRUE(writeFileBytes(path, bytes));
}

class ValueFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Declared after dir, so dir is already built when folder takes its path.
    SettingsFolder folder{dir.path()};
    void SetUp() override { ASSERT_TRUE(folder.ensureSaveDir()); }
    QString save(const QString& name) const { return dir.path() + "/savefiles/" + name; }
};

TEST_F(ValueFileTest, SaveWritesCodePage936WithoutLineEnd)
{
    ASSERT_TRUE(folder.saveValueFile("Fszk_Gdd", QStringLiteral("中文\r\nab")));
    // The test expects the code page 936 bytes for the two characters, the CR LF kept from the
    // text, and no line end added after ab.
    EXPECT_EQ(fileBytes(save("Fszk_Gdd.TXT")), QByteArray("\xD6\xD0\xCE\xC4\r\nab"));
}

TEST_F(ValueFileTest, EmptyTextLeavesExistingFileAlone)
{
    writeBytes(save("Gb_Dl_Dz.TXT"), "2");
    // Empty text counts as success but writes nothing.
    ASSERT_TRUE(folder.saveValueFile("Gb_Dl_Dz", QString()));
    EXPECT_EQ(fileBytes(save("Gb_Dl_Dz.TXT")), QByteArray("2"));
}

TEST_F(ValueFileTest, LoadJoinsLinesWithCrLfAndNoneAfterTheLast)
{
    struct Case {
        QByteArray bytes;
        QString text;
    };
    // Lines split at CR LF or at a bare LF are joined with CR LF; a final line end is dropped and
    // inner empty lines are kept.
    const Case cases[] = {
        {"a\r\nb\r\nc", "a\r\nb\r\nc"},
        {"a\r\nb\r\nc\r\n", "a\r\nb\r\nc"},
        {"a\nb\n", "a\r\nb"}, // files edited elsewhere with bare LF
        {"a\r\n\r\nb", "a\r\n\r\nb"},
        {"", ""},
        {"\xD6\xD0", QStringLiteral("中")},
    };
    for (const Case& c : cases) {
        writeBytes(save("X.TXT"), c.bytes);
        EXPECT_EQ(folder.loadValueFile("X"), c.text) << c.bytes.toStdString();
    }
    // A missing file reads as empty text.
    EXPECT_EQ(folder.loadValueFile("Missing"), QString());
}

TEST_F(ValueFileTest, NamesMatchWithoutRegardToCase)
{
    // A file written as Gb_Dl_Dz.TXT is the one read as Gb_Dl_Dz.txt, and a
    // later write replaces it instead of adding a second file.
    writeBytes(save("gb_dl_dz.txt"), "1");
    EXPECT_EQ(folder.readSaveValue("Gb_Dl_Dz.TXT").value_or("?"), "1");
    ASSERT_TRUE(folder.saveValueFile("Gb_Dl_Dz", "2"));
    const QStringList files = QDir(dir.path() + "/savefiles").entryList(QDir::Files);
    // The write keeps the existing lower-case spelling instead of adding a Gb_Dl_Dz.TXT file.
    EXPECT_EQ(files, QStringList{"gb_dl_dz.txt"});
    EXPECT_EQ(fileBytes(save("gb_dl_dz.txt")), QByteArray("2"));
}

TEST_F(ValueFileTest, WriteReplacesWholeFileAndLeavesNoTemporary)
{
    writeBytes(save("COM.TXT"), "12 and more text");
    ASSERT_TRUE(folder.writeSaveValue("COM.TXT", "3"));
    EXPECT_EQ(fileBytes(save("COM.TXT")), QByteArray("3"));
    // Only one file remains, so the replacing save left no temporary beside it.
    EXPECT_EQ(QDir(dir.path() + "/savefiles").entryList(QDir::Files).size(), 1);
}

TEST_F(ValueFileTest, IndexSettingsRejectWhatIsNotAPlainNumberInRange)
{
    struct Case {
        QByteArray bytes;
        std::optional<int> index;
    };
    // The range here is 0..12. Values 13 and -1 fall outside it, " 5 " is trimmed, only the first
    // line counts, and a number too big for an int is refused.
    const Case cases[] = {{"7", 7},
                          {"0", 0},
                          {"12\r\nrest", 12},
                          {" 5 ", 5},
                          {"13", std::nullopt},
                          {"-1", std::nullopt},
                          {"abc", std::nullopt},
                          {"", std::nullopt},
                          {"1.5", std::nullopt},
                          {"99999999999999", std::nullopt}};
    for (const Case& c : cases) {
        writeBytes(save("COM.TXT"), c.bytes);
        EXPECT_EQ(folder.readSaveIndex("COM.TXT", 0, 12), c.index) << c.bytes.toStdString();
    }
    QFile::remove(save("COM.TXT"));
    EXPECT_EQ(folder.readSaveIndex("COM.TXT", 0, 12), std::nullopt);
}

TEST_F(ValueFileTest, UnwritableFolderFailsWithoutCrashing)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes everywhere";
    QFile::setPermissions(dir.path() + "/savefiles", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    EXPECT_FALSE(folder.saveValueFile("COM", "1"));
    QFile::setPermissions(dir.path() + "/savefiles",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(SettingsFolder, WriteIntoAFileInsteadOfAFolderFails)
{
    QTemporaryDir dir;
    // savefiles exists as a plain file, so it cannot be made a folder.
    writeBytes(dir.path() + "/savefiles", "not a folder");
    SettingsFolder folder(dir.path());
    EXPECT_FALSE(folder.ensureSaveDir());
    EXPECT_FALSE(folder.saveValueFile("COM", "1"));
}

TEST(CodePage936, EncodesAsTheMachinesExpect)
{
    EXPECT_EQ(cp936::encode(QStringLiteral("中")), QByteArray("\xD6\xD0"));
    EXPECT_EQ(cp936::encode(QStringLiteral("€")), QByteArray("\x80"));
    // A character that the code page lacks becomes '?'.
    EXPECT_EQ(cp936::encode(QStringLiteral("\u0E01")), QByteArray("?"));
    EXPECT_EQ(cp936::decode(QByteArray("\xBB\xB6\xD3\xAD")), QStringLiteral("欢迎"));
}

} // namespace
