// captionctl through a real serial device server (ser2net) in front of the
// simulated machines' pseudo-terminal, once raw and once with RFC 2217.
// Loopback only; skipped where ser2net is not installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include "link/line_network.h"
#include "link/porterrors.h"
#include "link/portnames.h"
#include "support/cliprocess.h"
#include "support/files.h"
#include "support/simprocess.h"
#include "text/codepage.h"

namespace {

// Waits until done() holds, looking again every few milliseconds; false once
// the ceiling has passed (a loaded machine only waits longer).
bool waitUntil(const std::function<bool()>& done, int ceilingMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.hasExpired(ceilingMs))
            return false;
        QThread::msleep(10);
    }
    return true;
}

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort(); // free again once probe goes
}

QString ser2netPath()
{
    const QString found = QStandardPaths::findExecutable("ser2net");
    return found.isEmpty() ? QStandardPaths::findExecutable("ser2net", {"/usr/sbin", "/usr/local/sbin"}) : found;
}

// ser2net serving one device on two loopback ports: rawPort (the bytes as
// they are, line at `rate`) and rfc2217Port (Telnet with the COM-PORT-OPTION).
class Ser2net {
public:
    Ser2net(const QString& dir, const QString& device, int rate)
    {
        const QString config = dir + "/ser2net.yaml";
        const QString line = QStringLiteral("  connector: serialdev,%1,%2n81,local\n").arg(device).arg(rate);
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(QStringLiteral("%YAML 1.1\n---\n"
                                  "connection: &raw\n  accepter: tcp,127.0.0.1,%1\n%3"
                                  "connection: &rfc2217\n  accepter: telnet(rfc2217),tcp,127.0.0.1,%2\n%3")
                       .arg(rawPort)
                       .arg(rfc2217Port)
                       .arg(line)
                       .toUtf8());
        file.close();
        m_device = QFileInfo(device).canonicalFilePath();
        m_proc.setProcessChannelMode(QProcess::MergedChannels);
        m_proc.start(ser2netPath(), {"-n", "-d", "-c", config});
        if (!m_proc.waitForStarted(5000))
            return;
        // Ready once both ports take connections and the probing connections
        // have let go of the device again.
        m_ready = waitUntil([this] { return accepts(rawPort) && accepts(rfc2217Port); }, 30000) && waitIdle();
    }
    // The server lets go of the device a moment after its client has left;
    // until then a new connection finds it busy. False if it never does.
    bool waitIdle() const
    {
        return waitUntil([this] { return !holdsDevice(); }, 30000);
    }
    ~Ser2net() { kill(); }
    bool ready() const { return m_ready; }
    void kill()
    {
        if (m_proc.state() != QProcess::NotRunning) {
            m_proc.kill();
            m_proc.waitForFinished(5000);
        }
    }
    QString url(const char* scheme) const
    {
        const bool raw = QByteArray(scheme) == "tcp";
        return QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(raw ? rawPort : rfc2217Port);
    }

    const quint16 rawPort = freePort();
    const quint16 rfc2217Port = freePort();

private:
    // Whether the server has the device open, told by its descriptors.
    bool holdsDevice() const
    {
        const QString fds = QStringLiteral("/proc/%1/fd").arg(m_proc.processId());
        const QStringList entries = QDir(fds).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
        return std::any_of(entries.begin(), entries.end(),
                           [&](const QString& fd) { return QFileInfo(fds + "/" + fd).symLinkTarget() == m_device; });
    }
    static bool accepts(quint16 port)
    {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        return probe.waitForConnected(500);
    }

    QProcess m_proc;
    QString m_device;
    bool m_ready = false;
};

class Ser2netTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (ser2netPath().isEmpty())
            GTEST_SKIP() << "ser2net is not installed (scripts/install-deps)";
    }
    // captionctl with --port through server; then waits for the server to
    // let go of the device, so that the next run finds it free.
    CliResult run(const Ser2net& server, const char* scheme, const QStringList& args)
    {
        const CliResult r =
            runCaptionctl(QStringList{"--dir", dir.path(), "--port", server.url(scheme)} + args, {}, 30000);
        EXPECT_TRUE(server.waitIdle()) << "the server kept the device after " << args.join(' ').toStdString();
        return r;
    }

    QTemporaryDir dir;
};

