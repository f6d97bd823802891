/*
 * Drives the window's address-book panel through widgets found by object name, and after each
 * action checks the list rows, the group caption, the recorded messages and the bytes of data.txt
 * and savefiles/Lv1Checked.TXT. Every file a test needs is written before start(), which opens the
 * window over them. fileBytes gives "<missing>" for an absent file, so an empty string means the
 * file exists and is empty. The recorder keeps the messages shown; answerNext(true) makes the next
 * question answer yes, and without it a question answers no.
 */
#include <gtest/gtest.h>

#include <functional>

#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QTreeWidget>

#include "window_fixture.h"
#include "app/addressing/addressbookpanel.h"
#include "text/codepage.h"

namespace {

class AddressBookWindow : public AddressingWindow {
protected:
    QTreeWidget* list() { return find<QTreeWidget>("ListView1"); }
    QLineEdit* code() { return find<QLineEdit>("Text8_0"); }
    QLineEdit* description() { return find<QLineEdit>("Text8_1"); }
    QString caption() { return find<QGroupBox>("Frame13")->title(); }
    QStringList rows()
    {
        QStringList out;
        for (int i = 0; i < list()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = list()->topLevelItem(i);
            // Renders a row as its column-0 check mark, its code and its description, so a checked
            // entry 9 with description B reads "[x]9 B".
            out << (item->checkState(0) == Qt::Checked ? "[x]" : "[ ]") + item->text(0) + " " + item->text(1);
        }
        return out;
    }
    QPoint rowCentre(int row) { return list()->visualItemRect(list()->topLevelItem(row)).center(); }
    void clickRow(int row) { QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rowCentre(row)); }
    void addEntry(const QString& c, const QString& d)
    {
        code()->setText(c);
        description()->setText(d);
        click("AddButton");
    }
};

TEST_F(AddressBookWindow, LoadsEntriesAndCheckMarksAtStartup)
{
    // data.txt alternates code and description lines ended by CR LF, with descriptions in code
    // page 936; the flags file has one digit per entry in list order, so "01" checks only the
    // second entry.
    writeFile("data.txt", "5\r\n" + cp936::encode("样板大厦8楼705客房") + "\r\n9\r\nB\r\n");
    writeFile("savefiles/Lv1Checked.TXT", "01");
    start();
    EXPECT_EQ(rows(), (QStringList{"[ ]5 样板大厦8楼705客房", "[x]9 B"}));
    // The caption wording depends on the action that set it (startup load, add or modify), so each
    // test compares the exact text.
    EXPECT_EQ(caption(), "设备地址队列 -- 共有2条设备地址记录");
    EXPECT_EQ(addressing().input().checkedCodes, QList<QString>{"9"});
}

TEST_F(AddressBookWindow, FirstStartHasAnEmptyBookAndNoCaption)
{
    start();
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(caption(), "");
    // With no data.txt the fields hold a default code and description, and nothing is written
    // until the book changes.
    EXPECT_EQ(code()->text(), "0");
    EXPECT_EQ(description()->text(), "样板大厦8楼705客房");
    EXPECT_EQ(fileBytes("data.txt"), "<missing>");
}

TEST_F(AddressBookWindow, AddModifyAndTheirCaptions)
{
    start();
    addEntry("5", "A");
    // "017" is stored, listed and written back into the field as "17", so codes are kept as
    // numbers, not as the typed text.
    addEntry("017", "B");
    EXPECT_EQ(rows(), (QStringList{"[ ]5 A", "[ ]17 B"}));
    EXPECT_EQ(code()->text(), "17");
    EXPECT_EQ(caption(), "设备地址队列 -- 共有2条记录");
    EXPECT_EQ(fileBytes("data.txt"), "5\r\nA\r\n17\r\nB\r\n");

    // A duplicate selects the existing entry and writes nothing.
    addEntry("5", "C");
    EXPECT_EQ(messages(), QStringList{"|地址码已存在，不能重复！"});
    // The duplicate "5" moves the selection to the existing entry at index 0.
    EXPECT_EQ(addressing().book()->selectedIndex(), 0);
    EXPECT_EQ(fileBytes("data.txt"), "5\r\nA\r\n17\r\nB\r\n");

    // Selecting copies the entry into the fields; Modify keeps the check mark.
    recorder.clear();
    // The check mark is set before the entry is selected, so Modify must carry it over to the
    // renamed entry.
    list()->topLevelItem(1)->setCheckState(0, Qt::Checked);
    clickRow(1);
    EXPECT_EQ(code()->text(), "17");
    EXPECT_EQ(description()->text(), "B");
    code()->setText("18");
    click("ModifyButton");
    EXPECT_EQ(rows(), (QStringList{"[ ]5 A", "[x]18 B"}));
    EXPECT_EQ(caption(), "共有2条记录");
    EXPECT_EQ(fileBytes("data.txt"), "5\r\nA\r\n18\r\nB\r\n");

    // An add leaves the selection where it was: a following Modify changes that entry.
    addEntry("20", "C");
    // The selection stays on index 1 (18 B) after the add, so the Modify gives that entry code 19
    // and the description "C" still in the field.
    EXPECT_EQ(addressing().book()->selectedIndex(), 1);
    code()->setText("19");
    click("ModifyButton");
    EXPECT_EQ(rows(), (QStringList{"[ ]5 A", "[x]19 C", "[ ]20 C"}));
    EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
}

