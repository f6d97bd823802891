/*
 * Tests how an address field's text is checked and turned into an address byte, how a send target
 * is resolved for broadcast, one specified address or a queue of address-book codes, and how
 * queued codes are written out as text. CheckAddressField returns a verdict with message, title,
 * icon and replacement text, and AddressFieldValue gives the byte on its own. ResolveTarget
 * combines the mode, the field text and the codes into an address plus queue bytes. When it
 * refuses, it shows exactly one critical message through the operator and returns nothing.
 */
#include <gtest/gtest.h>

#include "link/addressing.h"
#include "support/recordingoperator.h"

namespace {

// Expected message starts, compared with startsWith.
const QString kNotAddress = QStringLiteral("地址码必须为0-255的十进制数");
const QString kAbove255 = QStringLiteral("地址码不能大于255");
const QString kQueueEmpty = QStringLiteral("你选择了“按地址队列”发送方式，但尚未编辑设备地址，或没有选择对象地址！");

// One field text, the byte it should give, and the message it should raise.
struct FieldCase {
    const char* text;
    std::optional<int> byte; // the address byte when accepted
    const char* message;     // nullptr: accepted silently
};

// Which texts the address field takes, what it makes of them and what it says otherwise.
TEST(AddressField, ChecksEveryForm)
{
    // Decimal text with an optional sign, padding spaces and leading zeros passes. Fractions round
    // half to even (2.5 gives 2, 3.5 gives 4) before the range check. So 255.5 rounds to 256 and
    // is refused, while -0.4 rounds to 0 and passes. Empty text passes without a byte.
    const FieldCase cases[] = {
        {"", std::nullopt, nullptr}, // typing: accepted, but no address yet
        {"0", 0, nullptr},
        {"7", 7, nullptr},
        {"255", 255, nullptr},
        {" 42 ", 42, nullptr},
        {"+9", 9, nullptr},
        {"007", 7, nullptr},
        {"2.5", 2, nullptr}, // halves go to the even neighbour
        {"3.5", 4, nullptr},
        {"2.51", 3, nullptr},
        {"2.49", 2, nullptr},
        {".5", 0, nullptr},
        {"254.5", 254, nullptr},
        {"255.4", 255, nullptr},
        {"-0.4", 0, nullptr},
        {"255.5", std::nullopt, "地址码不能大于255"},
        {"256", std::nullopt, "地址码不能大于255"},
        {"300", std::nullopt, "地址码不能大于255"},
        {"99999999999999999999", std::nullopt, "地址码不能大于255"},
        {"-1", std::nullopt, "地址码必须为0-255的十进制数"},
        {"-0.6", std::nullopt, "地址码必须为0-255的十进制数"},
        {"abc", std::nullopt, "地址码必须为0-255的十进制数"},
        {"1e2", std::nullopt, "地址码必须为0-255的十进制数"},
        {"&H10", std::nullopt, "地址码必须为0-255的十进制数"},
        {"1,000", std::nullopt, "地址码必须为0-255的十进制数"},
        {".", std::nullopt, "地址码必须为0-255的十进制数"},
        {"+", std::nullopt, "地址码必须为0-255的十进制数"},
        {"1 2", std::nullopt, "地址码必须为0-255的十进制数"},
        {"１２", std::nullopt, "地址码必须为0-255的十进制数"}, // full-width digits
    };
    for (const FieldCase& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const FieldCheck verdict = CheckAddressField(text);
        // Accepted exactly when no message is expected.
        EXPECT_EQ(verdict.accepted, c.message == nullptr) << c.text;
        if (c.message) {
            EXPECT_EQ(verdict.message, QString::fromUtf8(c.message)) << c.text;
            EXPECT_EQ(verdict.title, "错误");
            EXPECT_EQ(verdict.icon, Operator::Icon::Critical);
            // Refused text is replaced by "0", which then passes the same check.
            EXPECT_EQ(verdict.replacement, "0");
            // The replacement passes the check itself.
            EXPECT_TRUE(CheckAddressField(verdict.replacement).accepted);
        }
        // The byte is compared for every case, refused ones included, which must give none.
        const auto byte = AddressFieldValue(text);
        EXPECT_EQ(byte.has_value(), c.byte.has_value()) << c.text;
        if (byte && c.byte) {
            EXPECT_EQ(*byte, *c.byte) << c.text;
        }
    }
}

struct ResolveCase {
    const char* name;
    AddressingInput input;
    std::optional<quint8> address; // nullopt: refused
    QByteArray queue;
    QString message;
};

class ResolveTargetTest : public ::testing::TestWithParam<ResolveCase> {};

// On success it gives address, queue and count, with no message. On refusal there is exactly one
// critical message.
TEST_P(ResolveTargetTest, GivesAddressAndQueueOrRefuses)
{
    const ResolveCase& c = GetParam();
    RecordingOperator op;
    const auto target = ResolveTarget(c.input, op);
    ASSERT_EQ(target.has_value(), c.address.has_value());
    if (target) {
        EXPECT_EQ(target->address, *c.address);
        EXPECT_EQ(target->queue, c.queue);
        // The count matches the queue's length in bytes.
        EXPECT_EQ(target->queueCount(), c.queue.size());
        EXPECT_TRUE(op.messages().isEmpty());
    } else {
        ASSERT_EQ(op.messages().size(), 1);
        EXPECT_TRUE(op.messages().first().text.startsWith(c.message)) << op.messages().first().text.toStdString();
        EXPECT_EQ(op.messages().first().icon, Operator::Icon::Critical);
    }
}

AddressingInput input(AddressingMode mode, const QString& text, const QList<QString>& codes = {})
{
    return {mode, text, codes};
}

// Broadcast and queue modes both give address 255, and the queue holds one byte per code, so 3,
// 17, 200 give 03 11 C8. A specified address may be 255, but queue codes must be 0 to 254. Leading
// zeros are read as decimal, and junk stops the send.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResolveTargetTest,
    ::testing::Values(
        // Broadcast ignores the field and the book.
        ResolveCase{"broadcast", input(AddressingMode::Broadcast, "abc", {"1"}), 255, {}, {}},
        ResolveCase{"specified", input(AddressingMode::Specified, "5"), 5, {}, {}},
        ResolveCase{"specified255", input(AddressingMode::Specified, "255"), 255, {}, {}},
        ResolveCase{"specifiedFraction", input(AddressingMode::Specified, "6.5"), 6, {}, {}},
        ResolveCase{"specifiedEmpty", input(AddressingMode::Specified, ""), std::nullopt, {}, kNotAddress},
        ResolveCase{"specifiedTooLarge", input(AddressingMode::Specified, "256"), std::nullopt, {}, kAbove255},
        ResolveCase{
            "queue", input(AddressingMode::Queue, "9", {"3", "17", "200"}), 255, QByteArray::fromHex("0311C8"), {}},
        ResolveCase{"queueOfZero", input(AddressingMode::Queue, "", {"0"}), 255, QByteArray(1, '\0'), {}},
        ResolveCase{"queueEmpty", input(AddressingMode::Queue, "5", {}), std::nullopt, {}, kQueueEmpty},
        // A hand-edited data.txt: leading zeros still name the machine, junk stops the send.
        ResolveCase{
            "queueLeadingZeros", input(AddressingMode::Queue, "", {"05", "254"}), 255, QByteArray::fromHex("05FE"), {}},
        ResolveCase{"queueJunkCode",
                    input(AddressingMode::Queue, "", {"5", "x1"}),
                    std::nullopt,
                    {},
                    QStringLiteral("地址码必须为0-254的十进制数")},
        ResolveCase{"queue255",
                    input(AddressingMode::Queue, "", {"255"}),
                    std::nullopt,
                    {},
                    QStringLiteral("地址码必须为0-254的十进制数")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QueueAddressText, PadsEachCodeToThreeDigits)
{
    // Each code is zero-padded to three digits and the results are joined, so 3, 17, 200 give
    // "003017200". An empty list gives an empty string.
    EXPECT_EQ(QueueAddressText({"3", "17", "200"}), "003017200");
    EXPECT_EQ(QueueAddressText({"5", "42", "0", "99", "100"}), "005042000099100");
    EXPECT_EQ(QueueAddressText({}), "");
}

TEST(ResolveTarget, RefusesMoreThan255QueuedAddresses)
{
    // Only a hand-edited data.txt with repeated codes can get here; the count is one byte.
    QList<QString> codes;
    // 256 codes cycling 0 to 254, so 0 appears twice. Their count does not fit in one byte, so the
    // target is refused with one message.
    for (int i = 0; i < 256; ++i)
        codes << QString::number(i % 255);
    RecordingOperator op;
    EXPECT_FALSE(ResolveTarget(input(AddressingMode::Queue, "", codes), op));
    EXPECT_EQ(op.messages().size(), 1);
    // Dropping one code leaves 255, the largest count that passes.
    codes.removeLast();
    op.clear();
    const auto target = ResolveTarget(input(AddressingMode::Queue, "", codes), op);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->queueCount(), 255);
}

} // namespace