TEST_F(Ser2netTest, ScrollAndScanThroughBothAccepters)
{
    SimProcess sim({"--machines", "3,7", "--link", dir.filePath("tty")});
    ASSERT_TRUE(sim.ready());
    Ser2net server(dir.path(), dir.filePath("tty"), 115200);
    ASSERT_TRUE(server.ready());
    writeFileBytes(dir.filePath("data.txt"), "3\r\n" + cp936::encode("三号") + "\r\n7\r\nb\r\n");
    writeFileBytes(dir.filePath("savefiles/Lv1Checked.TXT"), "11");

    for (const char* scheme : {"tcp", "rfc2217"}) {
        CliResult r = run(server, scheme, {"--to", "7", "scroll", "你好"});
        EXPECT_EQ(r.exitCode, 0) << scheme << ": " << r.err.toStdString();
        r = run(server, scheme, {"scan"});
        EXPECT_EQ(r.exitCode, 0) << scheme << ": " << r.err.toStdString();
        EXPECT_TRUE(r.out.contains("已连接设备：2个")) << scheme << ": " << r.out.toStdString();
    }
    const QString log = sim.stop();
    EXPECT_EQ(log.count(QStringLiteral("ScrollText to 7: refresh large 4 bytes \"你好\" -> machine 7")), 2)
        << log.toStdString();
}

// The read-back's header and body come through the server in whatever
// pieces it makes of them; the answer is the same each time.
TEST_F(Ser2netTest, StatusReadBackThroughBothAccepters)
{
    SimProcess sim({"--machines", "1", "--link", dir.filePath("tty")});
    ASSERT_TRUE(sim.ready());
    Ser2net server(dir.path(), dir.filePath("tty"), 115200);
    ASSERT_TRUE(server.ready());
    for (const char* scheme : {"tcp", "rfc2217"}) {
        for (int i = 0; i < 5; ++i) {
            const CliResult r = run(server, scheme, {"--to", "1", "status"});
            EXPECT_EQ(r.exitCode, 0) << scheme << " run " << i << ": " << r.err.toStdString();
            EXPECT_TRUE(r.out.contains(QStringLiteral("以下是地址码为 1 的字幕信息"))) << scheme << " run " << i;
        }
    }
}

// The machine hears only at its own rate: a rate set over RFC 2217 reaches
// the pseudo-terminal through the server; raw TCP runs at the server's rate.
TEST_F(Ser2netTest, RateReachesTheMachineThroughTheServer)
{
    SimProcess sim({"--machines", "3@9600", "--link", dir.filePath("tty")});
    ASSERT_TRUE(sim.ready());
    Ser2net server(dir.path(), dir.filePath("tty"), 9600);
    ASSERT_TRUE(server.ready());
    struct Case {
        const char* scheme;
        const char* baud;
        const char* reply;
    };
    const Case cases[] = {
        {"rfc2217", "9600", "03"},
        {"rfc2217", "115200", "Err"},
        {"rfc2217", "9600", "03"},
        {"tcp", "9600", "03"},
    };
    for (const Case& c : cases) {
        const CliResult r =
            run(server, c.scheme, {"--baud", c.baud, "raw", "5A5B03120000", "--reply", "1", "--timeout", "500"});
        EXPECT_EQ(r.out.trimmed(), c.reply) << c.scheme << " at " << c.baud << ": " << r.err.toStdString();
    }
    const QString log = sim.stop();
    EXPECT_TRUE(log.contains("@115200 ReadAddress to 3 -> nobody")) << log.toStdString();
}

TEST_F(Ser2netTest, FailuresAreReportedAndNothingClaimedSent)
{
    SimProcess sim({"--machines", "3", "--link", dir.filePath("tty")});
    ASSERT_TRUE(sim.ready());

    // Nothing listening there: the port does not exist.
    const quint16 nobody = freePort();
    for (const char* scheme : {"tcp", "rfc2217"}) {
        const CliResult r =
            runCaptionctl({"--dir", dir.path(), "--port", QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(nobody),
                           "scroll", "你好"},
                          {}, 30000);
        EXPECT_EQ(r.exitCode, 1) << scheme;
        EXPECT_TRUE(r.err.contains("该串口不存在！")) << scheme << ": " << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("操作完成") || r.out.contains("操作完成")) << scheme;
    }

    // The server dies while the operation waits for the answer: the failure
    // is reported once, the reply is "Err".
    Ser2net server(dir.path(), dir.filePath("tty"), 115200);
    ASSERT_TRUE(server.ready());
    QProcess ctl;
    ctl.start(QStringLiteral(CAPTIONCTL_PATH), {"--dir", dir.path(), "--port", server.url("rfc2217"), "raw",
                                                "5A5B09120000", "--reply", "1", "--timeout", "20000"});
    ASSERT_TRUE(ctl.waitForStarted(5000));
    // Machine 9 is not on the line: once the frame is through, the wait for its answer has begun.
    ASSERT_TRUE(sim.waitForLog({"ReadAddress to 9"})) << sim.log().toStdString();
    server.kill();
    ASSERT_TRUE(ctl.waitForFinished(10000)) << "a dropped connection must end the wait";
    EXPECT_EQ(ctl.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(ctl.readAllStandardOutput()).trimmed(), "Err");
    const QString err = QString::fromUtf8(ctl.readAllStandardError());
    EXPECT_EQ(err.count(QStringLiteral("断开了连接")), 1) << err.toStdString();
    EXPECT_FALSE(err.contains("Error reading comm device")) << err.toStdString();
}

