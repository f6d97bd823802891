// The maintenance subcommands of captionctl against captionsim.
#include <gtest/gtest.h>

#include <memory>

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "settings/settingsfolder.h"
#include "support/cliprocess.h"
#include "support/simprocess.h"

namespace {

class MaintenanceCli : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    std::unique_ptr<SimProcess> startSim(QStringList args)
    {
        auto sim = std::make_unique<SimProcess>(args + QStringList{"--link", tty()});
        EXPECT_TRUE(sim->ready());
        return sim;
    }
    QString tty() const { return dir.filePath("sim-tty"); }
    CliResult run(const QStringList& args)
    {
        return runCaptionctl(QStringList{"--dir", dir.path(), "--port", tty()} + args);
    }
    static QJsonObject json(const CliResult& r) { return QJsonDocument::fromJson(r.out.toUtf8()).object(); }
    QString btl() const { return SettingsFolder(dir.path()).readSaveValue("BTL.TXT").value_or("<missing>"); }

    QTemporaryDir dir;
};

TEST_F(MaintenanceCli, EverySubcommandAgainstTheSimulator)
{
    auto sim = startSim({"--machines", "5"});

    CliResult r = run({"--to", "5", "display", "static-off"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("操作完成")));
    EXPECT_EQ(run({"restart"}).exitCode, 0);
    EXPECT_EQ(run({"power-on-items", "scroll,logo", "--no-save"}).exitCode, 0);

    r = run({"--to", "5", "status", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QJsonObject o = json(r);
    EXPECT_EQ(o["displayItems"].toInt(), 1); // scroll and logo; the report keeps bits 0 and 1
    EXPECT_EQ(o["scrollCount"].toInt(), 26);
    EXPECT_EQ(o["textLength"].toInt(), 0);
    EXPECT_TRUE(o["report"].toString().contains(QStringLiteral("字幕显示项：仅显示滚动\n")));
    r = run({"--to", "5", "status"});
    EXPECT_TRUE(r.out.startsWith(QString(10, u' ') + QStringLiteral("以下是地址码为 5 的字幕信息\n\n")));
    EXPECT_FALSE(r.out.contains(u'\r'));

    r = run({"--to", "5", "static-caption", "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(json(r)["report"].toString(), QStringLiteral("(地址码 5 的设备)  无静止字幕！"));

    r = run({"--yes", "device-params", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    o = json(r);
    EXPECT_EQ(o["rate"].toInt(), 115200);
    EXPECT_EQ(o["address"].toInt(), 5);
    EXPECT_EQ(o["versionText"].toString(), "015");
    EXPECT_EQ(btl(), "7");

    r = run({"--yes", "--baud", "115200", "baud", "57600"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(btl(), "6");
    // BTL.TXT now gives the line its speed.
    r = run({"--yes", "write-address", "12.5"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    r = run({"--yes", "factory-reset", "--rate", "115200", "--delete-power-on"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(btl(), "7");
    r = run({"--to", "12", "static-caption"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("(地址码 12 的设备)  无静止字幕！\n"));

    const QString log = sim->stop();
    EXPECT_TRUE(log.contains("machine 5 now address 5 at 57600")) << log.toStdString();
    EXPECT_TRUE(log.contains("machine 5 now address 12 at 57600")) << log.toStdString();
    EXPECT_TRUE(log.contains("machine 12 now address 12 at 115200")) << log.toStdString();
}

TEST_F(MaintenanceCli, RefusalsAndUsage)
{
    struct Case {
        QStringList args;
        int exitCode;
        QString err;
    } cases[] = {
        {{"factory-reset"}, 2, QStringLiteral("还没有选择项，至少得选择一项！")},
        {{"--to", "book", "status"}, 2, "--to book"},
        {{"--to", "book", "static-caption"}, 2, "--to book"},
        {{"status"}, 1, QStringLiteral("这个操作不能为广播地址")},
        {{"display", "sideways"}, 2, "用法"},
        {{"baud", "1000"}, 2, "用法"},
        {{"factory-reset", "--rate", "300"}, 2, "--rate"},
        {{"power-on-items", "scroll,sky"}, 2, "用法"},
        {{"write-address", "255"}, 1, QStringLiteral("地址码不能大于254")},
        {{"write-address", "12"}, 3, "--yes"},
        {{"device-params"}, 3, "--yes"},
        {{"baud", "9600"}, 3, "--yes"},
    };
    for (const Case& c : cases) {
        const CliResult r = run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.err)) << r.err.toStdString();
    }
}

TEST_F(MaintenanceCli, PortListOnClosedRefusesLikeTheWindow)
{
    SettingsFolder folder(dir.path());
    ASSERT_TRUE(folder.ensureSaveDir());
    ASSERT_TRUE(folder.writeSaveValue("COM.TXT", "0"));
    for (const QStringList& args : {QStringList{"power-on-items", "all"}, QStringList{"--yes", "device-params"}}) {
        const CliResult r = runCaptionctl(QStringList{"--dir", dir.path()} + args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(QStringLiteral("还没选择串口！"))) << r.err.toStdString();
    }
}

TEST_F(MaintenanceCli, FaultsOfTheSimulatorReachTheReport)
{
    auto sim = startSim({"--machines", "5", "--fault", "reply:01200005B0A1@90.55", "--fault", "short:20@84", "--fault",
                         "no-answer@10"});
    CliResult r = run({"--to", "5", "static-caption"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, QStringLiteral("(地址码 5 的设备)  通信错误！\n"));
    r = run({"--to", "5", "status"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("通信通信异常，请重试！2"))) << r.err.toStdString();
    r = run({"--yes", "device-params"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("读取设备版本信息错误，设备可能为早期版本！"))) << r.err.toStdString();
}

// A raw TCP server carries every byte at its own rate: nothing may move the
// machines to another one, and the probe asks at the line's rate only.
TEST_F(MaintenanceCli, RawTcpLineNeverMovesTheMachines)
{
    SimProcess sim({"--machines", "5", "--listen", "127.0.0.1:0"});
    ASSERT_TRUE(sim.ready());
    const QString url = QRegularExpression("tcp://127\\.0\\.0\\.1:\\d+").match(sim.log()).captured();
    ASSERT_FALSE(url.isEmpty()) << sim.log().toStdString();
    auto runAt = [&](const QStringList& args) {
        return runCaptionctl(QStringList{"--dir", dir.path(), "--port", url, "--yes"} + args);
    };

    for (const QStringList& args : {QStringList{"baud", "9600"}, QStringList{"factory-reset", "--rate", "9600"},
                                    QStringList{"factory-reset", "--rate", "115200", "--delete-power-on"}}) {
        const CliResult r = runAt(args);
        EXPECT_EQ(r.exitCode, 1) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("波特率由串口服务器决定"))) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("Property is read only at runtime")) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("操作完成"))) << r.err.toStdString();
    }

    for (int run = 0; run < 2; ++run) {
        const CliResult r = runAt({"device-params", "--json"});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(json(r)["rate"].toInt(), 115200);
        EXPECT_EQ(json(r)["address"].toInt(), 5);
    }
    EXPECT_EQ(btl(), "<missing>");

    const QString log = sim.stop();
    EXPECT_FALSE(log.contains("SetBaudRate")) << log.toStdString();
    EXPECT_FALSE(log.contains("now address")) << log.toStdString();
    EXPECT_FALSE(log.contains("DeviceControl")) << log.toStdString();
    EXPECT_EQ(log.count("ReadAddress"), 2) << log.toStdString();
}

} // namespace
