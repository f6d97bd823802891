/*
 * Checks the three form-field validators, each of which returns a FieldCheck holding an accepted
 * flag, a message, a replacement text and, on refusal, an error title and a critical icon.
 */
#include "captions/fieldchecks.h"

#include <gtest/gtest.h>

namespace {

TEST(FieldChecks, AcceptOrRefuseWithMessageAndReset)
{
    using Check = FieldCheck (*)(const QString&);
    // An empty auto-close time is accepted. A 14-digit value gets the too-large message, not the
    // not-decimal one. A minus sign counts as not decimal. Blanks and fractions in the position
    // field get the not-a-number message.
    struct {
        const char* name;
        Check check;
        QString text;
        QString message; // empty: accepted
        QString reset;
    } cases[] = {
        {"autoCloseEmpty", CheckAutoCloseTime, "", "", ""},
        {"autoCloseMax", CheckAutoCloseTime, "60000", "", ""},
        {"autoCloseAbove", CheckAutoCloseTime, "60001", "定时时间不能大于60000秒(16.6小时)", "0"},
        {"autoCloseHuge", CheckAutoCloseTime, "99999999999999", "定时时间不能大于60000秒(16.6小时)", "0"},
        {"autoCloseLetters", CheckAutoCloseTime, "1a", "定时时间必须为十进制数", "0"},
        {"autoCloseNegative", CheckAutoCloseTime, "-1", "定时时间必须为十进制数", "0"},
        {"positionMax", CheckVerticalPosition, "590", "", ""},
        {"positionAbove", CheckVerticalPosition, "591",
         "Pal制式时，垂直位置的取值范围最大值为590，Ntsc制式时，取值范围最大值为490", "70"},
        {"positionBlank", CheckVerticalPosition, " ", "输入应为数字", "70"},
        {"positionFraction", CheckVerticalPosition, "1.5", "输入应为数字", "70"},
        {"pauseMax", CheckScrollPause, "60000", "", ""},
        {"pauseAbove", CheckScrollPause, "60001", "循环间隔时间不能大于60000秒(16.6小时)", "0"},
        {"pauseLetters", CheckScrollPause, "x", "循环间隔时间必须为0-60000的十进制数", "0"},
    };
    for (const auto& c : cases) {
        const FieldCheck v = c.check(c.text);
        // An empty expected message stands for acceptance, so every accepted row also expects an
        // empty replacement.
        EXPECT_EQ(v.accepted, c.message.isEmpty()) << c.name;
        EXPECT_EQ(v.message, c.message) << c.name;
        EXPECT_EQ(v.replacement, c.reset) << c.name;
        if (!v.accepted) {
            EXPECT_EQ(v.title, QStringLiteral("错误")) << c.name;
            EXPECT_EQ(v.icon, Operator::Icon::Critical) << c.name;
        }
    }
}

} // namespace