// The server has a long frame long before its serial line has sent it: the
// connection may close only once the line could have carried it all, or the
// server drops the end. The machine's line runs at its real speed (--rate).
TEST_F(Ser2netTest, LongFramesArriveWholeBeforeTheConnectionCloses)
{
    SimProcess sim({"--machines", "1", "--rate", "--link", dir.filePath("tty")});
    ASSERT_TRUE(sim.ready());
    Ser2net server(dir.path(), dir.filePath("tty"), 115200);
    ASSERT_TRUE(server.ready());
    // The largest static picture (33 KB on the line), with ink all over it.
    QImage picture(512, 518, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    for (int x = 0; x < picture.width(); x += 12)
        painter.fillRect(x, 0, 5, picture.height(), Qt::black);
    painter.end();
    ASSERT_TRUE(picture.save(dir.filePath("full.bmp")));
    const QString text = QStringLiteral("测试字幕").repeated(10) + "A"; // 41 characters, 11.9 KB

    // Each round fails on a connection closed as soon as the server has the bytes.
    const int rounds = 2;
    for (const char* scheme : {"rfc2217", "tcp"}) {
        for (int i = 0; i < rounds; ++i) {
            CliResult r = run(server, scheme, {"message", text});
            EXPECT_EQ(r.exitCode, 0) << scheme << ": " << r.err.toStdString();
            r = run(server, scheme, {"picture", dir.filePath("full.bmp")});
            EXPECT_EQ(r.exitCode, 0) << scheme << ": " << r.err.toStdString();
        }
    }
    const QStringList whole{"PictureMessage to all: large slot 1 cells 41", "StaticPicture to all: temporary 512x518"};
    // The last frame is logged once the emulated line has carried it.
    waitUntil([&] { return sim.log().count(whole.last()) >= 2 * rounds; }, 30000);
    const QString log = sim.stop();
    for (const QString& frame : whole)
        EXPECT_EQ(log.count(frame), 2 * rounds) << log.toStdString();
    EXPECT_FALSE(log.contains("note:") || log.contains("truncated") || log.contains("junk")) << log.toStdString();
}

// Debian's ser2net answers the request for transmitter reports with a notice
// of nothing and never reports its line empty: the end of a send stays the
// estimate, nothing waits for a report that cannot come, and the line says so.
TEST_F(Ser2netTest, ServerWithoutTransmitterReportsLeavesTheEndEstimated)
{
    SimProcess sim({"--machines", "1", "--link", dir.filePath("tty")});
    ASSERT_TRUE(sim.ready());
    Ser2net server(dir.path(), dir.filePath("tty"), 115200);
    ASSERT_TRUE(server.ready());
    const auto address = portnames::networkAddress(server.url("rfc2217"));
    ASSERT_TRUE(address);

    Rfc2217Line line(*address);
    // The server may still be letting go of the device after its readiness probes.
    int opened = line.open(115200);
    for (int i = 0; i < 50 && opened == porterrors::kPortBusy; ++i) {
        QThread::msleep(100);
        opened = line.open(115200);
    }
    ASSERT_EQ(opened, 0);
    ASSERT_EQ(line.write(QByteArray::fromHex("5a5b01120000")), 0);
    EXPECT_EQ(line.drain(), 0);
    EXPECT_FALSE(line.reportsTransmitter());
    line.close();
    EXPECT_TRUE(NetworkLine::completionNote(*address).contains(QStringLiteral("估计")));
    ASSERT_TRUE(server.waitIdle());

    const CliResult r = run(server, "rfc2217", {"--to", "1", "scroll", "你好"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.trimmed().isEmpty() || !r.err.contains(QStringLiteral("串口服务器"))) << r.err.toStdString();
    EXPECT_TRUE(sim.waitForLog({"ReadAddress to 1"})) << sim.log().toStdString();
}

} // namespace
