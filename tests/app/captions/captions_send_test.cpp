/*
 * Tests what the caption window sends to the scripted peer. The tests cover appending and
 * refreshing with the auto-close timer, the timer during a countdown, queue addressing from the
 * address book, the power-on tick, static text with its panel settings, and refusals with their
 * messages. They also cover the scroll-parameter panel and its file, the video-source list, and
 * the power-on scroll editor. Each expectation waits through line(n) until n bytes are in, then
 * compares the whole hex history.
 */
#include <QStatusBar>

#include "window_fixture.h"

namespace {

using CaptionsSend = CaptionsGui;

TEST_F(CaptionsSend, AppendAndRefreshFromTheWindowWithAutoClose)
{
    start();
    // An empty timer field is sent as zero and shown as "0" after the send.
    find<QLineEdit>("Text18")->clear();
    pick("Combo8", 1);
    editor()->setPlainText("AB");
    click("SendButton1");
    EXPECT_EQ(find<QLineEdit>("Text18")->text(), "0");
    // 13 bytes: the 6-byte header, 3 bytes that include the count 0004, and 4 bytes for "AB", at
    // two bytes per letter.
    EXPECT_EQ(line(13), QByteArray("5A5BFF220001"
                                   "010004"
                                   "A3C1A3C2"));
    peer.clearReceived();
    pick("Combo8", 0);
    // The newline goes out as two bytes too, so "A\nB" counts 000006. With the timer at 3, a
    // seven-byte frame and one byte follow, 23 bytes in all.
    editor()->setPlainText("A\nB");
    find<QLineEdit>("Text18")->setText("3");
    click("SendButton0");
    EXPECT_EQ(line(23), QByteArray("5A5BFF220000"
                                   "000006"
                                   "A3C1A1A1A3C2"
                                   "5A5BFF24000003"
                                   "01"));
    EXPECT_TRUE(shown().isEmpty()) << shownTexts().join('|').toStdString();
}

TEST_F(CaptionsSend, ASendDuringTheCountdownKeepsTheOperatorsTime)
{
    start();
    auto* box = find<QLineEdit>("Text18");
    box->setText("30");
    editor()->setPlainText("A");
    click("SendButton0");
    // A timer of 30 goes out as 0x1E in the second frame.
    ASSERT_EQ(line(19), QByteArray("5A5BFF220000000002A3C1"
                                   "5A5BFF2400001E01"));
    QElapsedTimer t;
    t.start();
    // Events are processed for up to 3000 ms until the field starts counting down.
    while (box->text() == "30" && t.elapsed() < 3000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_NE(box->text(), "30"); // counting down
    peer.clearReceived();
    click("SendButton0");
    // The second send carries 1E again, the operator's 30 and not the remaining count.
    EXPECT_EQ(line(19), QByteArray("5A5BFF220000000002A3C1"
                                   "5A5BFF2400001E01"));
}

TEST_F(CaptionsSend, QueueAddressingFromTheAddressBook)
{
    QFile data(dir.path() + "/data.txt");
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    // Three book entries with addresses 3, 17 and 200; the checked flags "101" pick the first and
    // the third.
    data.write("3\r\na\r\n17\r\nb\r\n200\r\nc\r\n");
    data.close();
    folder.writeSaveValue("Lv1Checked.TXT", "101");
    start();
    find<QRadioButton>("Option2_2")->click();
    pick("Combo8", 2);
    editor()->setPlainText("A");
    click("SendButton0");
    // The queue frame ends with the chosen addresses 0x03 and 0xC8 (200), then the two-byte
    // letter.
    EXPECT_EQ(line(20), QByteArray("5A5BFF2302000503009610000200"
                                   "0000"
                                   "03C8"
                                   "A3C1"));

    // Nothing checked: the queue message, the notice hidden, nothing sent.
    peer.clearReceived();
    // The new checked list takes effect only after a restart, so the window is stopped and started
    // again.
    folder.writeSaveValue("Lv1Checked.TXT", "000");
    stop();
    start();
    find<QRadioButton>("Option2_2")->click();
    click("SendButton0");
    EXPECT_EQ(shownTexts(),
              QStringList{QStringLiteral("你选择了“按地址队列”发送方式，但尚未编辑设备地址，或没有选择对象地址！")});
    EXPECT_FALSE(find<QTextEdit>("Text11")->isVisible());
    EXPECT_TRUE(peer.received().isEmpty());
}

TEST_F(CaptionsSend, ThePowerOnTickTurnsRefreshIntoCommand80)
{
    start();
    auto* tick = find<QCheckBox>("SavePowerOnTick");
    auto* refresh = find<QPushButton>("SendButton0");
    tick->setChecked(true);
    // The tick renames the refresh button and changes the frame it sends to command 80.
    EXPECT_EQ(refresh->text(), QStringLiteral("保存为开机"));
    editor()->setPlainText("AB");
    click("SendButton0");
    EXPECT_EQ(line(18), QByteArray("5A5BFF80000000080001"
                                   "FE000004A3C1A3C2"));
    tick->setChecked(false);
    EXPECT_EQ(refresh->text(), QStringLiteral("刷新发送"));
    tick->setChecked(true);
    // Any Combo8 switch clears the tick, so a power-on save never carries over into another mode.
    pick("Combo8", 1); // any mode switch clears the tick
    EXPECT_FALSE(tick->isChecked());
}

TEST_F(CaptionsSend, StaticTextWithTheSettingsOfThePanel)
{
    start();
    pick("Combo8", 2);
    EXPECT_FALSE(find<QPushButton>("SendButton1")->isVisible());
    find<QComboBox>("Combo4")->setCurrentIndex(0);
    find<QComboBox>("Combo25")->setCurrentIndex(72);
    find<QLineEdit>("StaticPositionBox")->setText("555");
    find<QComboBox>("Combo26")->setCurrentIndex(2);
    find<QComboBox>("Combo13")->setCurrentIndex(15);
    // Seventeen characters, one more than the sixteen the expected caption allows before its FF
    // byte.
    editor()->setPlainText(QString(17, u'中'));
    click("SendButton0");
    const QByteArray caption = QByteArray("D6D0").repeated(16) + "FF" + "D6D0";
    // 16 header bytes, then 35 caption bytes: 32 for sixteen characters, 1 for FF and 2 for the
    // seventeenth.
    EXPECT_EQ(line(16 + 35), QByteArray("5A5BFF2300000048022B4F0023000000") + caption);
}

TEST_F(CaptionsSend, RefusalsAndFieldChecks)
{
    start();
    // The cases run in order on one window, so each one starts from the edits the earlier cases
    // left behind.
    struct {
        const char* name;
        std::function<void()> act;
        QString message;
    } cases[] = {
        {"emptyText", [&] { editor()->clear(); }, QStringLiteral("输入信息不能为空")},
        {"tooLong", [&] { editor()->setPlainText(QString(2001, u'中')); },
         QStringLiteral("超出范围，最多能发送2000个字符")},
        {"staticPositionEmpty",
         [&] {
             pick("Combo8", 3);
             find<QLineEdit>("StaticPositionBox")->clear();
         },
         QStringLiteral("垂直位置的参数不能为空")},
        {"portClosed",
         [&] {
             pick("Combo8", 0);
             // Index 0 of the port list is the closed state this case checks for.
             window->portList()->setCurrentIndex(0);
         },
         QStringLiteral("串口关闭，先选择串口")},
    };
    for (const auto& c : cases) {
        recorder.clear();
        c.act();
        click("SendButton0");
        EXPECT_EQ(shownTexts(), QStringList{c.message}) << c.name;
        // Each refusal shows its one message and leaves the Text11 notice hidden.
        EXPECT_FALSE(find<QTextEdit>("Text11")->isVisible()) << c.name;
    }
    // None of the four refusals sent a byte.
    EXPECT_TRUE(peer.received().isEmpty());

    recorder.clear();
    find<QLineEdit>("Text18")->setText("60001");
    // The field check resets an out-of-range timer to "0" at once, with its message, and the
    // position box resets "abc" to "70".
    EXPECT_EQ(find<QLineEdit>("Text18")->text(), "0");
    pick("Combo8", 2);
    find<QLineEdit>("StaticPositionBox")->setText("abc");
    EXPECT_EQ(find<QLineEdit>("StaticPositionBox")->text(), "70");
    EXPECT_EQ(shownTexts(),
              (QStringList{QStringLiteral("定时时间不能大于60000秒(16.6小时)"), QStringLiteral("输入应为数字")}));
}

TEST_F(CaptionsSend, ScrollParametersPanelSendsAndKeepsGdcs)
{
    start();
    // The scroll panel takes the centre and hides the send panel until ScrollBackButton is
    // clicked.
    click("PanelScrollParamsButton");
    EXPECT_EQ(captions().activePanel(), CentrePanel::ScrollParams);
    EXPECT_FALSE(find<QGroupBox>("SendPanel")->isVisible());
    click("ScrollBackButton");
    find<QLineEdit>("ScrollPosition")->setText("400");
    click("PanelScrollParamsButton");
    // With no GDCS.txt, reopening the panel keeps whatever the box held.
    EXPECT_EQ(find<QLineEdit>("ScrollPosition")->text(), "400"); // kept: no GDCS.txt
    find<QLineEdit>("ScrollPosition")->setText("555");
    EXPECT_EQ(find<QComboBox>("ScrollCount")->currentIndex(), 24); // defaults without GDCS.txt
    EXPECT_EQ(find<QComboBox>("ScrollFallback")->currentIndex(), 7);
    find<QComboBox>("ScrollBrightness")->setCurrentIndex(5);
    find<QComboBox>("ScrollBar")->setCurrentIndex(10);
    find<QComboBox>("ScrollOffset")->setCurrentIndex(63);
    find<QLineEdit>("ScrollPause")->setText("45000");
    // One click sends the 18-byte frame and writes GDCS.txt, whose bytes differ from the frame's.
    click("ScrollSetButton");
    EXPECT_EQ(line(18), QByteArray("5A5BFF2000"
                                   "1A022B020D190C0BFC700FAFC8"));
    EXPECT_EQ(file("GDCS.txt"), QByteArray("18022B050A190C0B3F0007"));
    EXPECT_EQ(shownTexts(), QStringList());

    // The file's values come back the next time the panel opens; the box check resets a bad position.
    find<QComboBox>("ScrollCount")->setCurrentIndex(0);
    find<QLineEdit>("ScrollPosition")->setText("591");
    // 591 is refused by the box check, which puts back "70".
    EXPECT_EQ(find<QLineEdit>("ScrollPosition")->text(), "70");
    find<QLineEdit>("ScrollPosition")->clear();
    click("ScrollSetButton");
    // An empty position stops the set with its own message and sends nothing.
    EXPECT_EQ(shownTexts().last(), QStringLiteral("滚动垂直位置的参数不能为空"));
    click("ScrollBackButton");
    EXPECT_TRUE(find<QGroupBox>("SendPanel")->isVisible());
    EXPECT_EQ(captions().activePanel(), CentrePanel::Send);
    click("PanelScrollParamsButton");
    // Reopening the panel reads GDCS.txt back, undoing the changed count and the emptied position.
    EXPECT_EQ(find<QComboBox>("ScrollCount")->currentIndex(), 24);
    EXPECT_EQ(find<QLineEdit>("ScrollPosition")->text(), "555");
}

TEST_F(CaptionsSend, VideoSourceListUnderItsTopButton)
{
    start();
    auto* list = find<QComboBox>("VideoSourceList");
    // The list is disabled until its top button Command11_3 is clicked.
    EXPECT_FALSE(list->isEnabled());
    click("Command11_3");
    EXPECT_TRUE(list->isEnabled());
    pick("VideoSourceList", 3);
    pick("VideoSourceList", 8); // "退出"
    window->portList()->setCurrentIndex(0);
    pick("VideoSourceList", 2); // no port chosen: nothing
    // Only the pick of index 3 sent a frame: the exit item sends nothing, and with the port closed
    // a pick sends nothing either.
    EXPECT_EQ(line(6), QByteArray("5A5BFF140300"));
    EXPECT_EQ(peer.received().size(), 6);
}

TEST_F(CaptionsSend, PowerOnScrollEditorSavesAndRecords)
{
    start();
    click("PanelPowerOnScrollButton");
    EXPECT_EQ(captions().activePanel(), CentrePanel::PowerOnScroll);
    // While the power-on panel is open, its own button is disabled.
    EXPECT_FALSE(find<QPushButton>("PanelPowerOnScrollButton")->isEnabled());
    find<QTextEdit>("PowerOnEditor")->setPlainText("AB");
    find<QComboBox>("Combo18")->setCurrentIndex(1);
    click("SavePowerOnButton");
    EXPECT_EQ(line(18), QByteArray("5A5BFF80000100080001"
                                   "FE000004A3C1A3C2"));
    // The record file starts with entry [01], its size label and the saved text, and is followed
    // by the next entries.
    EXPECT_TRUE(file("ZhKj16.TXT").startsWith("[01]:\xD0\xA1\xBA\xC5>> AB\r\n[02]:"));
    // The save shows no notice of its own; the status bar says that it went out.
    QApplication::processEvents();
    EXPECT_EQ(window->statusBar()->currentMessage(), QStringLiteral("开机滚动信息已发送"));
    window->statusBar()->clearMessage();
    click("ClearPowerOnButton");
    click("SavePowerOnButton");
    // Saving an empty editor is refused: nothing is sent, so the byte count stays at 18, and the
    // status bar stays empty.
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("还没有添加滚动信息")});
    EXPECT_EQ(peer.received().size(), 18);
    QApplication::processEvents();
    EXPECT_EQ(window->statusBar()->currentMessage(), QString());

    // In send mode 4 the caption editor shows the record's summary.
    pick("Combo8", 4);
    click("PanelPowerOnScrollButton");
    find<QTextEdit>("PowerOnEditor")->setPlainText("C");
    click("SavePowerOnButton");
    // In mode 4 the caption editor shows the record's summary, one line per entry, with unknown
    // entries marked as such.
    EXPECT_TRUE(editorText().startsWith(QStringLiteral("[01]:小号>> C\n[02]:计算机无信息记录(设备端未知)\n")));
}

} // namespace
