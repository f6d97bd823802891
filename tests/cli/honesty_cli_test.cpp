#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "link/portnames.h"
#include "settings/settingsfolder.h"
#include "support/cliprocess.h"
#include "support/files.h"
#include "support/scriptedpeer.h"
#include "text/codepage.h"

namespace {

// A folder at 9600 BPS whose COM.TXT names port 3, mapped to the peer: a
// command that falls back to the folder's port reaches the peer, and an
// opened port shows up as 9600 in the peer's speeds.
class HonestyCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.writeSaveValue("COM.TXT", "3"));
        ASSERT_TRUE(folder.writeSaveValue("BTL.TXT", "3"));
        ASSERT_TRUE(portnames::setMapping(folder, 3, peer.device()));
    }
    CliResult run(const QStringList& args) { return runCaptionctl(QStringList{"--dir", dir.path()} + args); }
    QString save(const QString& name) const { return dir.path() + "/savefiles/" + name; }

    QTemporaryDir dir;
    SettingsFolder folder{dir.path()};
    ScriptedPeer peer;
};

// Every way captionctl can be asked wrongly or fail half-way, and the status
// it ends with. A usage error (2) comes before anything is said or opened; a
// lost save (1) comes after the frames went out.
TEST_F(HonestyCli, ExitCodesTellWhatHappened)
{
    struct Case {
        const char* name;
        QStringList args;
        int exitCode;
        QString errContains;
        QByteArray lineStartsWith; // empty: the port is never opened
        std::function<bool(const QString& saveDir)> prepare = {};
        bool needsNonRoot = false;
    };
    auto directory = [](const char* file) {
        return [file](const QString& saveDir) { return QDir(saveDir).mkpath(file); };
    };
    auto readOnly = [](const char* file) {
        return [file](const QString& saveDir) {
            const QString path = saveDir + "/" + file;
            return writeFileBytes(path, "x") && QFile::setPermissions(path, QFileDevice::ReadOwner);
        };
    };
    const QString badTo = QStringLiteral("--to 的值");
    const Case cases[] = {
        // A bad --to on every command that takes one, each bad form at least once.
        {"scroll", {"--to", "99999999999", "scroll", "AB"}, 2, badTo, {}},
        {"static", {"--to", "-1", "static", "AB"}, 2, badTo, {}},
        {"params", {"--to", "1e3", "params", "--no-save"}, 2, badTo, {}},
        {"switch", {"--to", "256", "switch", "on"}, 2, badTo, {}},
        {"video", {"--to", "abc", "video", "3"}, 2, badTo, {}},
        {"power-on-scroll", {"--to", "", "power-on-scroll", "AB"}, 2, badTo, {}},
        {"display", {"--to", "99999999999", "display", "logo-on"}, 2, badTo, {}},
        {"restart", {"--to", "-1", "restart"}, 2, badTo, {}},
        {"power-on-items", {"--to", "1e3", "power-on-items", "all"}, 2, badTo, {}},
        {"picture-display", {"--to", "256", "picture-display"}, 2, badTo, {}},
        {"status", {"--to", "abc", "status"}, 2, badTo, {}},
        {"static-caption", {"--to", "", "static-caption"}, 2, badTo, {}},
        {"caption-data", {"--to", "1e3", "caption-data"}, 2, badTo, {}},
        {"toAfterTheCommand", {"scroll", "AB", "--to", "-1"}, 2, badTo, {}},
        // An empty option value is a mistake, never the folder's choice.
        {"emptyPort", {"--port", "", "--to", "5", "switch", "on"}, 2, QStringLiteral("--port 的值不能为空"), {}},
        {"emptyBaud", {"--baud", "", "--to", "5", "switch", "on"}, 2, QStringLiteral("--baud 的值不能为空"), {}},
        // "--" ends the options: the caption may begin with "--".
        {"textAfterDashes",
         {"--to", "5", "scroll", "--", "--"},
         0,
         QStringLiteral("操作完成"),
         QByteArray::fromHex("5A5B05220000"
                             "000004"
                             "A3ADA3AD")},
        {"commandAfterDashes",
         {"--to", "5", "--", "scroll", "--x"},
         0,
         QStringLiteral("操作完成"),
         QByteArray::fromHex("5A5B05220000"
                             "000006"
                             "A3ADA3ADA3F8")},
        // Sent, but the settings file it was to be kept in could not be written.
        {"gdcsDirectory",
         {"--to", "5", "params"},
         1,
         QStringLiteral("GDCS.txt"),
         QByteArray::fromHex("5A5B052000"),
         directory("GDCS.txt")},
        {"gdcsReadOnly",
         {"--to", "5", "params"},
         1,
         QStringLiteral("GDCS.txt"),
         QByteArray::fromHex("5A5B052000"),
         readOnly("GDCS.txt"),
         true},
        {"zhkjDirectory",
         {"--to", "5", "power-on-scroll", "AB"},
         1,
         QStringLiteral("ZhKj16.TXT"),
         QByteArray::fromHex("5A5B0580"),
         directory("ZhKj16.TXT")},
        {"btlDirectory",
         {"--yes", "baud", "4800"},
         1,
         QStringLiteral("BTL.TXT"),
         QByteArray::fromHex("5A5BFF1777"),
         [](const QString& saveDir) { return QFile::remove(saveDir + "/BTL.TXT") && QDir(saveDir).mkpath("BTL.TXT"); }},
        // Nothing asked to be kept: nothing lost.
        {"noSave",
         {"--to", "5", "params", "--no-save"},
         0,
         QStringLiteral("设置完成！"),
         QByteArray::fromHex("5A5B052000"),
         directory("GDCS.txt")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsNonRoot && geteuid() == 0)
            continue; // root writes a read-only file all the same
        QTemporaryDir caseDir;
        SettingsFolder caseFolder(caseDir.path());
        ASSERT_TRUE(caseFolder.writeSaveValue("COM.TXT", "3"));
        ASSERT_TRUE(caseFolder.writeSaveValue("BTL.TXT", "3"));
        ASSERT_TRUE(portnames::setMapping(caseFolder, 3, peer.device()));
        if (c.prepare) {
            ASSERT_TRUE(c.prepare(caseFolder.saveDir()));
        }
        peer.clearReceived();
        const int speedsBefore = int(peer.speedsSeen().size());

        const CliResult r = runCaptionctl(QStringList{"--dir", caseDir.path()} + c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.errContains)) << r.err.toStdString();
        if (c.exitCode == 2) {
            EXPECT_FALSE(r.err.contains(QStringLiteral("正在发送"))) << r.err.toStdString();
            EXPECT_EQ(peer.speedsSeen().size(), speedsBefore) << "the port was opened";
        }
        if (c.lineStartsWith.isEmpty()) {
            EXPECT_TRUE(peer.received().isEmpty()) << peer.received().toHex(' ').toStdString();
        } else {
            peer.waitForBytes(int(c.lineStartsWith.size()), 3000);
            EXPECT_EQ(peer.received().left(c.lineStartsWith.size()).toHex(' '), c.lineStartsWith.toHex(' '));
        }
        if (c.exitCode == 1) {
            EXPECT_TRUE(r.err.contains(QStringLiteral("未能保存设置文件：") + c.errContains)) << r.err.toStdString();
        }
    }
}

