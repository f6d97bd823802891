/*
 * Tests the device-address write and the factory reset through the shared line fixture. Each case
 * drives the maintenance function with an operator that records dialogs and queues their answers.
 * It then checks the bytes the scripted peer received, the messages shown, the saved BTL.TXT value
 * and the link's line settings. Refused or declined runs must leave the line, the file and the
 * settings as they were.
 */
#include <gtest/gtest.h>

#include "support/linefixture.h"
#include "framespeeds.h"
#include "maintenance/devicewrites.h"

namespace {

using DeviceWrites = LineTest;

const QString kNotAddress = QStringLiteral("地址码必须为0-254的十进制数");
const QString kAbove254 = QStringLiteral("地址码不能大于254");

TEST_F(DeviceWrites, WriteAddressChecksTheRoundedValue)
{
    // The typed text is rounded before the range check, so 12.5 gives 12 and 13.5 gives 14 (halves
    // go to the even neighbour). 254.6 rounds above 254 and gets the range message, and -0 is
    // accepted as 0 while -0.3 is refused as not an address.
    struct Case {
        QString box;
        int written; // -1: refused
        QString message;
    } cases[] = {
        {"12", 12, {}},
        {"12.5", 12, {}},
        {"13.5", 14, {}},
        {"254", 254, {}},
        {"254.6", -1, kAbove254},
        {"255", -1, kAbove254},
        {"abc", -1, kNotAddress},
        {"-3", -1, kNotAddress},
        {"", -1, kNotAddress},
        {"-0.3", -1, kNotAddress},
        {"-0", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box.toStdString());
        op.clear();
        peer.clearReceived();
        const qsizetype before = writes().size();
        // Only accepted values reach the single-device confirmation, so a yes is queued just for
        // them.
        if (c.written >= 0)
            op.answerNext(true);
        const auto written = WriteDeviceAddress(link, op, c.box);
        if (c.written < 0) {
            EXPECT_FALSE(written);
            ASSERT_EQ(op.messages().size(), 1);
            EXPECT_EQ(op.messages()[0].text, c.message);
            EXPECT_EQ(op.messages()[0].title, "错误");
            // A refused value must not reach the line at all.
            EXPECT_EQ(writes().size(), before);
            continue;
        }
        ASSERT_TRUE(written);
        EXPECT_EQ(*written, c.written);
        ASSERT_EQ(op.messages().size(), 1);
        EXPECT_EQ(op.messages()[0].title, QStringLiteral("向设备写入地址码"));
        EXPECT_EQ(op.messages()[0].text,
                  QStringLiteral("向设备写入地址码时不能有多台设备连接\r\n\r\n确认只有单台设备连接吗？"));
        // The expected frame is the five fixed bytes followed by the address as one byte, six
        // bytes in all, which is what the wait below counts.
        const QByteArray frame = hex("5A5BFF1100") + QByteArray(1, char(c.written));
        ASSERT_TRUE(peer.waitForBytes(6, 3000));
        EXPECT_EQ(peer.received(), frame);
    }
}

// No answer is queued, so the confirmation is declined and nothing is written.
TEST_F(DeviceWrites, WriteAddressSendsNothingOnNo)
{
    EXPECT_FALSE(WriteDeviceAddress(link, op, "12"));
    EXPECT_TRUE(writes().isEmpty());
}

class ResetTest : public LineTest {
protected:
    void SetUp() override
    {
        LineTest::SetUp();
        // Each rate stays open long enough for the peer to see its speed.
        timing::setScale(0.2);
        link.setLineSettings("9600,N,8,1");
    }
    // Reads "<missing>" when the file is absent, so the absent case compares as a plain string.
    QString btl() const { return folder.readSaveValue("BTL.TXT").value_or("<missing>"); }
    // Builds the expected line for a frame that is repeated once per speed in the rate sweep.
    static QByteArray times(const QByteArray& frame, int n)
    {
        QByteArray all;
        for (int i = 0; i < n; ++i)
            all += frame;
        return all;
    }
};

TEST_F(ResetTest, Choices)
{
    const QByteArray rate5 = hex("5A5BFF177705");
    const QByteArray del = hex("5A5BFF150600");
    const QList<int> allRates{1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    struct Case {
        const char* name;
        FactoryResetInput in;
        QByteArray line;
        QList<int> speeds;
        QString btl, lineSettings;
    } cases[] = {
        {"A", {true, false, 5}, del, {9600}, "<missing>", "9600,N,8,1"},
        {"B 38400", {false, true, 5}, times(rate5, 8), allRates, "5", "38400,N,8,1"},
        {"A and B", {true, true, 5}, times(rate5, 8) + del, allRates + QList<int>{38400}, "5", "38400,N,8,1"},
    };
    // Each case uses a fresh peer, watched at six bytes per frame, and removes BTL.TXT first, so
    // the speeds and the file reflect this case only. In "A and B" the rate frame goes out at all
    // eight speeds, and the delete frame then follows at 38400.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer fresh;
        FrameSpeeds speeds;
        speeds.watch(fresh, 6);
        link.setDevice(fresh.device());
        link.setLineSettings("9600,N,8,1");
        QFile::remove(folder.savePath("BTL.TXT"));
        op.clear();
        op.answerNext(true);
        const FactoryResetResult r = FactoryReset(link, op, folder, c.in);
        EXPECT_EQ(r.outcome, FactoryResetResult::Outcome::Done);
        // A rate index is reported exactly when a rate change was chosen.
        EXPECT_EQ(r.rateIndex.has_value(), c.in.changeRate);
        ASSERT_TRUE(fresh.waitForBytes(static_cast<int>(c.line.size()), 3000));
        EXPECT_EQ(fresh.received(), c.line);
        EXPECT_EQ(speeds.speeds(), c.speeds);
        EXPECT_EQ(btl(), c.btl);
        EXPECT_EQ(link.lineSettings(), c.lineSettings);
        EXPECT_EQ(op.messages().size(), 1);
        EXPECT_EQ(op.messages()[0].text, FactoryResetWarning());
        EXPECT_EQ(op.notices(), (QStringList{"正在修改…", "正在删除…"}));
        EXPECT_FALSE(link.isOpen());
    }
}

TEST_F(ResetTest, NoChoiceAndNoSendNothingAndKeepTheDialog)
{
    FactoryResetResult r = FactoryReset(link, op, folder, {false, false, 2});
    EXPECT_EQ(r.outcome, FactoryResetResult::Outcome::NoChoice);
    EXPECT_FALSE(r.closesDialog());
    EXPECT_EQ(op.messageTexts(), QStringList{"还没有选择项，至少得选择一项！"});
    // This call has choices but no queued answer, so the warning is declined.
    r = FactoryReset(link, op, folder, {true, true, 2});
    EXPECT_EQ(r.outcome, FactoryResetResult::Outcome::Declined);
    EXPECT_FALSE(r.closesDialog());
    EXPECT_TRUE(writes().isEmpty());
}

TEST_F(ResetTest, ABusyPortStopsWithRateAndFileUnchanged)
{
    // A second link holds the same device open, so the reset cannot open the port.
    SerialLink holder;
    holder.setDevice(peer.device());
    RecordingOperator holderOp;
    ASSERT_TRUE(holder.openPort(holderOp));
    op.answerNext(true);
    const FactoryResetResult r = FactoryReset(link, op, folder, {true, true, 5});
    holder.closePort();
    EXPECT_EQ(r.outcome, FactoryResetResult::Outcome::Failed);
    EXPECT_TRUE(r.closesDialog());
    EXPECT_FALSE(r.rateIndex);
    EXPECT_EQ(op.messages().size(), 2); // the warning and the port, once
    // The run stops at the first step, before the delete notice.
    EXPECT_EQ(op.notices(), QStringList{"正在修改…"});
    EXPECT_EQ(btl(), "<missing>");
    EXPECT_EQ(link.lineSettings(), "9600,N,8,1");
    EXPECT_TRUE(writes().isEmpty());
}

} // namespace
