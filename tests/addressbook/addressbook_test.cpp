/*
 * Tests the device address book: its data and check-mark files, its caption texts, the code
 * field's check on every change, and the Add, Modify and Delete edits. File tests use a fixture
 * with a fresh temporary settings folder for each test. Edit tests pass a RecordingOperator, which
 * keeps every message shown and answers questions No unless told otherwise. The last test injects
 * a failure into file renames through SetSaveFaultForTests. It checks that a delete cut short at
 * any point never puts a check mark on an entry that had none.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "addressbook/addressbook.h"
#include "settings/settingsfolder.h"
#include "support/recordingoperator.h"
#include "support/files.h"
#include "text/codepage.h"

namespace {

// An ASSERT only returns from this helper, so the calling test carries on after a failed write.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    ASSERT_TRUE(writeFileBytes(path, bytes));
}

DeviceAddressBook book(std::initializer_list<AddressEntry> entries)
{
    return DeviceAddressBook{QList<AddressEntry>(entries)};
}

// dataPath and flagsPath are the files SaveAddressBook and SaveCheckedFlags write; the flags file
// sits under savefiles.
class AddressBookFiles : public ::testing::Test {
protected:
    QTemporaryDir dir;
    SettingsFolder folder{dir.path()};
    QString dataPath() const { return dir.path() + "/data.txt"; }
    QString flagsPath() const { return dir.path() + "/savefiles/Lv1Checked.TXT"; }
};

// The data file alternates code and description lines, each ending in CR LF, with descriptions in
// code page 936. The flags file holds one character per entry: checked, unchecked, checked gives
// "101".
TEST_F(AddressBookFiles, SavesCodePage936LinesAndFlags)
{
    const DeviceAddressBook b = book({{"5", "样板大厦8楼705客房", true}, {"17", "", false}, {"200", "B", true}});
    ASSERT_TRUE(SaveAddressBook(folder, b));
    ASSERT_TRUE(SaveCheckedFlags(folder, b));
    EXPECT_EQ(fileBytes(dataPath()), "5\r\n" + cp936::encode("样板大厦8楼705客房") + "\r\n17\r\n\r\n200\r\nB\r\n");
    EXPECT_EQ(fileBytes(flagsPath()), "101");

    const auto loaded = LoadAddressBook(folder);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->entries, b.entries);
}

// An empty book saves as zero bytes and loads as an empty book, not as a failure.
TEST_F(AddressBookFiles, EmptyBookGivesEmptyFile)
{
    ASSERT_TRUE(SaveAddressBook(folder, {}));
    EXPECT_EQ(fileBytes(dataPath()), "");
    const auto loaded = LoadAddressBook(folder);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->entries.isEmpty());
}

// Flags are matched to entries by position in the first line of the flags file; a missing file
// leaves every entry unchecked.
TEST_F(AddressBookFiles, FlagsBelongToPositions)
{
    struct Case {
        QByteArray data;
        std::optional<QByteArray> flags;
        QList<bool> checked;
    };
    const Case cases[] = {
        {"5\r\na\r\n9\r\nb\r\n", QByteArray("01"), {false, true}},
        {"5\r\na\r\n9\r\nb\r\n", QByteArray("1"), {true, false}},  // entries beyond the text are clear
        {"5\r\na\r\n9\r\nb\r\n", QByteArray("111"), {true, true}}, // extra flags are ignored
        {"5\r\na\r\n9\r\nb\r\n", std::nullopt, {false, false}},
        {"5\r\na\r\n9\r\nb\r\n", QByteArray("1x\r\n11"), {true, false}}, // only the first line counts
    };
    for (const Case& c : cases) {
        QFile::remove(flagsPath());
        writeBytes(dataPath(), c.data);
        if (c.flags)
            writeBytes(flagsPath(), *c.flags);
        const auto loaded = LoadAddressBook(folder);
        ASSERT_TRUE(loaded);
        QList<bool> checked;
        for (const AddressEntry& e : loaded->entries)
            checked << e.checked;
        // value_or labels the case that has no flags file.
        EXPECT_EQ(checked, c.checked) << c.flags.value_or("<none>").toStdString();
    }
}

TEST_F(AddressBookFiles, MissingOrOddDataFile)
{
    // Check marks alone load nothing.
    writeBytes(flagsPath(), "11");
    EXPECT_FALSE(LoadAddressBook(folder));

    // An odd last line is kept as an entry with an empty description; LF-only files read too.
    writeBytes(dataPath(), "5\na\n9");
    // "5\na\n9" gives two entries, the second with an empty description; it is checked because the
    // "11" flags file written above is still there.
    const auto loaded = LoadAddressBook(folder);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->entries.size(), 2);
    EXPECT_EQ(loaded->entries[1], (AddressEntry{"9", "", true}));

    // The file name is matched without regard to case.
    QFile::remove(dataPath());
    // Only the upper-case name exists now, yet the load finds it.
    writeBytes(dir.path() + "/DATA.TXT", "7\r\nx\r\n");
    ASSERT_TRUE(LoadAddressBook(folder));
    EXPECT_EQ(LoadAddressBook(folder)->entries.first().code, "7");
}

TEST(AddressBookCaption, ThreeTexts)
{
    EXPECT_EQ(AddressBookCaption(BookCaption::Loaded, 3), "设备地址队列 -- 共有3条设备地址记录");
    EXPECT_EQ(AddressBookCaption(BookCaption::Added, 4), "设备地址队列 -- 共有4条记录");
    EXPECT_EQ(AddressBookCaption(BookCaption::Modified, 0), "共有0条记录");
}

// Each refused text carries the same title, Critical icon and replacement "0", only the message
// differs.
TEST(BookCodeField, ChecksOnEveryChange)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"", nullptr},
        {"0", nullptr},
        {"254", nullptr},
        {"255", nullptr}, // accepted here, refused by Add
        {"007", nullptr},
        {"300", "地址码不能大于255"},
        {"a", "地址码必须为0-254的十进制数"},
        {"-3", "地址码必须为0-254的十进制数"},
    };
    for (const auto& c : cases) {
        const FieldCheck verdict = CheckBookCodeField(QString::fromUtf8(c.text));
        EXPECT_EQ(verdict.accepted, c.message == nullptr) << c.text;
        if (c.message) {
            EXPECT_EQ(verdict.message, QString::fromUtf8(c.message));
            EXPECT_EQ(verdict.title, "错误");
            EXPECT_EQ(verdict.icon, Operator::Icon::Critical);
            EXPECT_EQ(verdict.replacement, "0");
        }
    }
}

// codeField is the code as the field shows it after the edit: normalised when accepted, cut to
// three characters when refused.
struct AddCase {
    const char* name;
    QString code;
    QString description;
    bool applied;
    QString message;    // empty: none
    QString codeField;  // the field afterwards
    QString storedDesc; // when applied
};

class AddEntryTest : public ::testing::TestWithParam<AddCase> {};

// The book starts with codes 5 and 9. An accepted add appends an unchecked entry; a refused one
// leaves the book as it was and shows exactly one message with no icon.
TEST_P(AddEntryTest, AppendsOrRefuses)
{
    const AddCase& c = GetParam();
    DeviceAddressBook b = book({{"5", "a", true}, {"9", "b", false}});
    const DeviceAddressBook before = b;
    RecordingOperator op;
    const BookEdit edit = AddEntry(b, c.code, c.description, op);
    EXPECT_EQ(edit.applied, c.applied);
    EXPECT_EQ(edit.codeField, c.codeField);
    if (c.applied) {
        ASSERT_EQ(b.entries.size(), 3);
        EXPECT_EQ(b.entries.last(), (AddressEntry{c.codeField, c.storedDesc, false}));
        EXPECT_EQ(edit.descriptionField, c.storedDesc);
        EXPECT_TRUE(op.messages().isEmpty());
    } else {
        EXPECT_EQ(b.entries, before.entries);
        ASSERT_EQ(op.messages().size(), 1);
        EXPECT_EQ(op.messages().first().text, c.message);
        EXPECT_EQ(op.messages().first().icon, Operator::Icon::None);
    }
}

// A description of 33 characters is kept whole, while one of 34 is cut to 30.
const QString k33 = QString(33, QChar(u'房'));
const QString k34 = QString(34, QChar(u'房'));

// Each case's name becomes its test name. "1234" is cut to "123" before it is read, "12.9" becomes
// 12, "6.5" becomes 6, and "2555" is cut to "255" and then refused as too large.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddEntryTest,
    ::testing::Values(
        AddCase{"plain", "17", "x", true, {}, "17", "x"}, AddCase{"zero", "0", "x", true, {}, "0", "x"},
        AddCase{"highest", "254", "x", true, {}, "254", "x"}, AddCase{"leadingZeros", "017", "x", true, {}, "17", "x"},
        AddCase{"sign", "+17", "x", true, {}, "17", "x"}, AddCase{"blanks", " 7 ", "x", true, {}, "7", "x"},
        AddCase{"halfToEven", "6.5", "x", true, {}, "6", "x"}, AddCase{"cutToThree", "1234", "x", true, {}, "123", "x"},
        AddCase{"cutThenNumber", "12.9", "x", true, {}, "12", "x"},
        AddCase{"description33Kept", "17", k33, true, {}, "17", k33},
        AddCase{"description34CutTo30", "17", k34, true, {}, "17", k34.left(30)},
        AddCase{"empty", "", "x", false, "地址码必须是数字", "", {}},
        AddCase{"letters", "ab", "x", false, "地址码必须是数字", "ab", {}},
        AddCase{"negative", "-1", "x", false, "地址码必须是数字", "-1", {}},
        AddCase{"255", "255", "x", false, "地址码不能大于254", "255", {}},
        AddCase{"2555CutTo255", "2555", "x", false, "地址码不能大于254", "255", {}},
        AddCase{"duplicate", "9", "x", false, "地址码已存在，不能重复！", "9", {}},
        AddCase{"duplicateOtherForm", "009", "x", false, "地址码已存在，不能重复！", "9", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AddEntry, DuplicateSelectsTheExistingEntry)
{
    DeviceAddressBook b = book({{"5", "a", false}, {"9", "b", false}});
    RecordingOperator op;
    const BookEdit edit = AddEntry(b, "9", "x", op);
    // The duplicate code belongs to entry 1, so the edit asks for that row to be selected.
    EXPECT_EQ(edit.select, 1);
    EXPECT_EQ(op.messages().first().title, "");
}

TEST(ModifyEntry, KeepsCheckAndCutsDescriptionAt60)
{
    const QString k60 = QString(60, QChar(u'楼'));
    const QString k61 = k60 + "x";
    RecordingOperator op;

    DeviceAddressBook b = book({{"5", "a", true}, {"9", "b", false}});
    // Without changing the code: the entry is no duplicate of itself.
    BookEdit edit = ModifyEntry(b, 0, "5", k60, op);
    EXPECT_TRUE(edit.applied);
    EXPECT_EQ(b.entries[0], (AddressEntry{"5", k60, true}));

    // "07" is stored as "7", and the 61-character description is cut to 60; the check mark stays.
    edit = ModifyEntry(b, 0, "07", k61, op);
    EXPECT_TRUE(edit.applied);
    EXPECT_EQ(b.entries[0], (AddressEntry{"7", k60, true}));
    EXPECT_EQ(edit.codeField, "7");
    EXPECT_TRUE(op.messages().isEmpty());

    // Taking another entry's code selects that entry and changes nothing.
    const DeviceAddressBook before = b;
    edit = ModifyEntry(b, 0, "9", "z", op);
    EXPECT_FALSE(edit.applied);
    // Code 9 already belongs to entry 1, so entry 1 is selected and entry 0 is left as it was.
    EXPECT_EQ(edit.select, 1);
    EXPECT_EQ(b.entries, before.entries);
    EXPECT_EQ(op.messageTexts(), QStringList{"地址码已存在，不能重复！"});
}

TEST(ModifyEntry, RefusesWithoutSelectionOrWithBadCode)
{
    DeviceAddressBook b = book({{"5", "a", true}});
    const DeviceAddressBook before = b;
    RecordingOperator op;
    EXPECT_FALSE(ModifyEntry(b, -1, "6", "x", op).applied);
    EXPECT_FALSE(ModifyEntry(b, 0, "255", "x", op).applied);
    EXPECT_FALSE(ModifyEntry(b, 0, "", "x", op).applied);
    // The code is checked first, as on Add, and the field shows it cut to three characters.
    EXPECT_EQ(ModifyEntry(b, -1, "2555", "x", op).codeField, "255");
    EXPECT_EQ(b.entries, before.entries);
    EXPECT_EQ(op.messageTexts(), (QStringList{"请先在列表中选择要修改的设备地址记录", "地址码不能大于254",
                                              "地址码必须是数字", "地址码不能大于254"}));
}

TEST(DeleteEntry, AsksWithNoAsDefault)
{
    DeviceAddressBook b = book({{"5", "a", true}, {"9", "b", false}});
    RecordingOperator op;
    // The recorder's default answer is No, so nothing is removed.
    EXPECT_FALSE(DeleteEntry(b, 1, op)); // the recorder answers No
    EXPECT_EQ(b.entries.size(), 2);
    op.answerNext(true);
    EXPECT_TRUE(DeleteEntry(b, 1, op));
    EXPECT_EQ(b.entries, (QList<AddressEntry>{{"5", "a", true}}));
    ASSERT_EQ(op.messages().size(), 2);
    EXPECT_EQ(op.messages()[1].text, "真的要删除地址为 9 的记录吗？");
    EXPECT_EQ(op.messages()[1].icon, Operator::Icon::Question);
    EXPECT_TRUE(op.messages()[1].question);
    // Index -1 is refused without removing anything.
    EXPECT_FALSE(DeleteEntry(b, -1, op));
}

// A delete saves two files. Whichever of its saves is the last to land (a
// crash, a full disk), a loaded book never has a check mark on an entry the
// operator had not checked.
TEST_F(AddressBookFiles, DeleteNeverMovesCheckMarksWhereverItStops)
{
    // flags gives the check marks of the five entries before the delete; deleted is the index
    // removed.
    struct Case {
        const char* name;
        QString flags; // of the five entries before the delete
        int deleted;
    };
    const Case cases[] = {
        {"firstCheckedOthersNot", "10000", 0},
        {"firstUncheckedOthersChecked", "01111", 0},
        {"middleUncheckedNeighbourChecked", "00101", 1},
        {"alternating", "10101", 2},
        {"lastOne", "01010", 4},
        // Marks shorter than the book: entries added later carry none.
        {"newEntriesUnmarked", "011", 1},
    };
    for (const Case& c : cases) {
        DeviceAddressBook before;
        // The entries have codes 10 to 14; an entry beyond the flags string is unchecked.
        for (int i = 0; i < 5; ++i)
            before.entries.append(
                {QString::number(10 + i), QStringLiteral("d"), i < c.flags.size() && c.flags[i] == u'1'});
        DeviceAddressBook after = before;
        after.entries.removeAt(c.deleted);
        // landed is how many renames succeed before the rest fail; all three succeeding is the
        // only full success, so failed is empty only for landed 3.
        for (int landed = 0; landed <= 3; ++landed) {
            SCOPED_TRACE(std::string(c.name) + " saves landed: " + std::to_string(landed));
            ASSERT_TRUE(SaveAddressBook(folder, before));
            // The flags are written raw, so the file can be shorter than the book.
            ASSERT_TRUE(folder.writeSaveValue("Lv1Checked.TXT", c.flags));
            int renames = 0;
            // The hook fails a step by returning true; only Rename steps are counted.
            SetSaveFaultForTests([&renames, landed](SaveStep step, const QString&) {
                return step == SaveStep::Rename && ++renames > landed;
            });
            const QString failed = SaveAfterDelete(folder, after, c.deleted);
            // The hook is cleared so the next round's setup saves do not fail.
            SetSaveFaultForTests({});
            EXPECT_EQ(failed.isEmpty(), landed >= 3);

            const auto loaded = LoadAddressBook(folder);
            ASSERT_TRUE(loaded);
            // Each loaded entry must match an earlier entry by code and may be checked only if
            // that entry was.
            for (const AddressEntry& e : loaded->entries) {
                const auto was = std::find_if(before.entries.begin(), before.entries.end(),
                                              [&e](const AddressEntry& b) { return b.code == e.code; });
                ASSERT_NE(was, before.entries.end());
                EXPECT_TRUE(!e.checked || was->checked) << e.code.toStdString() << " gained a check mark";
            }
            if (landed >= 3) {
                // Only a save that landed fully is expected to match the book after the delete.
                EXPECT_EQ(loaded->entries, after.entries);
            }
        }
    }
}

} // namespace
