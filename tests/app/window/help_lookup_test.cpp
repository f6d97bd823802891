// The help button reads the program folder's help texts; a copy of the help
// installed on the machine (a system data folder) never enters a test.
#include "window_fixture.h"

#include "app/common/form2.h"
#include "app/common/helpwindow.h"
#include "text/codepage.h"

namespace {

class HelpLookup : public WindowFixture {
protected:
    void TearDown() override
    {
        WindowFixture::TearDown();
        if (savedDataDirs)
            qputenv("XDG_DATA_DIRS", *savedDataDirs);
        else
            qunsetenv("XDG_DATA_DIRS");
    }
    std::optional<QByteArray> savedDataDirs =
        qEnvironmentVariableIsSet("XDG_DATA_DIRS") ? std::optional(qgetenv("XDG_DATA_DIRS")) : std::nullopt;
};

TEST_F(HelpLookup, AnInstalledHelpIsNotWhatTheTestsSee)
{
    // As the installed package lays it out: <data>/captiondesk/help.
    QTemporaryDir system;
    ASSERT_TRUE(QDir(system.path()).mkpath("captiondesk/help"));
    QFile installed(system.filePath("captiondesk/help/gd_nzzk_readme.txt"));
    ASSERT_TRUE(installed.open(QIODevice::WriteOnly));
    installed.write(cp936::encode(QStringLiteral("安装的帮助")));
    installed.close();
    qputenv("XDG_DATA_DIRS", QFile::encodeName(system.path()));

    start();
    QTest::mouseClick(find<QWidget>("Command4"), Qt::LeftButton);
    ASSERT_TRUE(window->form2()->isVisible());
    EXPECT_EQ(window->form2()->textBox()->toPlainText(), "帮助文件未找到");

    // The program folder's own help is found as before.
    writeFile("help/gd_nzzk_readme.txt", cp936::encode(QStringLiteral("程序的帮助")));
    EXPECT_EQ(ReadHelpFile(HelpFilePath(ctx->folder, "gd_nzzk_readme.txt")), "程序的帮助");
}

} // namespace
