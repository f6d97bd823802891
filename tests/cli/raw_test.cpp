/*
 * Covers captionctl raw. The hex arguments become one frame written to the port, and --reply 1
 * prints the answer byte in hex, or Err with exit 1. The port comes from --port, from the settings
 * folder's saved port and its device mapping, or from a path relative to the working directory. A
 * table of bad invocations checks exit codes and messages: 2 for usage errors and 1 for a port
 * that does not exist.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "link/portnames.h"
#include "settings/settingsfolder.h"
#include "support/cliprocess.h"
#include "support/scriptedpeer.h"

namespace {

TEST(CaptionctlRaw, PrintsTheReplyOrErr)
{
    QTemporaryDir dir;
    ScriptedPeer peer;
    // The peer answers this exact frame with the single byte 07.
    peer.answer(QByteArray::fromHex("5A5BFF120000"), {{10, "\x07"}});
    CliResult r = runCaptionctl(
        {"--dir", dir.path(), "--port", peer.device(), "raw", "5A5BFF120000", "--reply", "1", "--timeout", "300"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "07\n");
    EXPECT_EQ(peer.received(), QByteArray::fromHex("5A5BFF120000"));

    r = runCaptionctl({"--dir", dir.path(), "--port", peer.device(), "raw", "5A5B", "FF12", "0000", "--reply", "1",
                       "--timeout", "300"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "Err\n");
}

TEST(CaptionctlRaw, PortFromTheFolderAndItsMapping)
{
    QTemporaryDir dir;
    ScriptedPeer peer;
    SettingsFolder folder(dir.path());
    // No --port is given. Port 4 and the saved value 3 come from the folder, and the mapping sends
    // port 4 to the peer's device; for that saved value the test expects the line to open at 9600.
    ASSERT_TRUE(folder.writeSaveValue("COM.TXT", "4"));
    ASSERT_TRUE(folder.writeSaveValue("BTL.TXT", "3"));
    ASSERT_TRUE(portnames::setMapping(folder, 4, peer.device()));
    // A space inside one argument is allowed between hex bytes.
    const CliResult r = runCaptionctl({"--dir", dir.path(), "raw", "5A5B0519 0000"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(peer.received(), QByteArray::fromHex("5A5B05190000"));
    EXPECT_TRUE(peer.speedsSeen().contains(9600));
}

TEST(CaptionctlRaw, RelativeDevicePathIsAFileHere)
{
    QTemporaryDir dir;
    ScriptedPeer peer;
    ASSERT_TRUE(QFile::link(peer.device(), dir.path() + "/line"));
    // QProcess is used directly so the working directory that ./line is resolved against can be
    // set.
    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.start(QStringLiteral(CAPTIONCTL_PATH), {"--dir", dir.path(), "--port", "./line", "raw", "5A5B01190100"});
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_EQ(peer.received(), QByteArray::fromHex("5A5B01190100"));
}

TEST(CaptionctlRaw, FailuresAndUsage)
{
    QTemporaryDir dir;
    struct Case {
        QStringList args;
        int exitCode;
        const char* errContains;
    };
    const Case cases[] = {
        {{"--port", "/dev/does-not-exist-captiondesk", "raw", "5A5B"}, 1, "该串口不存在！"},
        {{"raw", "5A5G"}, 2, "不是十六进制字节"},
        {{"raw", "5A5"}, 2, "不是十六进制字节"},
        {{"raw"}, 2, "用法：captionctl raw"},
        {{"raw", "5A5B", "--reply", "0"}, 2, "--reply"},
        {{"raw", "5A5B", "--bogus"}, 2, "未知选项 --bogus"},
        {{"frobnicate"}, 2, "未知命令 frobnicate"},
        {{}, 2, "用法：captionctl"},
        {{"--baud", "fast", "raw", "5A5B"}, 2, "--baud"},
    };
    for (const Case& c : cases) {
        // Only --dir is added, so any case without --port falls back to the folder's own port
        // setting.
        const CliResult r = runCaptionctl(QStringList{"--dir", dir.path()} + c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.errContains))) << r.err.toStdString();
    }
}

} // namespace
