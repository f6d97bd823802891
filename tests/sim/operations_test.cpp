// Operations of the program against simulated machines: what they write is
// what the machines take, and what the machines answer is what they expect.
#include <gtest/gtest.h>

#include "addressbook/devicescan.h"
#include "protocol/captionswitch.h"
#include "link/seriallink.h"
#include "sim/simrunner.h"
#include "support/recordingoperator.h"

namespace {

class SimOperations : public ::testing::Test {
protected:
    void start(const QList<MachineSetup>& machines)
    {
        sim = std::make_unique<SimRunner>(std::make_unique<PtyIo>(), machines);
        ASSERT_TRUE(sim->start());
        link.setDevice(sim->device());
    }
    std::unique_ptr<SimRunner> sim;
    SerialLink link;
    RecordingOperator op;
};

TEST_F(SimOperations, ScanFindsTheMachinesThatAnswerWithTheirAddress)
{
    // 4 listens at another rate; 5 answers with a wrong byte.
    start({{1, 115200, 15}, {3, 115200, 15}, {4, 9600, 15}, {5, 115200, 15}});
    sim->withLine([](SimLine& line) {
        line.machine(5)->setFault({Fault::Kind::WrongByte, 0, {}, false});
        return 0;
    });
    const auto result = ScanDevices(link, op, QByteArray::fromHex("0102030405"));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->connected, (QList<int>{1, 3}));
    EXPECT_EQ(result->silent, (QList<int>{2, 4, 5}));
}

TEST_F(SimOperations, CaptionSwitchReachesOnlyTheQueuedMachines)
{
    start({{1, 115200, 15}, {2, 115200, 15}, {3, 115200, 15}});
    AddressingInput input;
    input.mode = AddressingMode::Queue;
    input.checkedCodes = {"1", "3"};
    ASSERT_TRUE(SendCaptionSwitch(link, op, input, CaptionSwitch::Close));
    link.closePort();
    const auto on = sim->withLine([](SimLine& line) {
        QList<bool> states;
        for (const Machine& m : line.machines())
            states << m.state().captionsOn;
        return states;
    });
    EXPECT_EQ(on, (QList<bool>{false, true, false}));
}

} // namespace