TEST_F(AddressBookWindow, RefusalsLeaveListAndFilesAlone)
{
    writeFile("data.txt", "5\r\nA\r\n");
    start();
    // Each case gives the typed code, the messages expected in order and the text left in the
    // field.
    const struct {
        const char* code;
        QStringList messages;
        const char* shown;
    } cases[] = {
        {"255", {"错误|地址码不能大于254"}, "255"}, // the field itself lets 255 pass
        {"", {"错误|地址码必须是数字"}, ""},
        {"300", {"错误|地址码不能大于255"}, "0"}, // refused while typing, then "0" is added
        {"x", {"错误|地址码必须为0-254的十进制数", "|地址码已存在，不能重复！"}, "0"},
    };
    // The cases share one window and run in order: the fourth one's duplicate message comes from
    // the "0" that the third one added.
    for (const auto& c : cases) {
        recorder.clear();
        code()->setText(QString::fromUtf8(c.code));
        click("AddButton");
        EXPECT_EQ(messages(), c.messages) << c.code;
        EXPECT_EQ(code()->text(), QString::fromUtf8(c.shown));
    }
    // Only "0" of the third case went in.
    EXPECT_EQ(fileBytes("data.txt"), "5\r\nA\r\n0\r\n" + cp936::encode("样板大厦8楼705客房") + "\r\n");
}

TEST_F(AddressBookWindow, CheckMarksAreSavedAndFollowDeletes)
{
    writeFile("data.txt", "1\r\na\r\n2\r\nb\r\n3\r\nc\r\n");
    start();
    list()->topLevelItem(0)->setCheckState(0, Qt::Checked);
    list()->topLevelItem(2)->setCheckState(0, Qt::Checked);
    // Each change of a check mark writes the flags file at once: the first and third entries
    // checked give "101".
    EXPECT_EQ(fileBytes("savefiles/Lv1Checked.TXT"), "101");

    // Right-click on an entry asks; No keeps it.
    QTest::mouseClick(list()->viewport(), Qt::RightButton, {}, rowCentre(0));
    EXPECT_EQ(messages(), QStringList{"|真的要删除地址为 1 的记录吗？"});
    EXPECT_EQ(rows().size(), 3);

    recorder.answerNext(true);
    QTest::mouseClick(list()->viewport(), Qt::RightButton, {}, rowCentre(0));
    EXPECT_EQ(rows(), (QStringList{"[ ]2 b", "[x]3 c"}));
    EXPECT_EQ(fileBytes("data.txt"), "2\r\nb\r\n3\r\nc\r\n");
    // The flags file moves with the list, so a restart checks the same machines.
    EXPECT_EQ(fileBytes("savefiles/Lv1Checked.TXT"), "01");

    recorder.answerNext(true);
    QTest::mouseClick(list()->viewport(), Qt::RightButton, {}, rowCentre(0));
    recorder.answerNext(true);
    QTest::mouseClick(list()->viewport(), Qt::RightButton, {}, rowCentre(0));
    EXPECT_TRUE(rows().isEmpty());
    // Deleting the last entry leaves data.txt present but empty.
    EXPECT_EQ(fileBytes("data.txt"), "");
}

TEST_F(AddressBookWindow, DeleteAndTheMenuKeyAskAndSaveAsTheRightButtonDoes)
{
    // The Delete key, the Menu key and a keyboard context-menu event at (2,2) must each act on the
    // current item, code 2, not on whatever lies at a point.
    const std::function<void(QTreeWidget*)> presses[] = {
        [](QTreeWidget* l) { QTest::keyClick(l, Qt::Key_Delete); },
        [](QTreeWidget* l) { QTest::keyClick(l, Qt::Key_Menu); },
        [](QTreeWidget* l) {
            QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(2, 2), l->mapToGlobal(QPoint(2, 2)));
            QApplication::sendEvent(l, &menu);
        },
    };
    int kind = 0;
    for (const auto& press : presses) {
        SCOPED_TRACE(kind++);
        // Each press kind gets freshly written files, a new window and stop() at the end, so one
        // kind's delete never affects the next.
        writeFile("data.txt", "1\r\na\r\n2\r\nb\r\n3\r\nc\r\n");
        writeFile("savefiles/Lv1Checked.TXT", "011");
        start();
        // Focus lets the key clicks reach the list; the current item decides which entry is asked
        // about.
        list()->setFocus();
        list()->setCurrentItem(list()->topLevelItem(1));
        // No keeps the entry.
        press(list());
        EXPECT_EQ(messages(), QStringList{"|真的要删除地址为 2 的记录吗？"});
        EXPECT_EQ(rows().size(), 3);
        recorder.clear();
        recorder.answerNext(true);
        press(list());
        EXPECT_EQ(messages(), QStringList{"|真的要删除地址为 2 的记录吗？"});
        EXPECT_EQ(rows(), (QStringList{"[ ]1 a", "[x]3 c"}));
        EXPECT_EQ(fileBytes("data.txt"), "1\r\na\r\n3\r\nc\r\n");
        EXPECT_EQ(fileBytes("savefiles/Lv1Checked.TXT"), "01");
        stop();
        recorder.clear();
    }
}

TEST_F(AddressBookWindow, ModifyWithoutSelectionSaysSo)
{
    writeFile("data.txt", "5\r\nA\r\n");
    start();
    // With no selection, Modify refuses and leaves data.txt unchanged.
    list()->clearSelection();
    code()->setText("6");
    click("ModifyButton");
    EXPECT_EQ(messages(), QStringList{"错误|请先在列表中选择要修改的设备地址记录"});
    EXPECT_EQ(fileBytes("data.txt"), "5\r\nA\r\n");
}

} // namespace
