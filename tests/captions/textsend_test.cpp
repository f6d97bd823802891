/*
 * Checks SendCaption and its helpers against the scripted line. It covers the frames each send
 * mode writes and whether a queue rides inside the header or goes as its own write. It also covers
 * the power-on and auto-close frames around the text and the refusals made before the port opens.
 */
#include "captions/textsend.h"

#include <QMap>

#include "support/linefixture.h"

namespace {

using TextSendTest = LineTest;

// AB as the encoder gives it, two bytes a character.
const QByteArray kAB = QByteArray::fromHex("A3C1A3C2");

TEST_F(TextSendTest, RefreshScrollGoesOutInThreeWrites)
{
    CaptionSend in;
    in.mode = SendMode::ScrollLarge;
    in.text = QStringLiteral("AB");
    const CaptionSendResult r = SendCaption(link, op, in);
    EXPECT_TRUE(r.sent);
    EXPECT_FALSE(r.autoCloseSent);
    // With the default target the header has FF and count 00. The next write has the mode byte (00
    // for large) and the length 0004, then the text follows, and the port is closed afterwards.
    EXPECT_EQ(writes(), (QList<QByteArray>{hex("5A5BFF220000"), hex("000004"), kAB}));
    onLine();
    EXPECT_EQ(op.notices(), QStringList{QStringLiteral("操作完成")});
    EXPECT_FALSE(link.isOpen());
}

TEST_F(TextSendTest, AppendCarriesTheQueueInsideTheHeaderAndIgnoresThePowerOnTick)
{
    CaptionSend in;
    in.mode = SendMode::ScrollSmall;
    in.kind = SendKind::Append;
    in.powerOnTick = true;
    in.text = QStringLiteral("AB");
    in.target = queueOf({1, 2, 3});
    SendCaption(link, op, in);
    // An append puts count 03, then 01 where a refresh has 00, then the queue inside the header,
    // with no separate queue write. The mode byte 01 marks small.
    EXPECT_EQ(writes(), (QList<QByteArray>{hex("5A5BFF220301010203"), hex("010004"), kAB}));
    onLine();
}

TEST_F(TextSendTest, RefreshWithThePowerOnTickSendsCommand80)
{
    CaptionSend in;
    in.mode = SendMode::ScrollLarge;
    in.powerOnTick = true;
    in.text = QStringLiteral("AB");
    in.target = queueOf({1, 2, 3});
    EXPECT_TRUE(SendCaption(link, op, in).sent);
    // With the tick a refresh becomes command 80, the queue goes out as its own write, and the
    // text write starts with FE.
    EXPECT_EQ(writes(), (QList<QByteArray>{hex("5A5BFF8000000008"
                                               "0301"),
                                           hex("010203"), hex("FE000004") + kAB}));
    onLine();
}

TEST_F(TextSendTest, PowerOnScrollToOneMachineHasNoQueueWrite)
{
    EXPECT_TRUE(SendPowerOnScroll(link, op, one(7), QStringLiteral("AB"), 1));
    // Machine 07 sits in the header with count 00, so there are only two writes.
    EXPECT_EQ(writes(), (QList<QByteArray>{hex("5A5B078000010008"
                                               "0001"),
                                           hex("FE000004") + kAB}));
    onLine();
}

TEST_F(TextSendTest, PowerOnTextAbove4000BytesIsRefusedWithoutOpeningThePort)
{
    // 2001 double-byte characters are 4002 bytes. The check runs before the port opens, so nothing
    // is written.
    EXPECT_FALSE(SendPowerOnScroll(link, op, one(7), QString(2001, QChar(u'中')), 0));
    EXPECT_TRUE(writes().isEmpty());
    EXPECT_EQ(op.messageTexts(), QStringList{QStringLiteral("输入的信息太长了")});
}

TEST_F(TextSendTest, AutoCloseFollowsTheTextAndNamesTheCaptionKind)
{
    struct {
        SendMode mode;
        const char* frame;
    } cases[] = {{SendMode::ScrollLarge, "5A5B05240"
                                         "09C4001"},
                 {SendMode::StaticLarge, "5A5B05240"
                                         "09C4000"}};
    // 40000 is 0x9C40. The frame's last byte is 01 after a scrolling caption and 00 after a static
    // one.
    for (const auto& c : cases) {
        peer.clearReceived();
        CaptionSend in;
        in.mode = c.mode;
        in.text = QStringLiteral("AB");
        in.autoClose = 40000;
        in.target = one(5);
        const CaptionSendResult r = SendCaption(link, op, in);
        EXPECT_TRUE(r.sent);
        EXPECT_TRUE(r.autoCloseSent);
        EXPECT_EQ(writes().last(), hex(c.frame)) << static_cast<int>(c.mode);
    }
}

TEST_F(TextSendTest, StaticTextHeaderCarriesTheLookTheTimeAndTheQueue)
{
    CaptionSend in;
    in.mode = SendMode::StaticSmall;
    in.text = QStringLiteral("A\r\nB");
    in.powerOnTick = true;
    in.autoClose = 40000;
    in.look = {7, 72, 555, 2, 16};
    in.target = queueOf({9, 200});
    const CaptionSendResult r = SendCaption(link, op, in);
    ASSERT_TRUE(r.sent);
    const QList<QByteArray> w = writes();
    ASSERT_EQ(w.size(), 3);
    // 5A 5B FF 23 n=2 small spacing offset 022B colour=0x50 L=0005 power-on 9C40 queue
    EXPECT_EQ(w[0], hex("5A5BFF2302010748022B50000501"
                        "9C40"
                        "09C8"));
    // Static text keeps its line break as FF, the break-keeping encoding.
    EXPECT_EQ(w[1], hex("A3C1FFA3C2"));
    // The auto-close frame repeats the queue count and the queue.
    EXPECT_EQ(w[2], hex("5A5BFF24029C4000"
                        "09C8"));
    onLine();
    EXPECT_EQ(op.notices(), (QStringList{QStringLiteral("正在发送 …"), QStringLiteral("操作完成")}));
}

TEST_F(TextSendTest, StaticTextOverTheBufferIsRefusedAfterTheWarningAndSendsNothing)
{
    CaptionSend in;
    in.mode = SendMode::StaticLarge;
    in.look.spacing = 0;
    // Eight full large lines exceed the dot buffer (36864 bytes in the layout test); seven fit.
    QStringList lines(8, QString(16, u'中'));
    in.text = lines.join("\r\n");
    in.autoClose = 10;
    const CaptionSendResult r = SendCaption(link, op, in);
    EXPECT_FALSE(r.sent);
    EXPECT_TRUE(writes().isEmpty());
    EXPECT_FALSE(link.isOpen());
    ASSERT_EQ(op.messages().size(), 1);
    EXPECT_EQ(op.messages()[0].text,
              QStringLiteral("输入的字符加上行距所占的点阵数据超出设备缓存容量，请调整输入字符或行距"));
    // This refusal has no title, unlike the precheck refusals.
    EXPECT_TRUE(op.messages()[0].title.isEmpty());

    lines.removeLast();
    in.text = lines.join("\r\n");
    op.clear();
    EXPECT_TRUE(SendCaption(link, op, in).sent);
    EXPECT_TRUE(op.messages().isEmpty());
}

TEST_F(TextSendTest, TooTallStaticTextWarnsAndIsStillSent)
{
    CaptionSend in;
    in.mode = SendMode::StaticLarge;
    in.look.spacing = 5;
    in.text = QStringList(10, QStringLiteral("中")).join("\r\n");
    EXPECT_TRUE(SendCaption(link, op, in).sent);
    EXPECT_EQ(op.messageTexts(),
              QStringList{QStringLiteral("输入的字符加上行距结果扫描线大于480，请调整输入字符行数或行距")});
    // A text that is too tall only warns, so the header and the text still go out as two writes.
    EXPECT_EQ(writes().size(), 2);
}

TEST_F(TextSendTest, AFailedPortSendsNoAutoClose)
{
    // A path that cannot be opened makes the send fail, and the auto-close frame is then skipped.
    link.setDevice(dir.path() + "/no-such-port");
    CaptionSend in;
    in.text = QStringLiteral("AB");
    in.autoClose = 5;
    const CaptionSendResult r = SendCaption(link, op, in);
    EXPECT_FALSE(r.sent);
    EXPECT_FALSE(r.autoCloseSent);
    EXPECT_EQ(op.messages().size(), 1); // the port failure, once
}

TEST(PrecheckCaptionSend, RefusesInOrder)
{
    const QString c2000(2000, u'中');
    struct {
        const char* name;
        SendMode mode;
        SendKind kind;
        bool tick;
        QString text;
        QString position;
        QString refusal;
    } cases[] = {
        {"empty", SendMode::ScrollLarge, SendKind::Refresh, false, "", "150", "输入信息不能为空"},
        {"oneBlank", SendMode::ScrollLarge, SendKind::Refresh, false, " ", "150", "输入信息不能为空"},
        {"fullWidthBlank", SendMode::StaticLarge, SendKind::Refresh, false, "　", "150", "输入信息不能为空"},
        {"lineBreak", SendMode::ScrollLarge, SendKind::Refresh, false, "\r\n", "150", "输入信息不能为空"},
        {"twoBlanksPass", SendMode::ScrollLarge, SendKind::Refresh, false, "  ", "150", ""},
        {"2000Pass", SendMode::ScrollLarge, SendKind::Refresh, false, c2000, "", ""},
        {"2001Refused", SendMode::ScrollSmall, SendKind::Append, false, c2000 + "A", "",
         "超出范围，最多能发送2000个字符"},
        {"4000BytesPowerOnPass", SendMode::ScrollLarge, SendKind::Refresh, true, c2000, "", ""},
        {"4001BytesPowerOnRefused", SendMode::ScrollLarge, SendKind::Refresh, true, "\r" + c2000, "",
         "输入的信息太长了"},
        {"4001BytesAppendPass", SendMode::ScrollLarge, SendKind::Append, true, "\r" + c2000, "", ""},
        {"emptyPosition", SendMode::StaticLarge, SendKind::Refresh, false, "A", "", "垂直位置的参数不能为空"},
    };
    // The window decides by the reason, never by the text: each text has its own.
    const QMap<QString, CaptionRefusalReason> reasons = {
        {"输入信息不能为空", CaptionRefusalReason::EmptyText},
        {"超出范围，最多能发送2000个字符", CaptionRefusalReason::TooLong},
        {"输入的信息太长了", CaptionRefusalReason::PowerOnTooLong},
        {"垂直位置的参数不能为空", CaptionRefusalReason::NoPosition},
    };
    // Empty text, one half-width or full-width blank, or a lone line break count as empty, while
    // two blanks pass. The 2000-character limit holds for appends too. The 4001-byte text ('\r'
    // plus 2000 double-byte characters) is refused under the power-on tick for a refresh but
    // passes as an append. An empty position is refused only in static mode.
    for (const auto& c : cases) {
        const auto r = PrecheckCaptionSend(c.mode, c.kind, c.tick, c.text, c.position);
        EXPECT_EQ(r ? r->text : QString(), c.refusal) << c.name;
        if (r) {
            EXPECT_EQ(r->title, QStringLiteral("错误")) << c.name;
            EXPECT_EQ(r->reason, reasons.value(c.refusal)) << c.name;
        }
    }
    // Passing true gives the PortClosed refusal.
    const auto closed = CheckPortChosen(true);
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->reason, CaptionRefusalReason::PortClosed);
}

} // namespace
