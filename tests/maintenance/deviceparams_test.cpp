/*
 * Drives the device-parameter probe and the baud-rate change against a scripted peer on the
 * LineTest fixture, checking the frames on the line, the speed each frame went at, what is saved
 * to BTL.TXT, the link's final settings and what the operator was told. ProbeTest::machineAt
 * installs a peer rule that answers only at one line speed. ProbeTest::probe runs
 * ReadDeviceParameters with callbacks that store the rate index and address into the fixture's
 * fields. Each check reads state left by the probe, so machineAt must be set up before probe is
 * called.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "support/linefixture.h"
#include "framespeeds.h"
#include "maintenance/deviceparams.h"
#include "maintenance/devicewrites.h"

namespace {

const QByteArray kProbe = QByteArray::fromHex("5A5BFF120000");
const QByteArray kVersionRead = QByteArray::fromHex("5A5BFF100102");
const QString kNoAnswer = QStringLiteral("通信错误，请检查通信端口及连接线等是否正确");

class ProbeTest : public LineTest {
protected:
    void SetUp() override
    {
        LineTest::SetUp();
        // Replies, and the peer's reading of each frame at its speed, must
        // beat the silence even on a busy machine.
        timing::setScale(0.3);
    }
    // A machine at speed that answers ReadAddress with address and, when
    // version >= 0, ReadVersion with it. extra: a second machine's answer.
    void machineAt(int speed, int addressByte, int version, bool secondMachine = false)
    {
        // The rule reads the peer's current speed through this pointer each time a frame arrives,
        // not a speed copied when the rule was made.
        ScriptedPeer* p = &peer;
        frameSpeeds.clear();
        frameSpeeds.watch(peer, 6, [=](const QByteArray& received) -> QList<ScriptedPeer::Send> {
            // Below the machine's speed the peer stays silent, so each lower rate's probe ends in
            // Err; a speed of 0 matches no rate, which gives "no machine".
            if (p->lineSpeed() != speed)
                return {};
            if (received.endsWith(kProbe)) {
                QByteArray reply(1, char(addressByte));
                // Two bytes where one is expected make the reply Err, so two machines answering
                // read the same as no answer.
                if (secondMachine)
                    reply += char(addressByte + 1);
                return {{1, reply}};
            }
            if (received.endsWith(kVersionRead) && version >= 0)
                return {{1, QByteArray(1, char(version))}};
            return {};
        });
    }
    std::optional<ParametersFound> probe(bool closed = false)
    {
        ParametersProbe in;
        in.portListClosed = closed;
        in.appTitle = QStringLiteral("标题");
        in.rateTaken = [this](int i) { rateTaken = i; };
        in.addressRead = [this](int a) { addressRead = a; };
        return ReadDeviceParameters(link, op, folder, in);
    }
    QByteArray probes(int count) const
    {
        QByteArray all;
        for (int i = 0; i < count; ++i)
            all += kProbe;
        return all;
    }
    QString btl() const { return folder.readSaveValue("BTL.TXT").value_or("<missing>"); }

    FrameSpeeds frameSpeeds;
    std::atomic<int> rateTaken{-1};
    std::atomic<int> addressRead{-1};
};

TEST_F(ProbeTest, FindsTheMachineAt9600)
{
    machineAt(9600, 12, 15);
    op.answerNext(true);
    const auto found = probe();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->rateIndex, 3);
    EXPECT_EQ(found->address, 12);
    EXPECT_EQ(found->version, 15);
    // The answering rate and the version are asked twice: one byte could be anything.
    EXPECT_EQ(peer.received(), probes(5) + hex("5A5BFF177703") + kVersionRead + kVersionRead);
    EXPECT_EQ(frameSpeeds.speeds(), (QList<int>{1200, 2400, 4800, 9600, 9600, 9600, 9600, 9600}));
    EXPECT_EQ(btl(), "3");
    // On success the link keeps the found rate, while every failure case below leaves the earlier
    // settings in place.
    EXPECT_EQ(link.lineSettings(), "9600,N,8,1");
    EXPECT_EQ(rateTaken, 3);
    EXPECT_EQ(addressRead, 12);
    EXPECT_EQ(op.notices(), (QStringList{"正在读取...", "操作完成"}));
    ASSERT_EQ(op.messages().size(), 2);
    EXPECT_EQ(op.messages()[0].text,
              QStringLiteral("这个操作将读出设备的波特率、地址码及版本号，不能有多台设备连接\r\n\r\n") +
                  QString(25, u' ') + QStringLiteral("确认只有单台设备连接吗？"));
    EXPECT_EQ(op.messages()[1].text,
              QStringLiteral("       成功读出!\r\n\r\n版本号：V015\r\n波特率：9600 BPS\r\n地址码：12 (十进制)"));
    EXPECT_EQ(op.messages()[1].title, "");
    EXPECT_EQ(op.progressSteps().size(), 4);
    EXPECT_FALSE(link.isOpen());
}

TEST_F(ProbeTest, FailuresAndRefusals)
{
    struct Case {
        const char* name;
        int speed, version;
        bool twoMachines, closed, yes;
        QByteArray line;
        QString lastMessage;
    } cases[] = {
        {"no machine", 0, 15, false, false, true, probes(8), kNoAnswer},
        {"two machines answer at once", 19200, 15, true, false, true, probes(8), kNoAnswer},
        {"port list on 关闭", 9600, 15, false, true, false, {}, QStringLiteral("还没选择串口！")},
        {"No to the question", 9600, 15, false, false, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Operator, received bytes and speed watch are reset for each case so that one case's
        // traffic does not count in the next.
        op.clear();
        peer.clearReceived();
        machineAt(c.speed, 12, c.version, c.twoMachines);
        link.setLineSettings("57600,N,8,1");
        if (c.yes)
            op.answerNext(true);
        EXPECT_FALSE(probe(c.closed));
        // The closed port list and the "No" answer stop the probe before any frame is sent; the
        // other two cases try all eight rates.
        EXPECT_EQ(peer.received(), c.line);
        if (!c.lastMessage.isEmpty()) {
            EXPECT_EQ(op.messages().last().text, c.lastMessage);
        }
        EXPECT_EQ(link.lineSettings(), "57600,N,8,1");
        EXPECT_EQ(btl(), "<missing>");
        EXPECT_FALSE(link.isOpen());
    }
}

TEST_F(ProbeTest, AnEarlyVersionKeepsRateAndAddress)
{
    machineAt(115200, 3, -1);
    op.answerNext(true);
    const auto found = probe();
    ASSERT_TRUE(found);
    // With version -1 the machine ignores ReadVersion, so version stays empty while index 7
    // (115200) and the address are still kept.
    EXPECT_FALSE(found->version);
    EXPECT_EQ(btl(), "7");
    EXPECT_EQ(addressRead, 3);
    EXPECT_EQ(op.messages().last().text, QStringLiteral("读取设备版本信息错误，设备可能为早期版本！"));
    EXPECT_EQ(op.messages().last().title, QStringLiteral("标题"));
}

TEST_F(ProbeTest, ABusyPortIsReportedOnceAndStopsTheProbe)
{
    // A second link holds the same device open, so the probe's own open fails; message 0 is the
    // confirmation question and message 1 the busy report.
    SerialLink holder;
    holder.setDevice(peer.device());
    RecordingOperator holderOp;
    ASSERT_TRUE(holder.openPort(holderOp));
    link.setLineSettings("4800,N,8,1");
    op.answerNext(true);
    EXPECT_FALSE(probe());
    holder.closePort();
    ASSERT_EQ(op.messages().size(), 2);
    EXPECT_TRUE(op.messages()[1].text.contains(QStringLiteral("已被其它程序占用")));
    EXPECT_EQ(link.lineSettings(), "4800,N,8,1");
    EXPECT_EQ(btl(), "<missing>");
}

TEST_F(ProbeTest, ChangeBaudRateSendsAtTheOldRateThenMoves)
{
    frameSpeeds.watch(peer, 6);
    link.setLineSettings("9600,N,8,1");
    EXPECT_TRUE(ChangeBaudRate(link, op, folder, 4));
    // The rate frame carries the new index 4 and goes out at the old 9600; only after it does the
    // link move to 19200.
    EXPECT_EQ(onLine(), hex("5A5BFF177704"));
    EXPECT_EQ(frameSpeeds.speeds(), QList<int>{9600});
    EXPECT_EQ(link.lineSettings(), "19200,N,8,1");
    EXPECT_EQ(btl(), "4");
    EXPECT_EQ(op.notices(), QStringList{"操作完成"});
}

TEST_F(ProbeTest, ChangeBaudRateStopsOnAPortThatWillNotOpen)
{
    // The device path does not exist: one failure message, no notices, nothing saved, settings
    // unchanged.
    link.setDevice(dir.path() + "/no-such-port");
    link.setLineSettings("9600,N,8,1");
    EXPECT_FALSE(ChangeBaudRate(link, op, folder, 4));
    EXPECT_EQ(op.messages().size(), 1);
    EXPECT_TRUE(op.notices().isEmpty());
    EXPECT_EQ(link.lineSettings(), "9600,N,8,1");
    EXPECT_EQ(btl(), "<missing>");
}

TEST(VersionText, OneZeroInFrontUpTo99)
{
    // Below 100 one zero is prefixed (5 gives "05", 15 gives "015"); 120 is shown as it is.
    EXPECT_EQ(VersionText(15), "015");
    EXPECT_EQ(VersionText(5), "05");
    EXPECT_EQ(VersionText(99), "099");
    EXPECT_EQ(VersionText(120), "120");
}

} // namespace
