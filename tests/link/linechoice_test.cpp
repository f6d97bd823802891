/*
 * Tests LoadLineChoice, which reads the port index from COM.TXT and the baud index from BTL.TXT in
 * the settings folder's savefiles, falling back to defaults when a file is bad or absent.
 * CreateMissingLineFiles then writes only the files that were absent. ApplyLineChoice copies the
 * choice onto a SerialLink, taking the device from the port map.
 */
#include <gtest/gtest.h>

#include <optional>

#include <QTemporaryDir>

#include "link/linechoice.h"
#include "link/portnames.h"
#include "link/seriallink.h"
#include "settings/settingsfolder.h"
#include "support/files.h"

namespace {

// Each test gets a fresh temporary folder, so files never carry over between tests. save() builds
// the path inside its savefiles subfolder.
class LineChoiceTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    SettingsFolder folder{dir.path()};
    QString save(const QString& name) const { return dir.path() + "/savefiles/" + name; }
    // nullopt: the file is absent.
    void put(const QString& name, const std::optional<QByteArray>& bytes)
    {
        // The file is removed first, so that nullopt really leaves no file and the previous case's
        // bytes cannot linger.
        QFile::remove(save(name));
        if (bytes) {
            ASSERT_TRUE(writeFileBytes(save(name), *bytes));
        }
    }
};

TEST_F(LineChoiceTest, PortFileGivesTheWindowsListIndexOrCom1)
{
    struct Case {
        std::optional<QByteArray> com;
        int portIndex;
        bool closed;
        int portNumber;
    };
    // Leading blanks and everything after the first line are ignored, so " 5\r\nignored" gives 5.
    // Indexes 0 to 12 are kept. Anything out of range, non-numeric or empty falls back to 1. Index
    // 0 means closed, yet the port number is still 1. portFileFound is true even for an empty or
    // malformed file.
    const Case cases[] = {
        {"0", 0, true, 1}, // "关闭": operations go on with port 1
        {"1", 1, false, 1},  {"12", 12, false, 12},       {" 5\r\nignored", 5, false, 5},
        {"13", 1, false, 1}, {"-1", 1, false, 1},         {"abc", 1, false, 1},
        {"", 1, false, 1},   {std::nullopt, 1, false, 1},
    };
    for (const Case& c : cases) {
        put("COM.TXT", c.com);
        const LineChoice line = LoadLineChoice(folder);
        const std::string what = c.com ? c.com->toStdString() : "<missing>";
        EXPECT_EQ(line.portIndex, c.portIndex) << what;
        EXPECT_EQ(line.closed(), c.closed) << what;
        EXPECT_EQ(line.portNumber(), c.portNumber) << what;
        EXPECT_EQ(line.portFileFound, c.com.has_value()) << what;
    }
}

TEST_F(LineChoiceTest, BaudFileGivesTheBaudListIndexOr115200)
{
    struct Case {
        std::optional<QByteArray> btl;
        int baudIndex;
        int rate;
    };
    // Index 0 gives 1200, 3 gives 9600 and 7 gives 115200. An index of 8, a literal rate such as
    // 9600, or garbage all fall back to index 7.
    const Case cases[] = {
        {"0", 0, 1200},      {"3", 3, 9600},   {"7", 7, 115200},          {"8", 7, 115200},
        {"9600", 7, 115200}, {"x", 7, 115200}, {std::nullopt, 7, 115200},
    };
    for (const Case& c : cases) {
        put("BTL.TXT", c.btl);
        const LineChoice line = LoadLineChoice(folder);
        const std::string what = c.btl ? c.btl->toStdString() : "<missing>";
        EXPECT_EQ(line.baudIndex, c.baudIndex) << what;
        EXPECT_EQ(line.baudRate(), c.rate) << what;
        EXPECT_EQ(line.baudFileFound, c.btl.has_value()) << what;
    }
}

TEST_F(LineChoiceTest, DeviceComesFromThePortMapAlsoWhileClosed)
{
    ASSERT_TRUE(portnames::setMapping(folder, 1, "/tmp/line-one"));
    ASSERT_TRUE(portnames::setMapping(folder, 4, "/tmp/line-four"));
    put("COM.TXT", QByteArray("4"));
    EXPECT_EQ(LoadLineChoice(folder).device, "/tmp/line-four");
    put("COM.TXT", QByteArray("0"));
    // A closed choice (index 0) still looks up the mapping of port 1.
    EXPECT_EQ(LoadLineChoice(folder).device, "/tmp/line-one");
}

TEST_F(LineChoiceTest, StartupCreatesOnlyTheMissingFilesAndKeepsMalformedOnes)
{
    put("COM.TXT", QByteArray("abc"));
    LineChoice line = LoadLineChoice(folder);
    // The malformed "abc" stays untouched, and only the absent BTL.TXT is written with its default
    // index.
    ASSERT_TRUE(CreateMissingLineFiles(folder, line));
    EXPECT_EQ(fileBytes(save("COM.TXT")), "abc");
    EXPECT_EQ(fileBytes(save("BTL.TXT")), "7");

    put("COM.TXT", std::nullopt);
    put("BTL.TXT", QByteArray("3"));
    line = LoadLineChoice(folder);
    ASSERT_TRUE(CreateMissingLineFiles(folder, line));
    EXPECT_EQ(fileBytes(save("COM.TXT")), "1");
    EXPECT_EQ(fileBytes(save("BTL.TXT")), "3");
}

TEST_F(LineChoiceTest, ApplyingSetsPortDeviceTextAndRate)
{
    ASSERT_TRUE(portnames::setMapping(folder, 1, "/tmp/line-one"));
    put("COM.TXT", QByteArray("0"));
    put("BTL.TXT", QByteArray("3"));
    SerialLink link;
    link.setPortNumber(5);
    // The closed choice overrides port 5 with port 1. Baud index 3 turns into the 9600 line
    // settings.
    ApplyLineChoice(LoadLineChoice(folder), link);
    EXPECT_EQ(link.portNumber(), 1);
    EXPECT_EQ(link.device(), "/tmp/line-one");
    EXPECT_EQ(link.portText(), "COM1");
    EXPECT_EQ(link.lineSettings(), "9600,N,8,1");
}

} // namespace
