// captionsim --port: the machines behind a serial device, here the slave side
// of a pseudo-terminal whose master plays the PC.
#include <gtest/gtest.h>

#include "sim/simrunner.h"

namespace {

// Reads in passes counted as 20 ms each, until n bytes have come or timeoutMs is used up; it may
// return more or fewer than n.
QByteArray readFor(Pty& pc, int n, int timeoutMs)
{
    QByteArray got;
    for (int waited = 0; got.size() < n && waited < timeoutMs; waited += 20)
        got += pc.read(20);
    return got;
}

TEST(SerialIo, MachinesAnswerOnARealPortAndFollowTheirRate)
{
    Pty pc;
    ASSERT_TRUE(pc.isValid());
    SimRunner runner(std::make_unique<SerialIo>(pc.slavePath(), 9600), {{5, 9600, 15}});
    ASSERT_TRUE(runner.start()) << runner.error().toStdString();
    pc.write(QByteArray::fromHex("5A5B05120000"));
    EXPECT_EQ(readFor(pc, 1, 2000).toHex(), "05");
    pc.write(QByteArray::fromHex("5A5BFF177707")); // to 115200
    // Waits up to 100 x 10 ms for the runner to follow the speed change before the next frame is
    // written.
    for (int i = 0; i < 100 && runner.io().lineSpeed() != 115200; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    pc.write(QByteArray::fromHex("5A5B05100102"));
    EXPECT_EQ(readFor(pc, 1, 2000).toHex(), "0f");
    EXPECT_EQ(runner.io().lineSpeed(), 115200);
}

TEST(SerialIo, MissingDeviceIsReported)
{
    // start fails on the missing path and leaves a message in error().
    SimRunner runner(std::make_unique<SerialIo>("/dev/does-not-exist-captionsim", 9600), {{5, 9600, 15}});
    EXPECT_FALSE(runner.start());
    EXPECT_FALSE(runner.error().isEmpty());
}

} // namespace