// A path that is no serial device, given as --port or mapped to the folder's
// COM port, is named as such instead of as a bare failure number.
TEST_F(HonestyCli, NoSerialDeviceIsNamedAsSuch)
{
    const QString directory = dir.path() + "/not-a-port";
    ASSERT_TRUE(QDir().mkpath(directory));
    const QString loop = dir.path() + "/loop";
    ASSERT_EQ(::symlink(QFile::encodeName(loop + "-back").constData(), QFile::encodeName(loop).constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(loop).constData(), QFile::encodeName(loop + "-back").constData()), 0);
    struct Case {
        const char* name;
        QStringList args;
        QString device;
        QString cause;
    };
    const Case cases[] = {
        {"directory", {"--port", directory}, directory, QStringLiteral(" 不是串口设备，是一个文件夹")},
        {"loop", {"--port", loop}, loop, QStringLiteral(" 不是串口设备：符号链接循环")},
        {"mappedDirectory", {}, directory, QStringLiteral(" 不是串口设备，是一个文件夹")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.args.isEmpty()) {
            ASSERT_TRUE(portnames::setMapping(folder, 3, c.device));
        }
        const CliResult r = run(c.args + QStringList{"--to", "5", "switch", "on"});
        EXPECT_EQ(r.exitCode, 1);
        const QString named = c.args.isEmpty() ? QStringLiteral("COM3（") + c.device + QStringLiteral("）") : c.device;
        EXPECT_TRUE(r.err.contains(named + c.cause)) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("操作完成"))) << r.err.toStdString();
    }
    EXPECT_TRUE(peer.received().isEmpty());
}

// A device the user may not open is no port held by another program; the
// message says what to do.
TEST_F(HonestyCli, NoPermissionSaysSoAndHowToFixIt)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root opens every device";
    ASSERT_TRUE(QFile::setPermissions(peer.device(), QFileDevice::Permissions()));
    const CliResult r = run({"--port", peer.device(), "--to", "5", "switch", "on"});
    QFile::setPermissions(peer.device(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("没有权限打开串口") + peer.device())) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("dialout"))) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("已被其它程序占用"))) << r.err.toStdString();
    EXPECT_TRUE(peer.received().isEmpty());
}

// data.txt edited by hand has lost the code line of its first entry: the
// description, carrying terminal control sequences, is read as a code and
// named in the refusal, its control characters shown, its Chinese as it is.
TEST_F(HonestyCli, ControlCharactersFromTheFolderAreShownNotObeyed)
{
    ASSERT_TRUE(writeFileBytes(dir.path() + "/data.txt",
                               cp936::encode(QStringLiteral("演播室\x1b]0;pwned\x07\t一\x1b[2J")) + "\r\n5\r\n"));
    ASSERT_TRUE(folder.writeSaveValue("Lv1Checked.TXT", "1"));
    const CliResult r = run({"--to", "book", "switch", "on"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("演播室\\x1b]0;pwned\\x07\t一\\x1b[2J"))) << r.err.toStdString();
    for (const QString& text : {r.err, r.out}) {
        EXPECT_FALSE(text.contains(QChar(0x1b)));
        EXPECT_FALSE(text.contains(QChar(0x07)));
    }
    EXPECT_TRUE(peer.received().isEmpty());
}

} // namespace
