// The maintenance subcommands of captionctl against captionsim.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "settings/settingsfolder.h"
#include "support/cliprocess.h"
#include "support/scriptedpeer.h"
#include "support/simprocess.h"

namespace {

// One temporary folder per test serves both as --dir and as the place of the simulator's link path
// "sim-tty". run passes both, so each command reaches the simulator with no port mapping.
class MaintenanceCli : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    std::unique_ptr<SimProcess> startSim(QStringList args)
    {
        // ready() is checked with EXPECT because ASSERT cannot be used in a function returning a
        // value; a simulator that failed to start is reported, and the commands that follow then
        // fail as well.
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
    // Yields "<missing>" when BTL.TXT cannot be read, so an absent file compares as its own
    // distinct value.
    QString btl() const { return SettingsFolder(dir.path()).readSaveValue("BTL.TXT").value_or("<missing>"); }

    QTemporaryDir dir;
};

// Every maintenance subcommand on a simulated machine of its own, found in
// the state the command needs (its rate, BTL.TXT): each case stands alone.
struct SubcommandCase {
    // Becomes the suffix of the test's name at instantiation, so it must be unique and made only
    // of letters, digits and underscores.
    const char* name;
    QStringList machines;                        // captionsim --machines
    const char* btlBefore;                       // BTL.TXT before the run, or nullptr
    QList<QStringList> before;                   // commands that set the machine up; each must succeed
    QStringList args;                            // the command under test, which must succeed
    const char* btlAfter;                        // BTL.TXT afterwards, or nullptr when not concerned
    QStringList logged;                          // lines of the simulator's log afterwards
    std::function<void(const CliResult&)> check; // what the command printed
    QStringList afterwards = {};                 // a command that must then work as the change left the machine
    QString afterwardsOut = {};
};

// A free copy of the fixture's json, for the check lambdas in kSubcommands, which have no fixture
// to call.
QJsonObject jsonOf(const CliResult& r)
{
    return QJsonDocument::fromJson(r.out.toUtf8()).object();
}

// Each entry starts its own simulator and folder in AgainstTheSimulator, so no case relies on what
// an earlier one left behind.
const SubcommandCase kSubcommands[] = {
    {"DisplayStaticOff",
     {"5"},
     nullptr,
     {},
     {"--to", "5", "display", "static-off"},
     nullptr,
     {},
     [](const CliResult& r) { EXPECT_TRUE(r.err.contains(QStringLiteral("操作完成"))) << r.err.toStdString(); }},
    {"Restart", {"5"}, nullptr, {}, {"restart"}, nullptr, {}, [](const CliResult&) {}},
    {"PowerOnItemsShowInTheStatus",
     {"5"},
     nullptr,
     {{"power-on-items", "scroll,logo", "--no-save"}},
     {"--to", "5", "status", "--json"},
     nullptr,
     {},
     [](const CliResult& r) {
         const QJsonObject o = jsonOf(r);
         EXPECT_EQ(o["displayItems"].toInt(), 1); // scroll and logo; the report keeps bits 0 and 1
         EXPECT_EQ(o["scrollCount"].toInt(), 26);
         EXPECT_EQ(o["textLength"].toInt(), 0);
         EXPECT_TRUE(o["report"].toString().contains(QStringLiteral("字幕显示项：仅显示滚动\n")));
     }},
    {"StatusAsText",
     {"5"},
     nullptr,
     {},
     {"--to", "5", "status"},
     nullptr,
     {},
     [](const CliResult& r) {
         // The text report opens with ten spaces and its heading, and its lines end in plain \n
         // with no CR.
         EXPECT_TRUE(r.out.startsWith(QString(10, u' ') + QStringLiteral("以下是地址码为 5 的字幕信息\n\n")));
         EXPECT_FALSE(r.out.contains(u'\r'));
     }},
    {"StaticCaptionAsJson",
     {"5"},
     nullptr,
     {},
     {"--to", "5", "static-caption", "--json"},
     nullptr,
     {},
     [](const CliResult& r) {
         EXPECT_EQ(jsonOf(r)["report"].toString(), QStringLiteral("(地址码 5 的设备)  无静止字幕！"));
     }},
    {"DeviceParamsTakeRateAndAddress",
     {"5"},
     nullptr,
     {},
     {"--yes", "device-params", "--json"},
     "7",
     {},
     [](const CliResult& r) {
         const QJsonObject o = jsonOf(r);
         // The case also expects BTL.TXT to be "7" afterwards, the same value
         // FactoryResetPutsTheRateBack leaves after moving the machine to 115200.
         EXPECT_EQ(o["rate"].toInt(), 115200);
         EXPECT_EQ(o["address"].toInt(), 5);
         EXPECT_EQ(o["versionText"].toString(), "015");
     }},
    {"BaudMovesTheMachine",
     {"5"},
     nullptr,
     {},
     {"--yes", "--baud", "115200", "baud", "57600"},
     "6",
     {"machine 5 now address 5 at 57600"},
     [](const CliResult&) {}},
    // BTL.TXT gives the line its speed.
    {"WriteAddressAtTheSavedRate",
     {"5@57600"},
     "6",
     {},
     {"--yes", "write-address", "12.5"},
     nullptr,
     {"machine 5 now address 12 at 57600"},
     [](const CliResult&) {}},
    {"FactoryResetPutsTheRateBack",
     {"12@57600"},
     "6",
     {},
     {"--yes", "factory-reset", "--rate", "115200", "--delete-power-on"},
     "7",
     {"machine 12 now address 12 at 115200"},
     [](const CliResult&) {},
     {"--to", "12", "static-caption"},
     QStringLiteral("(地址码 12 的设备)  无静止字幕！\n")},
};

// Combines the fixture's folder, run and startSim with one SubcommandCase as the parameter.
class MaintenanceSubcommand : public MaintenanceCli, public ::testing::WithParamInterface<SubcommandCase> {};

TEST_P(MaintenanceSubcommand, AgainstTheSimulator)
{
    const SubcommandCase& c = GetParam();
    // The machine specs are joined with commas, e.g. {"5@57600"} gives "--machines 5@57600".
    auto sim = startSim({"--machines", c.machines.join(',')});
    // BTL.TXT is written before any command runs, because it sets the line speed those commands
    // use. The save folder is created first because the temporary folder starts empty.
    if (c.btlBefore) {
        SettingsFolder folder(dir.path());
        ASSERT_TRUE(folder.ensureSaveDir());
        ASSERT_TRUE(folder.writeSaveValue("BTL.TXT", QString::fromLatin1(c.btlBefore)));
    }
    // Setup commands must succeed (ASSERT), so a broken setup is never mistaken for a failure of
    // the command under test.
    for (const QStringList& args : c.before) {
        const CliResult r = run(args);
        ASSERT_EQ(r.exitCode, 0) << args.join(' ').toStdString() << ": " << r.err.toStdString();
    }
    const CliResult r = run(c.args);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // check runs only once exit status 0 has been asserted, so it always sees a completed
    // command's output.
    c.check(r);
    if (c.btlAfter) {
        EXPECT_EQ(btl(), QString::fromLatin1(c.btlAfter));
    }
    // The follow-up command proves the machine answers in the state the change left it in; its
    // whole stdout is compared exactly.
    if (!c.afterwards.isEmpty()) {
        const CliResult then = run(c.afterwards);
        EXPECT_EQ(then.exitCode, 0) << then.err.toStdString();
        EXPECT_EQ(then.out, c.afterwardsOut);
    }
    // stop() returns the simulator's log, and the expected lines are looked for in it as
    // substrings only after stopping.
    const QString log = sim->stop();
    for (const QString& line : c.logged)
        EXPECT_TRUE(log.contains(line)) << log.toStdString();
}

// Names each instance after its case, e.g.
// Every/MaintenanceSubcommand.AgainstTheSimulator/Restart.
INSTANTIATE_TEST_SUITE_P(Every, MaintenanceSubcommand, ::testing::ValuesIn(kSubcommands),
                         [](const ::testing::TestParamInfo<SubcommandCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(MaintenanceCli, RefusalsAndUsage)
{
    // Exit codes as the cases use them: 2 for a usage error, 1 for a refusal made while running, 3
    // when a confirmation needs --yes.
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
    // No simulator runs here, so every case must be decided without an answering machine on the
    // line.
    for (const Case& c : cases) {
        const CliResult r = run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.err)) << r.err.toStdString();
    }
}

TEST_F(MaintenanceCli, PortListOnClosedRefusesLikeTheWindow)
{
    // COM.TXT set to "0" and no --port: both commands fall back to the folder's port and must
    // refuse, with the same message the window shows, that no port has been chosen.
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
    // Each --fault is passed to the simulator as written; the three commands below each expect a
    // different failure report.
    auto sim = startSim({"--machines", "5", "--fault", "reply:01200005B0A1@90.55", "--fault", "short:20@84", "--fault",
                         "no-answer@10"});
    CliResult r = run({"--to", "5", "static-caption"});
    EXPECT_EQ(r.exitCode, 1);
    // static-caption prints its failure report on stdout, while status and device-params report on
    // stderr; all three end with 1.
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
    // --yes on every run, so a confirmation never ends a command with 3 before it reaches the rate
    // check.
    auto runAt = [&](const QStringList& args) {
        return runCaptionctl(QStringList{"--dir", dir.path(), "--port", url, "--yes"} + args);
    };

    // Each of these would change the line's rate. Each must fail with 1 and the message that the
    // server decides the rate, without a Qt property error text and without claiming completion.
    for (const QStringList& args : {QStringList{"baud", "9600"}, QStringList{"factory-reset", "--rate", "9600"},
                                    QStringList{"factory-reset", "--rate", "115200", "--delete-power-on"}}) {
        const CliResult r = runAt(args);
        EXPECT_EQ(r.exitCode, 1) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("波特率由串口服务器决定"))) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("Property is read only at runtime")) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("操作完成"))) << r.err.toStdString();
    }

    // Two runs, so a repeated probe is seen to give the same rate and address. BTL.TXT is expected
    // to stay unwritten ("<missing>").
    for (int run = 0; run < 2; ++run) {
        const CliResult r = runAt({"device-params", "--json"});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(json(r)["rate"].toInt(), 115200);
        EXPECT_EQ(json(r)["address"].toInt(), 5);
    }
    EXPECT_EQ(btl(), "<missing>");

    const QString log = sim.stop();
    // None of the rate-changing, address-changing or device-control requests may appear in the
    // simulator's log.
    EXPECT_FALSE(log.contains("SetBaudRate")) << log.toStdString();
    EXPECT_FALSE(log.contains("now address")) << log.toStdString();
    EXPECT_FALSE(log.contains("DeviceControl")) << log.toStdString();
    // Each run asks twice: one byte alone could be anything on the line.
    EXPECT_EQ(log.count("ReadAddress"), 4) << log.toStdString();
}

