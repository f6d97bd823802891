// Saves the window makes when it closes: on a disk that takes nothing more,
// each file stays as it was and the operator is told which ones were not kept.
#include "app/window_fixture.h"

#include <QToolButton>

#include "app/monitor/monitorcontroller.h"
#include "settings/settingsfolder.h"

namespace {

class SaveFailureGui : public WindowFixture {};

} // namespace

TEST_F(SaveFailureGui, CloseOnAFullDiskKeepsEveryFileAndNamesEach)
{
    start();
    window->monitor().openLineMonitor();
    QApplication::processEvents();
    const QStringList files = {"jz_pic_cs.txt", "jz_char_cs.txt", "end_fs_mode.txt"};
    QMap<QString, QByteArray> before;
    for (const QString& f : files) {
        if (!QFile::exists(folder.savePath(f)))
            writeFile("savefiles/" + f, "earlier");
        before[f] = ::fileBytes(folder.savePath(f));
    }
    SetSaveFaultForTests([](SaveStep step, const QString&) { return step == SaveStep::Write; });
    window->close();
    SetSaveFaultForTests({});

    for (const QString& f : files) {
        SCOPED_TRACE(f.toStdString());
        EXPECT_EQ(messages().count(QStringLiteral("错误|无法写入设置文件 ") + f), 1)
            << messages().join("\n").toStdString();
        EXPECT_EQ(::fileBytes(folder.savePath(f)), before[f]);
    }
}
