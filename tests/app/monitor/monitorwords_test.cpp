// The line monitor in the operator's words: coded values show the entry of
// the window's list that sent them, frames that go out in pieces name their
// pieces, and the rate change says at which rate each frame went.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QStringList>

#include "app/monitor/linemonitor.h"
#include "app/monitor/operatorvalues.h"
#include "captions/scrollparams.h"
#include "link/seriallink.h"
#include "maintenance/othercommands.h"
#include "protocol/framedecoder.h"

namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

QString describe(const QByteArray& frame)
{
    FrameDecoder d;
    const auto items = d.feed(frame);
    EXPECT_EQ(items.size(), 1);
    return items.isEmpty() ? QString() : DescribeItem(items[0], Wording::Chinese, OperatorValueName);
}

// The scroll parameters as the panel sends them, read back in its own words.
TEST(MonitorWords, ScrollParametersShowThePanelsValuesBesideTheCodes)
{
    struct Case {
        const char* name;
        ScrollParameters parameters;
        const char* description;
    };
    ScrollParameters thirtyTimes;
    thirtyTimes.count = 20; // "30次"
    thirtyTimes.offset = 1;
    thirtyTimes.fallback = 7; // "循环切换5秒"
    ScrollParameters yellowGreen;
    yellowGreen.count = 24;
    yellowGreen.brightness = 4; // "黄绿字符"
    yellowGreen.speed = 8;
    yellowGreen.offset = 63;
    yellowGreen.video = 2;
    yellowGreen.fallback = 18;
    yellowGreen.save = false;
    const Case cases[] = {
        {"thirtyTimes", thirtyTimes,
         "滚动参数 → 全部：次数 22（30次），垂直位置 555，亮度 2（字符较暗），背景条 3（⒋蓝透明背景D），"
         "上部高度 25，下部高度 12，速度 11（11），水平偏移 4（1），视频 0（外部视频输入），"
         "无视频 7（循环切换5秒），保存 1，间歇 30 秒"},
        {"yellowGreen", yellowGreen,
         "滚动参数 → 全部：次数 26（不停滚动），垂直位置 555，亮度 3（字符最暗或黄绿字符），"
         "背景条 13（⒕深绿背景覆盖），上部高度 25，下部高度 12，速度 8（8(默认)），水平偏移 252（63），"
         "视频 2（内部视频蓝屏），无视频 18（循环切换60秒），保存 0，间歇 30 秒"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray frame = BuildScrollParametersHeader(TargetSelection{}) + ScrollParameterBytes(c.parameters);
        EXPECT_EQ(describe(frame), QString::fromUtf8(c.description));
    }
}

// Every entry of the power-on list that sends something is named as the list
// names it, "仅开台标（不保存）" included.
TEST(MonitorWords, PowerOnChoicesAreNamedAsTheListNamesThem)
{
    int named = 0;
    for (int index = 0; index < othercommands::kPowerOnEntries; ++index) {
        const auto choice = othercommands::PowerOnChoice(index);
        if (!choice)
            continue;
        SCOPED_TRACE(index);
        QByteArray frame = hex("5A5BFF13");
        frame += char(choice->saveFlag);
        frame += char(choice->code);
        frame += char(0);
        EXPECT_EQ(describe(frame), QStringLiteral("显示项目 → 全部：") + othercommands::PowerOnEntryText(index));
        ++named;
    }
    EXPECT_EQ(named, 16);
    EXPECT_EQ(describe(hex("5A5BFF13000400")), QStringLiteral("显示项目 → 全部：仅开台标（不保存）"));
}

class MonitorPieces : public ::testing::Test {
protected:
    QStringList lines() const { return monitor.text().split('\n'); }

    SerialLink link;
    LineMonitor monitor{link};
    QDateTime at = QDateTime::currentDateTime();
};

// A frame in three writes: each write says which piece of which frame it is,
// the last one with what the whole frame means.
TEST_F(MonitorPieces, PiecesAreNamedAsPartsOfTheirFrame)
{
    monitor.record(at, true, hex("5A5BFF220000"));
    monitor.record(at, true, hex("000004"));
    monitor.record(at, true, hex("C4E3BAC3"));
    const QStringList shown = lines();
    ASSERT_EQ(shown.size(), 3) << monitor.text().toStdString();
    EXPECT_TRUE(shown[0].endsWith(QStringLiteral("-> 滚动字幕（第1段，共3段）    5A 5B FF 22 00 00")))
        << shown[0].toStdString();
    EXPECT_TRUE(shown[1].endsWith(QStringLiteral("-> 滚动字幕（第2段，共3段）    00 00 04"))) << shown[1].toStdString();
    EXPECT_TRUE(shown[2].endsWith(
        QStringLiteral("-> 滚动字幕（第3段，共3段） → 全部：刷新，大号，4 字节 \"你好\"    C4 E3 BA C3")))
        << shown[2].toStdString();
    EXPECT_FALSE(monitor.text().contains(QStringLiteral("帧的一部分")));
}

// A frame whose end never came: its pieces are named when the line answers.
TEST_F(MonitorPieces, PiecesOfAnUnfinishedFrameAreNamedWhenTheReplyComes)
{
    monitor.record(at, true, hex("5A5BFF2000"));
    monitor.record(at, true, hex("16022B"));
    monitor.record(at, false, hex("55"));
    const QStringList shown = lines();
    ASSERT_EQ(shown.size(), 4) << monitor.text().toStdString();
    EXPECT_TRUE(shown[0].contains(QStringLiteral("-> 滚动参数（第1段，共2段）"))) << shown[0].toStdString();
    EXPECT_TRUE(shown[1].contains(QStringLiteral("-> 滚动参数（第2段，共2段）"))) << shown[1].toStdString();
    EXPECT_TRUE(shown[2].contains(QStringLiteral("不完整的滚动参数"))) << shown[2].toStdString();
    EXPECT_TRUE(shown[3].contains(QStringLiteral("<- "))) << shown[3].toStdString();
}

// The factory reset sends the same rate change at every rate: each says at which it went.
TEST_F(MonitorPieces, RateChangesSayAtWhichRateTheyWent)
{
    const QByteArray frame = hex("5A5BFF177703");
    for (int rate : {1200, 2400, 115200})
        monitor.record(at, true, frame, rate);
    const QStringList shown = lines();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("修改波特率 → 全部：波特率 9600（以 1200 BPS 发出）")))
        << shown[0].toStdString();
    EXPECT_TRUE(shown[1].contains(QStringLiteral("（以 2400 BPS 发出）")));
    EXPECT_TRUE(shown[2].contains(QStringLiteral("（以 115200 BPS 发出）")));
}

} // namespace
