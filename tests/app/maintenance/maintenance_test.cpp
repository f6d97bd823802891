/*
 * Tests the maintenance entries of the other-functions panel against the scripted peer. The
 * covered paths are the last-operation label, writing an address through Form2, the baud menu
 * after two confirmations, reading parameters across rates, and a noisy line. They also cover
 * Form2 being hidden before the final message, the factory reset dialog, the power-on list, and
 * the status report shown in Form2. Each test opens the panel with startWithController(), queues
 * answers for the questions, clicks an entry and checks the bytes, the saved files and the
 * widgets.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTextEdit>

#include "window_fixture.h"
#include "maintenance/othercommands.h"
#include "app/common/form2.h"
#include "app/maintenance/maintenancecontroller.h"
#include "app/maintenance/otherfunctionspanel.h"
#include "link/timing.h"

namespace {

// The window with the maintenance controller hooked up as the window will
// hook it: the entries, the baud list's picks and Form2's two roles.
class MaintenanceWindow : public AddressingWindow {
protected:
    void SetUp() override
    {
        AddressingWindow::SetUp();
        // The link timing is scaled to 0.1 after the base setup and restored after the base
        // teardown.
        timing::setScale(0.1);
    }
    void TearDown() override
    {
        AddressingWindow::TearDown();
        timing::setScale(1.0);
    }
    void startWithController()
    {
        start();
        controller = &window->maintenance();
        // Opens the other-functions panel; the recorder is cleared so boxes shown at startup are
        // not counted.
        addressing().otherFunctions()->toggle();
        recorder.clear();
    }
    void answer(std::initializer_list<bool> answers)
    {
        // Queues one answer per coming question, in order.
        for (bool yes : answers)
            recorder.answerNext(yes);
    }
    void clickEntry(int entry)
    {
        // Entries are labels, so they are clicked with the mouse, not through a button's click().
        QTest::mouseClick(addressing().otherFunctions()->entry(entry), Qt::LeftButton);
        settle();
    }
    QString lastOperation() { return find<QLabel>("Label19")->text(); }
    QByteArray line(int bytes)
    {
        peer.waitForBytes(bytes, 3000);
        return peer.received().toHex().toUpper();
    }
    // Uppercased to match line(), which returns uppercase hex.
    static QByteArray hex(const char* h) { return QByteArray(h).toUpper(); }
    template <class T> T* inForm2(const QString& name) const { return window->form2()->findChild<T*>(name); }
    // The baud index saved in BTL.TXT, as text.
    QString btl() const { return QString::fromLatin1(fileBytes("savefiles/BTL.TXT")); }

    MaintenanceController* controller = nullptr;
};

TEST_F(MaintenanceWindow, LastOperationLine)
{
    startWithController();
    EXPECT_EQ(lastOperation(), QStringLiteral("其它功能"));
    clickEntry(9);
    EXPECT_EQ(lastOperation(), QStringLiteral(" 最后一次操作 →  设备重启"));
    // Entry 9 sends one six-byte frame and names itself on the label.
    EXPECT_EQ(line(6), hex("5A5BFF150500"));
    // Help leaves the line; ⒉ answered No writes it all the same.
    clickEntry(OtherFunctionsPanel::kHelpEntry);
    EXPECT_EQ(lastOperation(), QStringLiteral(" 最后一次操作 →  设备重启"));
    // Yes then No: the label is updated anyway, but the baud menu stays closed and nothing more is
    // sent.
    answer({true, false});
    clickEntry(1);
    EXPECT_EQ(lastOperation(), QStringLiteral(" 最后一次操作 →  修改波特率"));
    EXPECT_FALSE(controller->baudMenu()->isVisible());
    EXPECT_EQ(messages().size(), 2);
    EXPECT_EQ(line(6), hex("5A5BFF150500"));
}

TEST_F(MaintenanceWindow, LastOperationLineShowsItsWholeText)
{
    startWithController();
    auto* label = find<QLabel>("Label19");
    // The label's text ends with the entry caption minus its first character, and the label is
    // wide enough to show it whole.
    for (int entry : {13, 1}) { // "打开静止字幕", "修改波特率": the ones seen cut
        clickEntry(entry);
        EXPECT_TRUE(label->text().endsWith(othercommands::EntryCaption(entry).mid(1))) << entry;
        EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text()))
            << label->text().toStdString();
        EXPECT_EQ(label->toolTip(), label->text());
    }
}

TEST_F(MaintenanceWindow, WriteAddressFromTheDialog)
{
    startWithController();
    clickEntry(0);
    Form2* form2 = window->form2();
    ASSERT_TRUE(form2->isVisible());
    EXPECT_TRUE(inForm2<QWidget>("WriteAddressRole")->isVisible());
    EXPECT_FALSE(form2->textBox()->isVisible());
    auto* box = inForm2<QLineEdit>("AddressBox");
    EXPECT_EQ(box->text(), "0");
    EXPECT_TRUE(inForm2<QPushButton>("WriteAddressButton")->isDefault());
    // "12.5" is sent as address 0x0C, and the address field takes "12".
    box->setText("12.5");
    answer({true});
    QTest::mouseClick(inForm2<QPushButton>("WriteAddressButton"), Qt::LeftButton);
    settle();
    EXPECT_EQ(line(6), hex("5A5BFF11000C"));
    EXPECT_EQ(addressing().addressField()->text(), "12");
    EXPECT_FALSE(form2->isVisible());

    // A refused address closes the dialog and leaves Text1.
    clickEntry(0);
    // 254.6 is refused with an error box, the dialog closes, and neither the field nor the line
    // changes.
    inForm2<QLineEdit>("AddressBox")->setText("254.6");
    QTest::mouseClick(inForm2<QPushButton>("WriteAddressButton"), Qt::LeftButton);
    settle();
    EXPECT_EQ(messages().last(), QStringLiteral("错误|地址码不能大于254"));
    EXPECT_FALSE(form2->isVisible());
    EXPECT_EQ(addressing().addressField()->text(), "12");
    EXPECT_EQ(line(6), hex("5A5BFF11000C"));
}

TEST_F(MaintenanceWindow, BaudListAfterTwoYes)
{
    startWithController();
    answer({true, true});
    clickEntry(1);
    ASSERT_TRUE(controller->baudMenu()->isVisible());
    // The fifth item sets 19200. The frame goes out at the old 115200, and then the line, BTL.TXT,
    // the list and the label move to the new rate.
    controller->baudMenu()->actions().at(4)->trigger();
    settle();
    EXPECT_EQ(line(6), hex("5A5BFF177704"));
    EXPECT_EQ(peer.speedsSeen().last(), 115200); // sent at the machines' old rate
    EXPECT_EQ(ctx->link.lineSettings(), "19200,N,8,1");
    EXPECT_EQ(btl(), "4");
    EXPECT_EQ(window->baudList()->currentIndex(), 4);
    EXPECT_TRUE(find<QLabel>("Label25")->text().endsWith(QStringLiteral("  波特率：19200BPS")));

    // With Form2 showing (here the help window) a pick sends nothing; list and
    // label stay with the line's rate.
    clickEntry(OtherFunctionsPanel::kHelpEntry);
    ASSERT_TRUE(window->form2()->isVisible());
    answer({true, true});
    clickEntry(1);
    // With Form2 open in any role, a menu pick changes nothing.
    controller->baudMenu()->actions().at(2)->trigger();
    settle();
    EXPECT_EQ(line(6), hex("5A5BFF177704"));
    EXPECT_EQ(ctx->link.lineSettings(), "19200,N,8,1");
    EXPECT_EQ(btl(), "4");
    EXPECT_EQ(window->baudList()->currentIndex(), 4);
    EXPECT_TRUE(find<QLabel>("Label25")->text().endsWith(QStringLiteral("  波特率：19200BPS")));
}

TEST_F(MaintenanceWindow, ReadParametersTakesRateAndAddress)
{
    const QByteArray probe = QByteArray::fromHex("5A5BFF120000");
    const QByteArray version = QByteArray::fromHex("5A5BFF100102");
    ScriptedPeer* p = &peer;
    // The peer answers only at 19200, so the read has to try rates until it reaches that one. 0x0C
    // gives address 12, and 0x78 (120) gives version V120.
    peer.setRule([p, probe, version](const QByteArray& received) -> QList<ScriptedPeer::Send> {
        if (p->lineSpeed() != 19200)
            return {};
        if (received.endsWith(probe))
            return {{1, "\x0C"}};
        if (received.endsWith(version))
            return {{1, "\x78"}};
        return {};
    });
    startWithController();
    answer({true});
    clickEntry(3);
    EXPECT_EQ(addressing().addressField()->text(), "12");
    EXPECT_EQ(window->baudList()->currentIndex(), 4);
    EXPECT_EQ(btl(), "4");
    EXPECT_EQ(ctx->link.lineSettings(), "19200,N,8,1");
    EXPECT_EQ(messages().last(),
              QStringLiteral("|       成功读出!\r\n\r\n版本号：V120\r\n波特率：19200 BPS\r\n地址码：12 (十进制)"));
    // The version is asked twice, as the rate was: one byte could be anything.
    EXPECT_TRUE(peer.received().endsWith(QByteArray::fromHex("5A5BFF1777045A5BFF1001025A5BFF100102")));
}

// A line that drips bytes is no machine: the window says so with what came,
// and neither the rate nor the address field takes the noise.
TEST_F(MaintenanceWindow, ReadParametersOnANoisyLineChangesNothing)
{
    QList<ScriptedPeer::Send> drip;
    // 400 single bytes from the digits '0' to '6' answer the probe, none of them a valid reply.
    for (int i = 0; i < 400; ++i)
        drip.append({50, QByteArray(1, char(0x30 + i % 7))});
    peer.answer(QByteArray::fromHex("5A5BFF120000"), drip);
    startWithController();
    const QString address = addressing().addressField()->text();
    const int rate = window->baudList()->currentIndex();
    answer({true});
    clickEntry(3);
    // The error starts with "unrecognised answer", and the field, the list and the saved rate keep
    // their values.
    EXPECT_TRUE(messages().last().startsWith(QStringLiteral("错误|应答无法识别"))) << messages().last().toStdString();
    EXPECT_EQ(addressing().addressField()->text(), address);
    EXPECT_EQ(window->baudList()->currentIndex(), rate);
    EXPECT_NE(btl(), "0");
}

TEST_F(MaintenanceWindow, ReadParametersHidesForm2BeforeItsLastMessage)
{
    const QByteArray probe = QByteArray::fromHex("5A5BFF120000");
    struct Case {
        const char* name;
        bool machine;
        QString last;
    } cases[] = {
        {"found", true, QStringLiteral("读取设备版本信息错误，设备可能为早期版本！")},
        {"no machine", false, QStringLiteral("通信错误，请检查通信端口及连接线等是否正确")},
    };
    startWithController();
    Form2* form2 = window->form2();
    QList<bool> form2Shown; // at each message box
    // Questions still go to the recorder. Each other box also records whether Form2 was visible
    // when it was shown.
    window->guiOperator().setInterceptor(
        [&](const QString& text, const QString& title, Operator::Icon icon, bool question) {
            if (question)
                return recorder.confirm(text, title, icon, false);
            form2Shown << form2->isVisible();
            recorder.message(text, title, icon);
            return false;
        });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer* p = &peer;
        const bool machine = c.machine;
        // The machine, when present, answers only the probe at 9600, and never the version
        // request.
        peer.setRule([p, probe, machine](const QByteArray& received) -> QList<ScriptedPeer::Send> {
            if (machine && p->lineSpeed() == 9600 && received.endsWith(probe))
                return {{1, "\x0C"}};
            return {};
        });
        clickEntry(0); // the write-address dialog is open
        ASSERT_TRUE(form2->isVisible());
        form2Shown.clear();
        answer({true});
        clickEntry(3);
        EXPECT_EQ(shownTexts().last(), c.last);
        // Exactly one final box, shown after Form2 was hidden.
        EXPECT_EQ(form2Shown, QList<bool>{false});
        EXPECT_FALSE(form2->isVisible());
    }
}

TEST_F(MaintenanceWindow, FactoryResetFromTheDialog)
{
    startWithController();
    clickEntry(4);
    Form2* form2 = window->form2();
    ASSERT_TRUE(inForm2<QWidget>("ResetOptions")->isVisible());
    EXPECT_FALSE(inForm2<QWidget>("WriteAddressRole")->isVisible());
    auto* list = inForm2<QComboBox>("ResetBaudList");
    EXPECT_FALSE(list->isEnabled());
    // The rate list is disabled until RateCheck is ticked, and starts at index 2 (4800).
    EXPECT_EQ(list->currentIndex(), 2);
    EXPECT_EQ(inForm2<QLabel>("ResetRateLabel")->text(), " 4800BPS");

    // Nothing checked: the message, and the dialog stays.
    QTest::mouseClick(inForm2<QPushButton>("ResetOkButton"), Qt::LeftButton);
    settle();
    EXPECT_EQ(messages().last(), QStringLiteral("|还没有选择项，至少得选择一项！"));
    EXPECT_TRUE(form2->isVisible());

    inForm2<QCheckBox>("RateCheck")->click();
    EXPECT_TRUE(list->isEnabled());
    list->setCurrentIndex(5);
    EXPECT_EQ(inForm2<QLabel>("ResetRateLabel")->text(), " 38400BPS");
    answer({true});
    QTest::mouseClick(inForm2<QPushButton>("ResetOkButton"), Qt::LeftButton);
    settle();
    QByteArray eight;
    for (int i = 0; i < 8; ++i)
        eight += "5A5BFF177705";
    // Eight identical six-byte frames, 48 bytes. After them, BTL.TXT, the line, the list and the
    // label all move to 38400.
    EXPECT_EQ(line(48), eight);
    EXPECT_EQ(btl(), "5");
    EXPECT_EQ(ctx->link.lineSettings(), "38400,N,8,1");
    EXPECT_EQ(window->baudList()->currentIndex(), 5);
    EXPECT_TRUE(find<QLabel>("Label25")->text().endsWith(QStringLiteral("  波特率：38400BPS")));
    EXPECT_FALSE(form2->isVisible());
}

TEST_F(MaintenanceWindow, PowerOnList)
{
    startWithController();
    QComboBox* combo20 = controller->powerOnList();
    EXPECT_FALSE(combo20->isEnabled());
    // Eighteen items, index 7 at start, disabled, and nothing sent until entry 5 is clicked.
    EXPECT_EQ(combo20->currentIndex(), 7);
    EXPECT_EQ(combo20->count(), 18);
    EXPECT_TRUE(peer.received().isEmpty());

    clickEntry(5);
    EXPECT_TRUE(combo20->isEnabled());
    ASSERT_TRUE(controller->powerOnMenu()->isVisible());
    // It drops down below the entry "⒍", where the screen has room for it.
    const QLabel* six = addressing().otherFunctions()->entry(5);
    const int sixBottom = six->mapToGlobal(six->rect().bottomLeft()).y();
    const QRect menu = controller->powerOnMenu()->geometry();
    // The position is checked only when the screen has room below the entry.
    if (sixBottom + menu.height() <= controller->powerOnMenu()->screen()->availableGeometry().bottom()) {
        EXPECT_GT(menu.top(), sixBottom);
    }
    controller->powerOnMenu()->actions().at(13)->trigger();
    settle();
    // Action 13 sends one seven-byte frame and moves the list to 13.
    EXPECT_EQ(line(7), hex("5A5BFF13000400"));
    EXPECT_EQ(combo20->currentIndex(), 13);

    // "取消退出", Form2 showing in any role and a port list on "关闭" send nothing.
    controller->powerOnMenu()->actions().at(17)->trigger();
    clickEntry(OtherFunctionsPanel::kHelpEntry);
    ASSERT_TRUE(window->form2()->isVisible());
    controller->powerOnMenu()->actions().at(3)->trigger();
    settle();
    window->form2()->close();
    window->portList()->setCurrentIndex(0);
    controller->powerOnMenu()->actions().at(3)->trigger();
    settle();
    EXPECT_EQ(line(7), hex("5A5BFF13000400"));
}

TEST_F(MaintenanceWindow, StatusReportInForm2)
{
    QByteArray body = QByteArray::fromHex("B0A1B0A2");
    // The peer answers the request with a three-byte send and then a 43-byte body, 4 bytes
    // followed by 39 zero bytes.
    body += QByteArray(39, '\0');
    peer.answer(QByteArray::fromHex("5A5B0584FE"), {{5, QByteArray::fromHex("000400")}, {30, body}});
    startWithController();
    addressing().addressField()->setText("5");
    clickEntry(6);
    Form2* form2 = window->form2();
    ASSERT_TRUE(form2->isVisible());
    EXPECT_EQ(form2->windowTitle(), QStringLiteral("字幕信息"));
    EXPECT_TRUE(form2->textBox()->toPlainText().contains(QStringLiteral("滚动信息：啊阿\n滚动字符总数：2\n")));
    // The report role makes Form2 and its text box larger than the dialog opened next.
    EXPECT_EQ(form2->size(), QSize(window->px(8600), window->px(9500)));
    EXPECT_EQ(form2->textBox()->size(), QSize(window->px(8300), window->px(8600)));
    EXPECT_EQ(line(5), hex("5A5B0584FE"));
    // The dialog that follows is laid out without the report's borders.
    clickEntry(0);
    EXPECT_LT(form2->width(), window->px(8600));

    // An empty field sends nothing.
    peer.clearReceived();
    addressing().addressField()->setText("");
    clickEntry(6);
    clickEntry(2);
    // With an empty address field, neither entry 6 nor entry 2 sends anything, and the last box is
    // the address range error.
    EXPECT_TRUE(peer.received().isEmpty());
    EXPECT_EQ(messages().last(), QStringLiteral("错误|地址码必须为0-255的十进制数"));
}

} // namespace
