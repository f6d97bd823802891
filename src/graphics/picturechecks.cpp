/*
 * Checks the picture editor's number fields as they change. Most fields go through check(): empty
 * text is accepted, FieldNumber parses the rest, and a non-number or a value outside the field's
 * limit is refused with its message and the text the field is reset to. Grey adjustment has its
 * own path, so that a signed number still being typed is not refused.
 */
#include "graphics/picturechecks.h"

#include <algorithm>

namespace {

FieldCheck refuse(const char* message, const char* reset)
{
    return FieldCheck::refuse(QString::fromUtf8(message), QString::fromUtf8(reset));
}

// Accepts when text is empty or a number for which ok(value) holds.
FieldCheck check(const QString& text, bool (*ok)(qint64), const char* tooLarge, const char* notANumber,
                 const char* reset)
{
    if (text.isEmpty())
        return FieldCheck::accept();
    const auto value = FieldNumber(text);
    if (!value)
        return refuse(notANumber, reset);
    return ok(*value) ? FieldCheck::accept() : refuse(tooLarge, reset);
}

} // namespace

std::optional<qint64> FieldNumber(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t.at(i) == u'+' || t.at(i) == u'-')) {
        negative = t.at(i) == u'-';
        ++i;
    }
    if (i >= t.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // The value is capped at 1,000,000,000 after each digit, so value * 10 never overflows and
        // the squaring limits below stay in range; "12345678901" gives 1000000000.
        value = std::min<qint64>(value * 10 + (c.unicode() - u'0'), 1'000'000'000);
    }
    return negative ? -value : value;
}

FieldCheck CheckPictureDotSize(const QString& text)
{
    // Values up to 514 pass (514² = 264196) and 515 does not (515² = 265225); a negative value
    // squares the same way.
    return check(
        text, [](qint64 v) { return v * v <= 265216; }, "字符原形最大点阵不能超过512*512，最大像素不能超过265216",
        "输入应为数字", "32");
}

FieldCheck CheckPictureDisplayTime(const QString& text)
{
    return check(
        text, [](qint64 v) { return v <= 60000; }, "定时时间不能大于60000秒(16.6小时)", "定时时间必须为十进制数", "0");
}

FieldCheck CheckGreyAdjustment(const QString& text)
{
    if (text.isEmpty())
        return FieldCheck::accept();
    if (const auto v = FieldNumber(text)) {
        if (*v >= -650 && *v <= 650)
            return FieldCheck::accept();
        return refuse("数值应在-650～650之间", "");
    }
    // A sign or digit typed first, on its way to a number.
    const QChar first = text.front();
    const bool start = first == u'+' || first == u'-' || (first >= u'0' && first <= u'9');
    if (start && (text.size() == 1 || FieldNumber(text.mid(1))))
        return FieldCheck::accept();
    return refuse("输入应为-650～650之间的十进制数字", "");
}

FieldCheck CheckPicturePosition(const QString& text)
{
    return check(
        text, [](qint64 v) { return v <= 590; }, "Pal制式取值范围最大值为590，Ntsc制式取值范围最大值为490",
        "输入应为数字", "70");
}

FieldCheck CheckStaticTextDotSize(const QString& text)
{
    return check(
        text, [](qint64 v) { return v * v <= 133120; }, "字符原形最大点阵不能超过360*360，最大像素不能超过133120",
        "输入应为数字", "32");
}
