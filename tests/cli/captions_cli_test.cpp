/*
 * Runs the captionctl program against a scripted peer and a temporary settings folder, and checks
 * the exact bytes the peer receives, the exit code and the text on standard error. Every test goes
 * through run, which puts --dir and --port first so that each command uses this fixture's folder
 * and peer. line waits until as many bytes as the expected hex describes have arrived, then
 * returns all that was received as upper-case hex, and hex puts the expected string in the same
 * form. file reads a saved value back from the folder.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "settings/settingsfolder.h"
#include "support/cliprocess.h"
#include "support/scriptedpeer.h"

namespace {

class CaptionsCliTest : public ::testing::Test {
protected:
    CliResult run(QStringList args, const QByteArray& input = {})
    {
        // The global options come before the test's own arguments, so run({"scroll", "A"}) runs
        // "--dir <tmp> --port <device> scroll A" and a test's --to follows them.
        args = QStringList{"--dir", dir.path(), "--port", peer.device()} + args;
        return runCaptionctl(args, input);
    }
    // What reached the machine, once the expected count has arrived.
    QByteArray line(const char* expectedHex)
    {
        const QByteArray expected = QByteArray::fromHex(expectedHex);
        // The wait is capped at 3000 ms and its result is ignored, so a short line makes the
        // comparison fail instead of hanging the test.
        peer.waitForBytes(static_cast<int>(expected.size()), 3000);
        return peer.received().toHex().toUpper();
    }
    // The hex is decoded and encoded again so that both sides of each comparison are upper-case
    // hex with nothing but digits.
    static QByteArray hex(const char* text) { return QByteArray::fromHex(text).toHex().toUpper(); }
    QByteArray file(const QString& name)
    {
        QFile f(SettingsFolder(dir.path()).savePath(name));
        // A missing or unreadable file gives an empty array, so isEmpty() stands for "nothing was
        // saved".
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    ScriptedPeer peer;
    QTemporaryDir dir;
};

TEST_F(CaptionsCliTest, ScrollAppendSmallWithAutoClose)
{
    // The argument holds a backslash followed by n, not a newline character.
    const CliResult r = run({"--to", "5", "scroll", "A\\nB", "--small", "--append", "--auto-close", "40000"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const char* expected = "5A5B05220001"
                           "010006"
                           "A3C1A1A1A3C2"
                           "5A5B0524009C4001";
    EXPECT_EQ(line(expected), hex(expected));
    EXPECT_TRUE(r.err.contains(QStringLiteral("操作完成")));
}

TEST_F(CaptionsCliTest, ScrollWithThePowerOnTickFromStandardInput)
{
    // "-" makes scroll read its text from standard input, given here with a trailing newline.
    const CliResult r = run({"scroll", "-", "--power-on"}, "AB\n");
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const char* expected = "5A5BFF80000000080001"
                           "FE000004A3C1A3C2";
    EXPECT_EQ(line(expected), hex(expected));
}

TEST_F(CaptionsCliTest, StaticWithItsSettings)
{
    const CliResult r = run({"--to", "9", "static", "AB\nC", "--small", "--spacing", "2", "--offset", "10",
                             "--position", "300", "--brightness", "5", "--background", "1", "--power-on"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const char* expected = "5A5B092300010"
                           "20A012C4D0007010000"
                           "A3C1A3C2FFA3C3";
    EXPECT_EQ(line(expected), hex(expected));
}

TEST_F(CaptionsCliTest, RefusalsSendNothing)
{
    // For video 8 the message is a null QString, which every string contains, so only its exit
    // code is checked.
    struct {
        QStringList args;
        int exitCode;
        QString message;
    } cases[] = {
        {{"scroll", ""}, 1, QStringLiteral("输入信息不能为空")},
        {{"scroll", "A", "--auto-close", "60001"}, 1, QStringLiteral("定时时间不能大于60000秒(16.6小时)")},
        {{"scroll", QString(2001, u'中')}, 1, QStringLiteral("超出范围，最多能发送2000个字符")},
        {{"power-on-scroll", ""}, 1, QStringLiteral("还没有添加滚动信息")},
        {{"static", QStringList(8, QString(16, u'中')).join("\\n"), "--spacing", "0"},
         1,
         QStringLiteral("超出设备缓存容量")},
        {{"video", "8"}, 2, QString()},
        {{"--to", "book", "video", "1"}, 1, QStringLiteral("尚未编辑设备地址")},
    };
    for (const auto& c : cases) {
        const CliResult r = run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').left(40).toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
    }
    // This is checked once after the loop, so it covers every refused case together.
    EXPECT_TRUE(peer.received().isEmpty());
}

TEST_F(CaptionsCliTest, ParamsFromTheFolderOrTheDefaultsAndSaveOnRequest)
{
    CliResult r = run({"params", "--count", "0", "--pause", "45000", "--no-save"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // --no-save must leave GDCS.txt unwritten.
    EXPECT_TRUE(file("GDCS.txt").isEmpty());
    r = run({"params", "--position", "300", "--brightness", "5", "--fallback", "8", "--offset", "63"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(file("GDCS.txt"), QByteArray("18012C0503190C0B3F0008"));
    r = run({"params"}); // the saved values come back
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // received() holds what all three runs sent, so the whole accumulated line is compared at
    // once.
    const char* expected = "5A5BFF2000"
                           "02022B0203190C0B04700E"
                           "AFC8"
                           "5A5BFF2000"
                           "1A012C020D190C0BFC0011"
                           "001E"
                           "5A5BFF2000"
                           "1A012C020D190C0BFC0011"
                           "001E";
    EXPECT_EQ(line(expected), hex(expected));
    EXPECT_TRUE(r.err.contains(QStringLiteral("设置完成！")));
}

TEST_F(CaptionsCliTest, VideoSourceAndPowerOnScrollRecord)
{
    // Only the exit code is checked here; the bytes of this run lead the expected string below.
    EXPECT_EQ(run({"--to", "3", "video", "6"}).exitCode, 0);
    const CliResult r = run({"power-on-scroll", "AB", "--small"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const char* expected = "5A5B03140600"
                           "5A5BFF80000100080001"
                           "FE000004A3C1A3C2";
    EXPECT_EQ(line(expected), hex(expected));
    // The record is checked by its prefix only, including the CRLF after the first entry.
    EXPECT_TRUE(file("ZhKj16.TXT").startsWith("[01]:\xD0\xA1\xBA\xC5>> AB\r\n[02]:"));
}

} // namespace
