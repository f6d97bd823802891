/*
 * Tests the numbered command entries that send a frame and then post a notice, the power-on list,
 * and the last-operation text. For each entry the test checks the exact writes, the single done
 * notice, the absence of messages and that the link is closed again. It also checks the refusals
 * when the addressing input gives no target, and the entries that send nothing by themselves. The
 * power-on test rebuilds each expected frame from the row index instead of listing it. Each case
 * compares only the writes added since a count taken before the call.
 */
#include <gtest/gtest.h>

#include "support/linefixture.h"
#include "maintenance/othercommands.h"

namespace {

using OtherCommands = LineTest;

// A value-initialized AddressingInput. Each case named "broadcast" uses this.
AddressingInput broadcast()
{
    return {};
}

AddressingInput address(const QString& text)
{
    return {AddressingMode::Specified, text, {}};
}

// Queue mode carries its codes in the third field and leaves the address text empty.
AddressingInput queue(QList<QString> codes)
{
    return {AddressingMode::Queue, QString(), std::move(codes)};
}

const QString kDone = QStringLiteral("操作完成");

TEST_F(OtherCommands, EntriesSendTheirFrameThenTheNotice)
{
    struct Case {
        const char* name;
        int entry; // 0 is ⒈
        AddressingInput input;
        // Each element is one separate write seen by the peer. In queue mode, ⒖ packs the codes
        // into its single frame, while ⒏ and ⒑ send them as a second write.
        QList<QByteArray> writes;
    } cases[] = {
        {"⒔ broadcast", 12, broadcast(), {hex("5A5BFF13000C00")}},
        {"⒏ address 5", 7, address("5"), {hex("5A5B05190000")}},
        {"⒐ address 5", 8, address("5"), {hex("5A5B05190100")}},
        {"⒑ address 7", 9, address("7"), {hex("5A5B07150500")}},
        {"⒖ queue: one write", 14, queue({"1", "2", "3"}), {hex("5A5BFF13001003010203")}},
        {"⒏ queue: two writes", 7, queue({"1", "2", "3"}), {hex("5A5BFF190003"), hex("010203")}},
        {"⒑ queue: two writes", 9, queue({"1", "2", "3"}), {hex("5A5BFF150503"), hex("010203")}},
        {"⒒", 10, broadcast(), {hex("5A5BFF13000800")}},
        {"⒓", 11, broadcast(), {hex("5A5BFF13000A00")}},
        {"⒕", 13, broadcast(), {hex("5A5BFF13000D00")}},
        {"⒗", 15, broadcast(), {hex("5A5BFF13000E00")}},
        {"⒘", 16, broadcast(), {hex("5A5BFF13000F00")}},
        {"⒙", 17, broadcast(), {hex("5A5BFF13000900")}},
        {"⒚ same code as ⒓", 18, broadcast(), {hex("5A5BFF13000A00")}},
        {"⒛ address 5", 19, address("5"), {hex("5A5B0513001100")}},
    };
    QByteArray all;
    QList<QByteArray> allWrites;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        op.clear();
        // writes() keeps growing across cases, so only the slice after this count belongs to the
        // current entry.
        const qsizetype before = writes().size();
        EXPECT_TRUE(RunSendingEntry(link, op, c.input, c.entry));
        EXPECT_EQ(writes().mid(before), c.writes);
        EXPECT_EQ(op.notices(), QStringList{kDone});
        EXPECT_TRUE(op.messages().isEmpty());
        EXPECT_FALSE(link.isOpen());
    }
    onLine();
}

TEST_F(OtherCommands, NothingGoesOutWhenTheTargetCannotBeResolved)
{
    // An empty queue, an empty address and a negative address must each fail with exactly one
    // message and no notice.
    const AddressingInput inputs[] = {queue({}), address(""), address("-3")};
    for (const AddressingInput& input : inputs) {
        op.clear();
        EXPECT_FALSE(RunSendingEntry(link, op, input, 19));
        EXPECT_EQ(op.messages().size(), 1);
        EXPECT_TRUE(op.notices().isEmpty());
    }
    // Checked after the loop: none of the three refusals reached the line.
    EXPECT_TRUE(writes().isEmpty());
    // The dialog and read-back entries send nothing by themselves.
    for (int entry = 0; entry < 7; ++entry)
        EXPECT_FALSE(RunSendingEntry(link, op, broadcast(), entry));
    EXPECT_TRUE(writes().isEmpty());
}

TEST_F(OtherCommands, PowerOnListEntries)
{
    // Rows 0 to 7 send save flag 1 with code i, and rows after 8 send save 0 with code i - 9; row
    // 13, for example, gives save 0 and code 4. Rows 8 and 17 are cancel rows that return false,
    // send nothing and post no notice.
    for (int i = 0; i < othercommands::kPowerOnEntries; ++i) {
        SCOPED_TRACE(i);
        op.clear();
        const qsizetype before = writes().size();
        const bool cancel = i == 8 || i == 17;
        EXPECT_EQ(SendPowerOnItems(link, op, broadcast(), i), !cancel);
        QList<QByteArray> expected;
        if (!cancel) {
            const quint8 save = i <= 7 ? 1 : 0;
            const quint8 code = static_cast<quint8>(i <= 7 ? i : i - 9);
            QByteArray frame = hex("5A5BFF13");
            frame.append(char(save));
            frame.append(char(code));
            frame.append('\0');
            expected << frame;
        }
        EXPECT_EQ(writes().mid(before), expected);
        EXPECT_EQ(op.notices(), cancel ? QStringList{} : QStringList{kDone});
    }
    // Row 8's label is preceded by exactly 21 spaces.
    EXPECT_EQ(othercommands::PowerOnEntryText(8), QString(21, u' ') + QStringLiteral("取消退出"));
    EXPECT_EQ(othercommands::PowerOnEntryText(13), QStringLiteral("仅开台标（不保存）"));
    onLine();
}

TEST_F(OtherCommands, PowerOnListSendsTheQueueAsASecondWrite)
{
    // Row 3 gives save 1 and code 3. The final byte, which is 0 for a broadcast, becomes 3 here,
    // the number of codes, and the codes follow as their own write.
    EXPECT_TRUE(SendPowerOnItems(link, op, queue({"1", "2", "3"}), 3));
    EXPECT_EQ(writes(), (QList<QByteArray>{hex("5A5BFF13010303"), hex("010203")}));
    onLine();
}

TEST(OtherCommandsText, LastOperationLineKeepsTheBlankAfterTheNumber)
{
    // Both expected strings start with a space and have two spaces after the arrow, so a trimmed
    // or re-spaced result fails.
    EXPECT_EQ(othercommands::LastOperationText(9), QStringLiteral(" 最后一次操作 →  设备重启"));
    EXPECT_EQ(othercommands::LastOperationText(1), QStringLiteral(" 最后一次操作 →  修改波特率"));
}

} // namespace
