/*
 * Validates the caption panels' number boxes. readBox sorts the text into empty, not a number, or
 * a decimal value. check turns that reading into acceptance, or into a refusal that carries the
 * error text and the value to put back. The three public checks differ only in their upper bound
 * and messages. BoxNumber uses the same reading with a bound of 65535 and returns the value
 * itself.
 */
#include "captions/fieldchecks.h"

#include <algorithm>

namespace {

enum class Reading { Empty, NotANumber, Number };

// Large digit strings saturate: they are "too large", not "not a number".
Reading readBox(const QString& text, qint64& value)
{
    const QString t = text.trimmed();
    // Emptiness is tested on the untrimmed text. A box holding only blanks is therefore not a
    // number, while a truly empty box is accepted.
    if (text.isEmpty())
        return Reading::Empty;
    if (t.isEmpty())
        return Reading::NotANumber;
    value = 0;
    for (QChar c : t) {
        if (c < u'0' || c > u'9')
            return Reading::NotANumber;
        // Clamping at 1,000,000,000 keeps long digit runs from overflowing. Every bound here is
        // far below the clamp, so a clamped value is still refused as too large; for example,
        // "99999999999" reads as 1,000,000,000, which is over 60000.
        value = std::min<qint64>(value * 10 + (c.unicode() - u'0'), 1'000'000'000);
    }
    return Reading::Number;
}

FieldCheck check(const QString& text, qint64 max, const char* tooLarge, const char* notANumber, const char* reset)
{
    qint64 value = 0;
    switch (readBox(text, value)) {
    case Reading::Empty: return FieldCheck::accept();
    case Reading::NotANumber: return FieldCheck::refuse(QString::fromUtf8(notANumber), QString::fromUtf8(reset));
    case Reading::Number:
        if (value > max)
            return FieldCheck::refuse(QString::fromUtf8(tooLarge), QString::fromUtf8(reset));
        return FieldCheck::accept();
    }
    return FieldCheck::accept();
}

} // namespace

FieldCheck CheckAutoCloseTime(const QString& text)
{
    return check(text, 60000, "定时时间不能大于60000秒(16.6小时)", "定时时间必须为十进制数", "0");
}

FieldCheck CheckVerticalPosition(const QString& text)
{
    return check(text, 590, "Pal制式时，垂直位置的取值范围最大值为590，Ntsc制式时，取值范围最大值为490", "输入应为数字",
                 "70");
}

FieldCheck CheckScrollPause(const QString& text)
{
    return check(text, 60000, "循环间隔时间不能大于60000秒(16.6小时)", "循环间隔时间必须为0-60000的十进制数", "0");
}

std::optional<int> BoxNumber(const QString& text)
{
    qint64 value = 0;
    // Since readBox trims, " 42 " gives 42. "70000" and an empty box give nullopt.
    if (readBox(text, value) != Reading::Number || value > 65535)
        return std::nullopt;
    return static_cast<int>(value);
}
