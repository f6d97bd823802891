/*
 * Sends a caption switch over a serial link to a scripted peer and checks the bytes the peer
 * receives, with one case for each addressing mode. A queue with no addresses must be refused with
 * a message before any port is touched.
 */
#include <gtest/gtest.h>

#include "protocol/captionswitch.h"
#include "link/seriallink.h"
#include "support/recordingoperator.h"
#include "support/scriptedpeer.h"

namespace {

struct SwitchCase {
    const char* name;
    AddressingInput input;
    CaptionSwitch state;
    QList<QByteArray> writes; // what the peer receives, write by write
};

class CaptionSwitchTest : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(CaptionSwitchTest, WritesHeaderThenQueue)
{
    const SwitchCase& c = GetParam();
    ScriptedPeer peer;
    SerialLink link;
    link.setDevice(peer.device());
    RecordingOperator op;
    ASSERT_TRUE(SendCaptionSwitch(link, op, c.input, c.state));
    // SendCaptionSwitch must leave the port closed once it is done.
    EXPECT_FALSE(link.isOpen());
    // The expected writes are joined because the peer sees only one stream, so the queue case's
    // two writes must arrive in order.
    QByteArray all;
    for (const QByteArray& w : c.writes)
        all += w;
    ASSERT_TRUE(peer.waitForBytes(all.size(), 2000));
    // The bytes are compared as spaced hex, so a failure shows which byte differs.
    EXPECT_EQ(peer.received().toHex(' '), all.toHex(' '));
    EXPECT_TRUE(op.messages().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, CaptionSwitchTest,
                         ::testing::Values(SwitchCase{"closeSpecified5",
                                                      {AddressingMode::Specified, "5", {}},
                                                      CaptionSwitch::Close,
                                                      {QByteArray::fromHex("5A5B05190000")}},
                                           SwitchCase{"restoreBroadcast",
                                                      {AddressingMode::Broadcast, "5", {}},
                                                      CaptionSwitch::Restore,
                                                      {QByteArray::fromHex("5A5BFF190100")}},
                                           SwitchCase{
                                               "restoreQueue",
                                               {AddressingMode::Queue, "", {"1", "2", "3"}},
                                               CaptionSwitch::Restore,
                                               {QByteArray::fromHex("5A5BFF190103"), QByteArray::fromHex("010203")}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CaptionSwitch, EmptyQueueSendsNothingAndLeavesThePortAlone)
{
    SerialLink link;
    link.setDevice("/nonexistent/port"); // opening it would report a port failure
    RecordingOperator op;
    // The queue has no addresses, so the call fails and exactly one message is recorded: the
    // warning below and no port failure, which shows the port was never opened.
    EXPECT_FALSE(SendCaptionSwitch(link, op, {AddressingMode::Queue, "", {}}, CaptionSwitch::Close));
    ASSERT_EQ(op.messages().size(), 1);
    EXPECT_EQ(op.messages().first().text,
              QStringLiteral("你选择了“按地址队列”发送方式，但尚未编辑设备地址，或没有选择对象地址！"));
}

} // namespace
