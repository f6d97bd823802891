// windows.ini: read through the bounded settings reader, in the INI form
// earlier versions wrote with QSettings, and saved like every settings file.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include "app/common/placement.h"
#include "settings/settingsfolder.h"
#include "support/files.h"

namespace {

class WindowPlaces : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.ensureSaveDir()); }
    QString ini() const { return folder.saveDir() + "/windows.ini"; }

    QTemporaryDir dir;
    SettingsFolder folder{dir.path()};
};

} // namespace

// What is not a small regular file is no place: a fifo is never opened (it
// would hold the window until something writes to it), a huge file never read.
TEST_F(WindowPlaces, OnlyASmallRegularFileIsRead)
{
    struct Case {
        const char* name;
        std::function<bool(const QString&)> make;
        std::optional<QRect> frame;
    };
    const QByteArray valid = "[LineMonitor]\nframe=@Rect(10 20 300 400)\n";
    const Case cases[] = {
        {"valid", [&](const QString& p) { return writeFileBytes(p, valid); }, QRect(10, 20, 300, 400)},
        {"fifo", [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; }, {}},
        {"oversized",
         [&](const QString& p) { return writeFileBytes(p, valid + QByteArray(kMaxSettingsFileBytes, '\n')); },
         {}},
        {"device", [](const QString& p) { return QFile::link(QStringLiteral("/dev/zero"), p); }, {}},
        {"emptyRect", [](const QString& p) { return writeFileBytes(p, "[LineMonitor]\nframe=@Rect(1 2 0 5)\n"); }, {}},
        {"farOffAnyScreen",
         [](const QString& p) { return writeFileBytes(p, "[LineMonitor]\nframe=@Rect(2147483600 0 300 400)\n"); },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(ini());
        ASSERT_TRUE(c.make(ini()));
        EXPECT_EQ(windowplaces::load(folder, QStringLiteral("LineMonitor")), c.frame);
    }
}

// Files written by earlier versions (through QSettings) keep their places, and
// a store keeps the other window's section.
TEST_F(WindowPlaces, EarlierFilesReadAndOtherSectionsKept)
{
    {
        QSettings old(ini(), QSettings::IniFormat);
        old.setValue("LineMonitor/frame", QRect(10, 20, 300, 400));
        old.setValue("SimPreview/frame", QRect(-5, 0, 640, 480));
    }
    EXPECT_EQ(windowplaces::load(folder, "LineMonitor"), QRect(10, 20, 300, 400));
    EXPECT_EQ(windowplaces::load(folder, "SimPreview"), QRect(-5, 0, 640, 480));

    ASSERT_TRUE(windowplaces::store(folder, "LineMonitor", QRect(1, 2, 3, 4)));
    EXPECT_EQ(windowplaces::load(folder, "LineMonitor"), QRect(1, 2, 3, 4));
    EXPECT_EQ(windowplaces::load(folder, "SimPreview"), QRect(-5, 0, 640, 480));
    // And QSettings still reads what is written now.
    const QSettings now(ini(), QSettings::IniFormat);
    EXPECT_EQ(now.value("LineMonitor/frame").toRect(), QRect(1, 2, 3, 4));
    EXPECT_EQ(now.value("SimPreview/frame").toRect(), QRect(-5, 0, 640, 480));
}

// A store that cannot be written says so and leaves the file as it was; a
// link is replaced, never written through.
TEST_F(WindowPlaces, StoreFailsVisiblyAndNeverWritesThroughALink)
{
    const QByteArray before = "[LineMonitor]\nframe=@Rect(10 20 300 400)\n";
    ASSERT_TRUE(writeFileBytes(ini(), before));
    SetSaveFaultForTests([](SaveStep step, const QString&) { return step == SaveStep::Write; });
    EXPECT_FALSE(windowplaces::store(folder, "LineMonitor", QRect(1, 2, 3, 4)));
    SetSaveFaultForTests({});
    EXPECT_EQ(fileBytes(ini()), before);

    QTemporaryDir outside;
    const QString target = outside.path() + "/elsewhere.ini";
    ASSERT_TRUE(writeFileBytes(target, before));
    QFile::remove(ini());
    ASSERT_TRUE(QFile::link(target, ini()));
    ASSERT_TRUE(windowplaces::store(folder, "LineMonitor", QRect(1, 2, 3, 4)));
    EXPECT_EQ(fileBytes(target), before);
    EXPECT_FALSE(QFileInfo(ini()).isSymLink());
    EXPECT_EQ(windowplaces::load(folder, "LineMonitor"), QRect(1, 2, 3, 4));
}
