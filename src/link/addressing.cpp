/*
 * Turns the operator's addressing inputs into a frame's address byte and queue bytes.
 * ParseAddressNumber reads typed text as a rounded integer. CheckAddressField judges that integer
 * against 0..255, and AddressFieldValue reuses both to give the byte. ResolveTarget chooses by
 * mode and, when nothing may be sent, tells the operator why through Operator::message. For the
 * queue it normalises each book code, and QueueAddressText pads the codes into text that is then
 * cut back into bytes.
 */
#include "link/addressing.h"

namespace {

const char16_t* const kQueueEmpty = u"你选择了“按地址队列”发送方式，但尚未编辑设备地址，或没有选择对象地址！";
const char16_t* const kNotAddress = u"地址码必须为0-255的十进制数";
const char16_t* const kAbove255 = u"地址码不能大于255";
const char16_t* const kBadBookCode = u"地址码必须为0-254的十进制数";

// Anything with more integer digits than this is far outside every address range.
constexpr int kSaturated = 1000000;

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

std::optional<int> ParseAddressNumber(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
        negative = t[i] == u'-';
        ++i;
    }
    QString whole;
    while (i < t.size() && isDigit(t[i]))
        whole += t[i++];
    QString fraction;
    if (i < t.size() && t[i] == u'.') {
        ++i;
        while (i < t.size() && isDigit(t[i]))
            fraction += t[i++];
    }
    if (i != t.size() || (whole.isEmpty() && fraction.isEmpty()))
        return std::nullopt;

    // Digits are rounded as text so that "2.5" is exactly a half, whatever a
    // double would make of it.
    while (whole.size() > 1 && whole.startsWith(u'0'))
        whole.remove(0, 1);
    // Six digits or fewer always fit an int; "1234567" saturates to kSaturated, which also skips
    // the rounding.
    int value = whole.size() > 6 ? kSaturated : whole.toInt();
    if (!fraction.isEmpty() && value < kSaturated) {
        const int first = fraction[0].unicode() - u'0';
        bool beyondHalf = false;
        for (qsizetype k = 1; k < fraction.size(); ++k)
            beyondHalf = beyondHalf || fraction[k] != u'0';
        // Rounds half to even on the magnitude: "2.5" stays 2, "3.5" gives 4, and "2.51" gives 3
        // because a later digit is not zero. The sign comes afterwards, so "-2.5" gives -2; an
        // empty whole part reads as 0, so ".5" gives 0.
        if (first > 5 || (first == 5 && (beyondHalf || value % 2 == 1)))
            ++value;
    }
    return negative ? -value : value;
}

FieldCheck CheckAddressField(const QString& text)
{
    if (text.isEmpty())
        return FieldCheck::accept();
    const auto value = ParseAddressNumber(text);
    if (!value || *value < 0)
        return FieldCheck::refuse(QString::fromUtf16(kNotAddress));
    // Rounding can push a value over the limit: "255.5" rounds to 256 because 255 is odd, and is
    // refused, while "254.5" gives 254.
    if (*value >= 256)
        return FieldCheck::refuse(QString::fromUtf16(kAbove255));
    return FieldCheck::accept();
}

std::optional<quint8> AddressFieldValue(const QString& text)
{
    if (text.isEmpty() || !CheckAddressField(text).accepted)
        return std::nullopt;
    // Accepted text always parses to 0..255, so the cast keeps the value.
    return static_cast<quint8>(*ParseAddressNumber(text));
}

QString QueueAddressText(const QList<QString>& checkedCodes)
{
    QString text;
    for (const QString& code : checkedCodes) {
        // The padding width comes from the numeric value, so codes must already be plain decimals:
        // "5" gives "005", "42" gives "042".
        const int value = code.toInt();
        if (value < 10)
            text += "00";
        else if (value < 100)
            text += "0";
        text += code;
    }
    return text;
}

std::optional<TargetSelection> ResolveTarget(const AddressingInput& input, Operator& op)
{
    TargetSelection target;
    switch (input.mode) {
    // Broadcast keeps the default address 255 and an empty queue.
    case AddressingMode::Broadcast: return target;
    case AddressingMode::Specified: {
        const auto address = AddressFieldValue(input.addressText);
        if (!address) {
            // The field check lets an empty field stand while the operator types;
            // sending then would guess an address, so nothing goes out.
            FieldCheck verdict = CheckAddressField(input.addressText);
            // An accepted verdict with no value happens only for empty text, which is turned into
            // the not-an-address refusal here.
            if (verdict.accepted)
                verdict = FieldCheck::refuse(QString::fromUtf16(kNotAddress));
            op.message(verdict.message, verdict.title, verdict.icon);
            return std::nullopt;
        }
        target.address = *address;
        return target;
    }
    case AddressingMode::Queue: {
        // data.txt may have been edited by hand: a code the book would not have
        // accepted stops the send instead of putting a wrong byte on the line.
        QList<QString> codes;
        for (const QString& code : input.checkedCodes) {
            const auto value = ParseAddressNumber(code);
            if (!value || *value < 0 || *value > 254) {
                op.message(QString::fromUtf16(kBadBookCode) + "\r\n" + QStringLiteral("设备地址队列中的地址码：") +
                               code,
                           QStringLiteral("错误"), Operator::Icon::Critical);
                return std::nullopt;
            }
            // Rewriting as plain decimal turns "007" into "7", padded back to "007" rather than
            // "00007", so every piece stays three characters.
            codes << QString::number(*value);
        }
        const QString text = QueueAddressText(codes);
        if (text.isEmpty()) {
            op.message(QString::fromUtf16(kQueueEmpty), QString(), Operator::Icon::Critical);
            return std::nullopt;
        }
        // queueCount is a single header byte, so 255 addresses is the most it can count.
        if (codes.size() > 255) {
            op.message(QStringLiteral("按地址队列发送最多只能选择255个设备地址！"), QStringLiteral("错误"),
                       Operator::Icon::Critical);
            return std::nullopt;
        }
        // Each three-character piece becomes one byte: "005012" gives 5, then 12.
        for (qsizetype i = 0; i + 3 <= text.size(); i += 3)
            target.queue.append(static_cast<char>(text.mid(i, 3).toInt()));
        return target;
    }
    }
    return target;
}
