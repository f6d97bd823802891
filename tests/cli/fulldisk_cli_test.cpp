// captionctl on a settings folder whose disk is full: what was sent went out,
// the files it was to be kept in stay exactly as they were, and the command
// ends with status 1 naming them.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "link/portnames.h"
#include "settings/settingsfolder.h"
#include "support/cliprocess.h"
#include "support/files.h"
#include "support/scriptedpeer.h"
#include "support/smalldisk.h"

namespace {

// Thirty lines "[01]:slot text 01\r\n" through "[30]:slot text 30\r\n", 19 bytes each (570 in
// all), padded with 456 'x' bytes to exactly 1026 bytes.
QByteArray thirtySlots()
{
    QByteArray lines;
    for (int k = 1; k <= 30; ++k)
        lines += QStringLiteral("[%1]:slot text %1\r\n").arg(k, 2, 10, QLatin1Char('0')).toLatin1();
    return lines + QByteArray(1026 - lines.size(), 'x');
}

} // namespace

TEST(FullDiskCli, KeptFilesStayWholeAndTheCommandFails)
{
    struct Case {
        const char* name;
        QStringList args;
        const char* file;
        QByteArray before;
    };
    // Each case names the command, the settings file that command would update, and the bytes that
    // file holds beforehand.
    const Case cases[] = {
        {"largeMessage", {"message", "B", "--slot", "7"}, "DXD.TXT", thirtySlots()},
        {"smallMessage", {"message", "B", "--small", "--slot", "7"}, "DXX.TXT", thirtySlots()},
        {"scrollParameters", {"--to", "5", "params"}, "GDCS.txt", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n"},
        {"powerOnScroll", {"--to", "5", "power-on-scroll", "AB"}, "ZhKj16.TXT", QByteArray(600, 'z')},
        {"baud", {"--yes", "baud", "4800"}, "BTL.TXT", "3"},
        {"productModel", {"model", "2"}, "xinghao.txt", "1"},
    };
    // One peer serves every case; each case maps COM3 of its own folder to it.
    ScriptedPeer peer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh small disk for each case; when it cannot be mounted the whole test is skipped.
        SmallDisk disk(256);
        if (!disk.mounted())
            GTEST_SKIP() << disk.whyNot().toStdString();
        SettingsFolder folder(disk.path());
        ASSERT_TRUE(folder.writeSaveValue("COM.TXT", "3"));
        // BTL.TXT is written here only when it is not the case's own file, because the write below
        // gives that file its before-bytes.
        if (QByteArray(c.file) != "BTL.TXT") {
            ASSERT_TRUE(folder.writeSaveValue("BTL.TXT", "3"));
        }
        ASSERT_TRUE(portnames::setMapping(folder, 3, peer.device()));
        ASSERT_TRUE(writeFileBytes(folder.saveDir() + "/" + c.file, c.before));
        // The disk is filled only after all setup writes, so only captionctl's own writes meet the
        // full disk.
        ASSERT_TRUE(disk.fill());

        const CliResult r = runCaptionctl(QStringList{"--dir", disk.path()} + c.args);
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("无法写入设置文件 ") + c.file)) << r.err.toStdString();
        // A byte-for-byte match: a failed save must not leave the file truncated or partly
        // rewritten.
        EXPECT_EQ(fileBytes(folder.saveDir() + "/" + c.file), c.before);
    }
}
