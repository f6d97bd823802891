/*
 * Checks each settingkeys::IndexKey against its save file. A fresh folder has no file and reads
 * the default, and Write stores the number as plain text under the key's fixed name in savefiles.
 * A value one past the top makes Read give nothing and ReadOrDefault give the default, while the
 * file stays exactly as written.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "settings/settingkeys.h"
#include "settings/settingsfolder.h"
#include "support/files.h"

namespace {

struct KeyCase {
    const char* name;
    const settingkeys::IndexKey* key;
    const char* storedName; // the name a new file has always had
    int defaultValue;
    // The highest valid value; hi + 1 serves as the out-of-range content.
    int hi;
};

class IndexKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(IndexKeys, NewFileKeepsItsNameAndBadContentGivesTheDefault)
{
    const KeyCase& c = GetParam();
    QTemporaryDir dir;
    SettingsFolder folder(dir.path());
    EXPECT_FALSE(settingkeys::Exists(folder, *c.key));
    EXPECT_EQ(settingkeys::ReadOrDefault(folder, *c.key), c.defaultValue);

    // Write creates savefiles itself, since this test never calls ensureSaveDir.
    ASSERT_TRUE(settingkeys::Write(folder, *c.key, c.hi));
    EXPECT_EQ(QDir(dir.path() + "/savefiles").entryList(QDir::Files), QStringList{c.storedName});
    EXPECT_EQ(fileBytes(dir.path() + "/savefiles/" + c.storedName), QByteArray::number(c.hi));
    EXPECT_EQ(settingkeys::Read(folder, *c.key), c.hi);

    ASSERT_TRUE(writeFileBytes(dir.path() + "/savefiles/" + c.storedName, QByteArray::number(c.hi + 1)));
    // Exists reports the file as present whatever its content.
    EXPECT_TRUE(settingkeys::Exists(folder, *c.key));
    EXPECT_EQ(settingkeys::Read(folder, *c.key), std::nullopt);
    EXPECT_EQ(settingkeys::ReadOrDefault(folder, *c.key), c.defaultValue);
    EXPECT_EQ(fileBytes(dir.path() + "/savefiles/" + c.storedName), QByteArray::number(c.hi + 1));
}

// Baud's hi equals its default of 7, so its rows can tell the two apart only by the out-of-range
// read.
INSTANTIATE_TEST_SUITE_P(Files, IndexKeys,
                         ::testing::Values(KeyCase{"Port", &settingkeys::kPort, "COM.TXT", 1, 12},
                                           KeyCase{"Baud", &settingkeys::kBaud, "BTL.TXT", 7, 7},
                                           KeyCase{"AddressingMode", &settingkeys::kAddressingMode, "Gb_Dl_Dz.TXT", 0,
                                                   2},
                                           KeyCase{"SendMode", &settingkeys::kSendMode, "end_fs_mode.txt", 0, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
