/*
 * Checks saving the power-on scrolling caption: the frames it sends, the shortcut record slot it
 * fills, and the refusals that stop it before anything is written.
 */
#include "captions/poweron.h"

#include "support/linefixture.h"

namespace {

using PowerOnTest = LineTest;

TEST_F(PowerOnTest, SaveWritesThreePartsAndTheSlotRecord)
{
    PowerOnScrollSave in;
    in.text = QStringLiteral("AB");
    in.fontSize = 1;
    in.target = queueOf({1, 2, 3});
    const PowerOnScrollResult r = SavePowerOnScroll(link, op, folder, in);
    ASSERT_TRUE(r.sent);
    // The header has FF and queue count 03, the queue goes out as its own write, and the last
    // write starts with FE and ends with the four encoded bytes of AB.
    EXPECT_EQ(writes(), (QList<QByteArray>{hex("5A5BFF8000010008"
                                               "0301"),
                                           hex("010203"), hex("FE000004A3C1A3C2")}));
    onLine();
    EXPECT_TRUE(op.notices().isEmpty());
    ASSERT_TRUE(r.record);
    EXPECT_EQ(r.record->first(), QStringLiteral("[01]:小号>> AB"));
    EXPECT_TRUE(SettingsFolder::exists(folder.savePath("ZhKj16.TXT")));
}

TEST_F(PowerOnTest, RefusalsSendNothingAndLeaveTheRecordAlone)
{
    struct {
        QString text;
        QString message;
    } cases[] = {{QString(), QStringLiteral("还没有添加滚动信息")},
                 {QString(2001, u'中'), QStringLiteral("输入的信息太长了")}};
    // 2001 double-byte characters encode to 4002 bytes, past the 4000-byte limit.
    for (const auto& c : cases) {
        op.clear();
        PowerOnScrollSave in;
        in.text = c.text;
        EXPECT_FALSE(SavePowerOnScroll(link, op, folder, in).sent);
        EXPECT_EQ(op.messageTexts(), QStringList{c.message});
        ASSERT_EQ(op.messages().size(), 1);
        EXPECT_EQ(op.messages()[0].title, QStringLiteral("错误"));
    }
    EXPECT_TRUE(writes().isEmpty());
    EXPECT_FALSE(SettingsFolder::exists(folder.savePath("ZhKj16.TXT")));
}

} // namespace