// A line that drips random bytes is no machine: every read-back ends with
// "应答无法识别" and what came, exit status 1, and the saved rate stays.
TEST_F(MaintenanceCli, NoiseIsNoAnswer)
{
    ScriptedPeer peer;
    QList<ScriptedPeer::Send> drip; // one byte every 50 ms for 20 s
    // A fixed seed with the common C-library linear congruential constants gives the same noise on
    // every run; each byte is bits 16 to 23 of the state.
    quint32 x = 12345;
    for (int i = 0; i < 400; ++i) {
        x = x * 1103515245u + 12345u;
        drip.append({50, QByteArray(1, char((x >> 16) & 0xFF))});
    }
    SettingsFolder folder(dir.path());
    folder.ensureSaveDir();
    for (const QStringList& args : {QStringList{"--yes", "device-params"}, QStringList{"diag", "0"},
                                    QStringList{"--to", "1", "caption-data"}, QStringList{"--to", "1", "status"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        // BTL.TXT is reset to "7" before every command, so the check after the command shows that
        // this command left it unchanged.
        ASSERT_TRUE(folder.writeSaveValue("BTL.TXT", "7"));
        // Re-armed for each command, so every command meets the same stream of noise.
        peer.answer(QByteArray::fromHex("5A5B"), drip);
        const CliResult r = runCaptionctl(QStringList{"--dir", dir.path(), "--port", peer.device()} + args);
        EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("应答无法识别"))) << r.err.toStdString();
        // The noise must never be reported as a successful read.
        EXPECT_FALSE(r.out.contains(QStringLiteral("成功读出"))) << r.out.toStdString();
        EXPECT_EQ(btl(), "7");
    }
}

} // namespace
