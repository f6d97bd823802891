#include <gtest/gtest.h>

#include <QMap>

#include "addressbook/devicescan.h"
#include "link/seriallink.h"
#include "link/timing.h"
#include "support/fakeclock.h"
#include "support/memoryline.h"
#include "support/recordingoperator.h"
#include "support/scriptedpeer.h"

namespace {

// A bus where each probe is answered by the byte the table gives for its address.
void answerProbes(ScriptedPeer& peer, const QMap<int, QByteArray>& answers)
{
    auto handled = std::make_shared<qsizetype>(0);
    peer.setRule([answers, handled](const QByteArray& received) {
        QList<ScriptedPeer::Send> sends;
        while (received.size() - *handled >= 6) {
            const QByteArray frame = received.mid(*handled, 6);
            *handled += 6;
            const int address = static_cast<quint8>(frame[2]);
            if (answers.contains(address))
                sends.append({5, answers.value(address)});
        }
        return sends;
    });
}

struct ScanCase {
    const char* name;
    QByteArray queue;
    QMap<int, QByteArray> answers;
    QList<int> connected;
    QList<int> silent;
};

class ScanDevicesTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanDevicesTest, CountsMachinesThatAnswerTheirAddress)
{
    const ScanCase& c = GetParam();
    ScriptedPeer peer;
    answerProbes(peer, c.answers);
    SerialLink link;
    link.setDevice(peer.device());
    RecordingOperator op;

    const auto result = ScanDevices(link, op, c.queue);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->connected, c.connected);
    EXPECT_EQ(result->silent, c.silent);
    EXPECT_FALSE(link.isOpen());

    QByteArray probes;
    QList<QPair<int, int>> progress;
    for (int i = 0; i < c.queue.size(); ++i) {
        probes += QByteArray::fromHex("5A5B") + c.queue[i] + QByteArray::fromHex("120000");
        progress.append({i + 1, static_cast<int>(c.queue.size())});
    }
    EXPECT_EQ(peer.received().toHex(' '), probes.toHex(' '));
    EXPECT_EQ(op.progressSteps(), progress);
    EXPECT_TRUE(op.messages().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScanDevicesTest,
    ::testing::Values(
        ScanCase{"onlyTwoAnswers", QByteArray::fromHex("010203"), {{2, "\x02"}}, {2}, {1, 3}},
        ScanCase{"wrongAddress", QByteArray::fromHex("06"), {{6, "\x05"}}, {}, {6}},
        ScanCase{"twoBytesAnswer", QByteArray::fromHex("07"), {{7, "\x07\x07"}}, {}, {7}},
        ScanCase{"allAnswer", QByteArray::fromHex("00FE"), {{0, QByteArray(1, '\0')}, {254, "\xFE"}}, {0, 254}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A scan's pauses run on one chain of deadlines: on a clock whose every
// wake-up comes late, the scan of 20 addresses takes its prescribed time
// plus one late wake-up for each machine that keeps silent (its silence
// counts from when the read began), not the lateness of every sleep of every
// probe and a millisecond of each silence on top.
TEST(ScanDevices, PausesAndSilencesDoNotAddUpTheirOvershoot)
{
    using namespace std::chrono;
    const microseconds lateBy(500);
    FakeClock clock(lateBy);
    MemoryPeer peer;
    QByteArray queue;
    QList<int> answering;
    for (int a = 1; a <= 20; ++a) {
        queue.append(static_cast<char>(a));
        if (a % 4 == 0) {
            answering << a;
            peer.answer(ScanProbeFrame(static_cast<quint8>(a)), {{0, QByteArray(1, static_cast<char>(a))}});
        }
    }
    SerialLink link;
    link.setLineMaker(peer.maker());
    RecordingOperator op;

    const auto result = ScanDevices(link, op, queue);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->connected, answering);
    ASSERT_EQ(result->silent.size(), 15);
    EXPECT_TRUE(op.messages().isEmpty());

    // Open; per probe the frame's two pauses, a silence where nobody answers,
    // the pause after it; close.
    const milliseconds prescribed =
        milliseconds(timing::kOpenSettleMs) + 20 * milliseconds(2 * timing::kFramePauseMs + devicescan::kProbePauseMs) +
        15 * milliseconds(devicescan::kReplyTimeoutMs) + milliseconds(timing::kCloseLeadMs + timing::kCloseSettleMs);
    EXPECT_GE(clock.elapsed(), prescribed);
    EXPECT_LE(clock.elapsed(), prescribed + (15 + 1) * lateBy)
        << duration_cast<microseconds>(clock.elapsed() - prescribed).count() << " us over";
}

TEST(ScanDevices, PortThatDoesNotOpenGivesNoResult)
{
    SerialLink link;
    link.setDevice("/nonexistent/port");
    RecordingOperator op;
    EXPECT_FALSE(ScanDevices(link, op, QByteArray::fromHex("01")));
    EXPECT_EQ(op.messages().size(), 1); // the port failure
}

TEST(ScanReportText, ListsBothGroupsAndTheCheckList)
{
    const QString text = ScanReportText({{2}, {1, 3}});
    const QStringList lines = text.split("\r\n");
    ASSERT_EQ(lines.size(), 18); // 17 lines, each ended by CR LF
    EXPECT_EQ(lines[0], "您共选择了3个设备");
    EXPECT_EQ(lines[1], "已连接设备：1个");
    EXPECT_EQ(lines[2], "未连接设备：2个");
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], "已连接设备地址码包括：[2]、");
    EXPECT_EQ(lines[6], "未连接设备地址码包括：[1]、[3]、");
    EXPECT_EQ(lines[8], "如果错误请检查：");
    EXPECT_EQ(lines[16], "⑧ 其它没料到的问题 …，自己无法解决可联系供应商");
    EXPECT_EQ(lines[17], "");

    // Every machine answered: the check list stays, the silent list is empty.
    const QStringList all = ScanReportText({{4}, {}}).split("\r\n");
    EXPECT_EQ(all[6], "未连接设备地址码包括：");
    EXPECT_EQ(all[9], "① RS485(RS232)通信连线是否连接好？");
}

} // namespace
