/*
 * Starts captiondesk with DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM removed, and expects it to
 * exit within 20 seconds with a nonzero code and "no display" on standard error, not hang.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

namespace {

TEST(CaptiondeskWithoutDisplay, SaysSoInsteadOfHanging)
{
    QTemporaryDir dir;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(CAPTIONDESK_PATH), {"--dir", dir.path()});
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_NE(p.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains("no display"));
}

} // namespace
