/*
 * Tests the three addressing-mode radio buttons and the file that keeps their index, the address
 * field's checks made as the user types, the two send buttons with the bytes the fixture's peer
 * receives, and the port button. checkedOption reads the mode buttons, and NoticeWatch records the
 * notice box's text each time it is shown. Tests that send shrink the link's pauses with
 * timing::setScale and set it back to 1.0 at the end.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTextEdit>

#include "window_fixture.h"
#include "app/addressing/addressbookpanel.h"
#include "link/timing.h"

namespace {

// Gives -1 when no button is checked, which matches none of the expected indexes 0 to 2.
int checkedOption(MainWindow& w)
{
    for (int i = 0; i < 3; ++i) {
        if (w.addressing().modeButtons()[i]->isChecked())
            return i;
    }
    return -1;
}

TEST_F(AddressingWindow, ModeButtonsSaveTheirIndex)
{
    start();
    EXPECT_EQ(checkedOption(*window), 0);
    EXPECT_EQ(fileBytes("savefiles/Gb_Dl_Dz.TXT"), "<missing>"); // nothing saved yet: broadcast
    // The order 1, 2, 0 changes the saved index on every click; the file holds just the decimal
    // digit.
    for (int i : {1, 2, 0}) {
        click(QStringLiteral("Option2_%1").arg(i));
        EXPECT_EQ(fileBytes("savefiles/Gb_Dl_Dz.TXT"), QByteArray::number(i));
    }
}

TEST_F(AddressingWindow, SavedModeComesBackWithTheLayout)
{
    struct Case {
        QByteArray saved;
        int option;
    };
    // A trailing line end is accepted, while "7" (out of range) and "x" (not a number) both fall
    // back to option 0.
    for (const Case& c : {Case{"2", 2}, Case{"1\r\n", 1}, Case{"7", 0}, Case{"x", 0}}) {
        writeFile("savefiles/gb_dl_dz.txt", c.saved); // names are matched without regard to case
        start();
        EXPECT_EQ(checkedOption(*window), c.option) << c.saved.toStdString();
        for (QRadioButton* b : addressing().modeButtons())
            EXPECT_TRUE(b->isEnabled());
        // The window is closed and destroyed so that the next case's start() reads its file again.
        window->close();
        window.reset();
    }
}

TEST_F(AddressingWindow, RestoringFromMinimisedGivesSizeAndSavedMode)
{
    start();
    click("Option2_1");
    // Another run of the program changed the saved mode meanwhile.
    writeFile("savefiles/Gb_Dl_Dz.TXT", "2");
    window->showMinimized();
    QApplication::processEvents();
    window->showNormal();
    QApplication::processEvents();
    // Restoring from minimised reads the saved file again, so the 2 written meanwhile beats the 1
    // clicked earlier.
    EXPECT_EQ(checkedOption(*window), 2);
    EXPECT_EQ(window->size(), QSize(window->px(9600), window->px(7700)));
}

TEST_F(AddressingWindow, AddressFieldRefusesBadTextAtTypingTime)
{
    start();
    QLineEdit* addressField = find<QLineEdit>("Text1");
    EXPECT_EQ(addressField->text(), "0");
    // Refused text puts "0" back into the field; "", "255" and "12.5" pass the typing-time check
    // and are judged only when used.
    const struct {
        const char* typed;
        const char* message; // nullptr: accepted
        const char* shown;
    } cases[] = {
        {"300", "错误|地址码不能大于255", "0"},
        {"abc", "错误|地址码必须为0-255的十进制数", "0"},
        {"-2", "错误|地址码必须为0-255的十进制数", "0"},
        {"255", nullptr, "255"},
        {"", nullptr, ""},
        {"12.5", nullptr, "12.5"},
    };
    for (const auto& c : cases) {
        recorder.clear();
        addressField->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(messages(), c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList()) << c.typed;
        EXPECT_EQ(addressField->text(), QString::fromUtf8(c.shown));
    }
    // The snapshot for the operations carries the field as typed.
    click("Option2_1");
    // Option 1 is the specified-address mode.
    EXPECT_EQ(addressing().input().mode, AddressingMode::Specified);
    EXPECT_EQ(addressing().input().addressText, "12.5");
}

// Records the notice box's text each time it shows.
class NoticeWatch : public QObject {
public:
    explicit NoticeWatch(QWidget* box)
        : m_box(box)
    {
        // The box must be a QTextEdit, since eventFilter casts it to one to read its text.
        box->installEventFilter(this);
    }
    QStringList shown;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == m_box && e->type() == QEvent::Show)
            shown << static_cast<QTextEdit*>(m_box)->toPlainText();
        // Returning false lets the Show event still reach the box.
        return false;
    }

private:
    QWidget* m_box;
};

TEST_F(AddressingWindow, CaptionSwitchButtonsSendToTheChosenTarget)
{
    writeFile("data.txt", "1\r\na\r\n2\r\nb\r\n3\r\nc\r\n4\r\nd\r\n");
    writeFile("savefiles/Lv1Checked.TXT", "1110");
    start();
    NoticeWatch notices(find<QWidget>("Text11"));
    // A small scale shortens the link's pauses so the sends finish within settle().
    timing::setScale(0.05);

    find<QLineEdit>("Text1")->setText("5");
    click("Option2_1");
    click("Command11_1");
    settle();
    // The specified address 5 appears as the third byte of the frame.
    EXPECT_EQ(peer.received().toHex(' '), "5a 5b 05 19 00 00");
    EXPECT_EQ(notices.shown, QStringList{"\n操作完成"});
    // The completion notice is shown and then hidden again.
    EXPECT_FALSE(find<QWidget>("Text11")->isVisible());

    peer.clearReceived();
    click("Option2_2");
    click("Command11_2");
    settle();
    // Waits up to 2000 ms for all nine bytes, since the queue send can still be running after
    // settle(); the three codes of flags "1110" end the frame.
    ASSERT_TRUE(peer.waitForBytes(9, 2000));
    EXPECT_EQ(peer.received().toHex(' '), "5a 5b ff 19 01 03 01 02 03");
    EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
    timing::setScale(1.0);
}

TEST_F(AddressingWindow, EmptyQueueOrEmptyFieldSendsNothing)
{
    start();
    NoticeWatch notices(find<QWidget>("Text11"));
    click("Option2_2");
    click("Command11_1");
    settle();
    click("Option2_1");
    find<QLineEdit>("Text1")->setText("");
    click("Command11_2");
    settle();
    EXPECT_EQ(messages(), (QStringList{"|你选择了“按地址队列”发送方式，但尚未编辑设备地址，或没有选择对象地址！",
                                       "错误|地址码必须为0-255的十进制数"}));
    EXPECT_TRUE(notices.shown.isEmpty());
    EXPECT_TRUE(peer.received().isEmpty());
}

TEST_F(AddressingWindow, PortButtonOpensOnlyTheDropDown)
{
    start();
    QComboBox* combo1 = window->portList();
    click("Command11_0");
    EXPECT_TRUE(combo1->isEnabled());
    EXPECT_TRUE(combo1->view()->isVisible());
    EXPECT_FALSE(combo1->isVisible());
    const QWidget* button = find<QWidget>("Command11_0");
    // The list takes the button's x and width, so its drop-down opens in line with the button.
    EXPECT_EQ(combo1->x(), button->x());
    EXPECT_EQ(combo1->width(), button->width());
    combo1->hidePopup();
}

} // namespace
