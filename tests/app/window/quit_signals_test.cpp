// Logout, shutdown, Ctrl+C and a closed terminal end the real program through
// its ordinary close: the texts are saved and the program exits normally.
#include <gtest/gtest.h>

#include <csignal>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

TEST(QuitSignals, EndTheProgramThroughItsSaves)
{
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(number);
        QTemporaryDir dir;
        ASSERT_TRUE(QDir(dir.path()).mkpath("savefiles"));
        {
            QFile com(dir.filePath("savefiles/COM.TXT")); // no port: the start tests none
            ASSERT_TRUE(com.open(QIODevice::WriteOnly));
            com.write("0");
        }
        // Written by the shutdown alone, in the same step as the texts of the send modes.
        const QStringList saved{dir.filePath("savefiles/end_fs_mode.txt"), dir.filePath("savefiles/pic_char.txt")};
        for (const QString& file : saved)
            ASSERT_FALSE(QFile::exists(file));

        QProcess desk;
        desk.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        desk.start(QStringLiteral(CAPTIONDESK_PATH), {"--dir", dir.path()});
        ASSERT_TRUE(desk.waitForStarted(30000));
        // Written half-way through the start, which then runs to its end before the signal is read.
        ASSERT_TRUE(QTest::qWaitFor([&dir] { return QFile::exists(dir.filePath("savefiles/KjSelect.txt")); }, 60000));
        ::kill(pid_t(desk.processId()), number);
        ASSERT_TRUE(desk.waitForFinished(60000));
        EXPECT_EQ(desk.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(desk.exitCode(), 0);
        for (const QString& file : saved)
            EXPECT_TRUE(QFile::exists(file)) << "the shutdown's saves did not run: " << file.toStdString();
    }
}

} // namespace
