/*
 * Checks captionctl when the settings folder says the port is closed. SetUp writes that choice and
 * a 9600 speed into the folder and maps COM1 to a scripted peer. Any command that opens port 1
 * therefore reaches that peer, and peer.speedsSeen() shows whether port 1 was opened. Caption
 * sends are refused with exit 1 and nothing sent, other operations still go out through port 1,
 * and an explicit --port overrides the closed choice. A separate test shows scroll taking its text
 * from the saved file when no text is given.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "link/portnames.h"
#include "settings/settingsfolder.h"
#include "support/cliprocess.h"
#include "support/scriptedpeer.h"

namespace {

// COM.TXT on "关闭" and COM1 mapped to the peer: whatever uses port 1 reaches it.
class ClosedPortCliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.writeSaveValue("COM.TXT", "0"));
        ASSERT_TRUE(folder.writeSaveValue("BTL.TXT", "3")); // 9600: the peer sees it when port 1 is opened
        // ASSERT_TRUE stops the test at the first settings write that fails, so no test body runs
        // on a partly written folder.
        ASSERT_TRUE(portnames::setMapping(folder, 1, peer.device()));
    }
    // Unlike the captions fixture, no --port is added, so the port comes from the folder's
    // settings.
    CliResult run(const QStringList& args) { return runCaptionctl(QStringList{"--dir", dir.path()} + args); }
    QByteArray line(const char* expectedHex)
    {
        peer.waitForBytes(static_cast<int>(QByteArray::fromHex(expectedHex).size()), 3000);
        return peer.received().toHex().toUpper();
    }

    QTemporaryDir dir;
    // Members are initialised in declaration order, so dir must come before folder, which is built
    // from dir.path().
    SettingsFolder folder{dir.path()};
    ScriptedPeer peer;
};

TEST_F(ClosedPortCliTest, CaptionSendsRefuseAndTheVideoSourceDoesNothing)
{
    struct Case {
        QStringList args;
        QString errContains;
    };
    const Case cases[] = {
        {{"scroll", "AB"}, QStringLiteral("错误: 串口关闭，先选择串口")},
        {{"scroll", "AB", "--power-on"}, QStringLiteral("串口关闭，先选择串口")},
        {{"scroll", "", "--append"}, QStringLiteral("串口关闭，先选择串口")}, // the port is checked first
        {{"static", "AB", "--small"}, QStringLiteral("串口关闭，先选择串口")},
        {{"--to", "5", "video", "3"}, QStringLiteral("nothing sent")},
    };
    for (const Case& c : cases) {
        const CliResult r = run(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.errContains)) << r.err.toStdString();
    }
    // Port 1 was not even opened.
    EXPECT_FALSE(peer.speedsSeen().contains(9600));
    EXPECT_TRUE(peer.received().isEmpty());
}

TEST_F(ClosedPortCliTest, OtherOperationsGoOnWithPortOne)
{
    EXPECT_EQ(run({"--to", "2", "power-on-scroll", "AB"}).exitCode, 0);
    EXPECT_EQ(run({"--to", "2", "switch", "off"}).exitCode, 0);
    EXPECT_EQ(run({"--to", "2", "params", "--no-save"}).exitCode, 0);
    const char* expected = "5A5B0280000000080001"
                           "FE000004A3C1A3C2"
                           "5A5B02190000"
                           "5A5B022000"
                           "1A022B0203190C0B04700E001E";
    // expected is already upper-case hex, so it is compared without being normalised.
    EXPECT_EQ(line(expected), QByteArray(expected));
    EXPECT_TRUE(peer.speedsSeen().contains(9600));
}

TEST_F(ClosedPortCliTest, AnExplicitPortIsAChoice)
{
    ScriptedPeer other;
    // The explicit --port takes the place of the closed choice, so this run succeeds where the
    // same command above failed.
    const CliResult r = run({"--port", other.device(), "--to", "5", "video", "3"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    other.waitForBytes(6, 3000);
    EXPECT_EQ(other.received(), QByteArray::fromHex("5A5B05140300"));
    // The mapped peer gets nothing, so the explicit port was used instead of port 1.
    EXPECT_TRUE(peer.received().isEmpty());
}

TEST(CaptionctlSavedText, WithoutTextTheModeTakesWhatTheWindowsEditorWould)
{
    QTemporaryDir dir;
    SettingsFolder folder(dir.path());
    ScriptedPeer peer;
    // This test has its own folder and passes --port and --to itself, without the closed-port
    // settings.
    auto run = [&](const QStringList& args) {
        return runCaptionctl(QStringList{"--dir", dir.path(), "--port", peer.device(), "--to", "7"} + args);
    };
    // Nothing saved for the small scroll: nothing to send.
    CliResult r = run({"scroll", "--small"});
    // With no text and no saved Fszk_Gdx.TXT, the command exits 2 and names the missing file.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("Fszk_Gdx.TXT")) << r.err.toStdString();
    EXPECT_TRUE(peer.received().isEmpty());

    // The saved text uses CRLF line ends, as read by the small scroll.
    ASSERT_TRUE(folder.saveValueFile("Fszk_Gdx", QStringLiteral("A\r\nB")));
    r = run({"scroll", "--small"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QByteArray expected = QByteArray::fromHex("5A5B07220000"
                                                    "010006"
                                                    "A3C1A1A1A3C2");
    peer.waitForBytes(static_cast<int>(expected.size()), 3000);
    EXPECT_EQ(peer.received().toHex().toUpper(), expected.toHex().toUpper());
}

} // namespace
