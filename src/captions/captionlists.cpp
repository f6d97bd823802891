/*
 * Builds the fixed lists shown in the caption panels' choice boxes, and each call returns a fresh
 * list. Most lists are literal and the numeric ones are generated. A few are made from others: the
 * no-video fallbacks drop the first video source, and the video choice list adds an exit entry
 * after the sources. Positions in these lists are used as indices, so their order and counts must
 * stay in step with SendMode and the header's constants.
 */
#include "captions/captionlists.h"

namespace captionlists {

QStringList sendModes()
{
    // Seven entries whose order matches SendMode values 0 to 6.
    return {QStringLiteral("滚动—大号字"), QStringLiteral("滚动—小号字"),  QStringLiteral("静止—大号字"),
            QStringLiteral("静止—小号字"), QStringLiteral("静止临时图文"), QStringLiteral("静止开机图文"),
            QStringLiteral("静止台标图文")};
}

QStringList staticBrightness()
{
    return {QStringLiteral("⒈字符最亮"),   QStringLiteral("⒉字符较亮"),   QStringLiteral("⒊字符较暗"),
            QStringLiteral("⒋字符最暗"),   QStringLiteral("⒌浅黄黑背景"), QStringLiteral("⒍深黄黑背景"),
            QStringLiteral("⒎浅黄绿背景"), QStringLiteral("⒏深黄绿背景"), QStringLiteral("⒐浅黄无背景"),
            QStringLiteral("⒑深黄无背景")};
}

QStringList backgrounds()
{
    // Seventeen entries, matching kBackgroundCount.
    return {QStringLiteral("⒈蓝透明背景A"), QStringLiteral("⒉蓝透明背景B"),  QStringLiteral("⒊蓝透明背景C"),
            QStringLiteral("⒋蓝透明背景D"), QStringLiteral("⒌绿透明背景A"),  QStringLiteral("⒍绿透明背景B"),
            QStringLiteral("⒎绿透明背景C"), QStringLiteral("⒏绿透明背景D"),  QStringLiteral("⒐灰透明背景A"),
            QStringLiteral("⒑灰透明背景B"), QStringLiteral("⒒灰透明背景C"),  QStringLiteral("⒓灰透明背景D"),
            QStringLiteral("⒔蓝背景覆盖"),  QStringLiteral("⒕深绿背景覆盖"), QStringLiteral("⒖灰背景覆盖"),
            QStringLiteral("⒗黑背景覆盖"),  QStringLiteral("⒘无背景全透明")};
}

QStringList scrollCounts()
{
    QStringList list;
    // 1 to 20, then 30, 40, 50 and 100, then the non-stop entry: 25 in all, with the non-stop
    // entry at index 24.
    for (int n = 1; n <= 20; ++n)
        list << QString::number(n) + QStringLiteral("次");
    for (int n : {30, 40, 50, 100})
        list << QString::number(n) + QStringLiteral("次");
    list << QStringLiteral("不停滚动");
    return list;
}

QStringList scrollBrightness()
{
    return {QStringLiteral("字符最亮"), QStringLiteral("字符较亮"), QStringLiteral("字符较暗"),
            QStringLiteral("字符最暗"), QStringLiteral("黄绿字符"), QStringLiteral("黄色字符")};
}

QStringList scrollSpeeds()
{
    // The fastest entry, then 1 to 7, the marked default 8, 9 to 14 and the slowest entry: 16 in
    // all, with the default at index 8.
    QStringList list{QStringLiteral("最快")};
    for (int n = 1; n <= 7; ++n)
        list << QString::number(n);
    list << QStringLiteral("8(默认)");
    for (int n = 9; n <= 14; ++n)
        list << QString::number(n);
    list << QStringLiteral("最慢");
    return list;
}

QStringList videoSources()
{
    return {QStringLiteral("外部视频输入"), QStringLiteral("内部视频黑屏"), QStringLiteral("内部视频蓝屏"),
            QStringLiteral("内部视频红屏"), QStringLiteral("内部视频紫屏"), QStringLiteral("内部视频绿屏"),
            QStringLiteral("内部视频青屏"), QStringLiteral("内部视频黄屏")};
}

QStringList noVideoFallbacks()
{
    // Dropping the external input leaves the seven internal screens. Switching intervals of 5 to
    // 60 seconds in steps of 5 add 12 more, for 19 in all.
    QStringList list = videoSources().mid(1);
    for (int s = 5; s <= 60; s += 5)
        list << QStringLiteral("循环切换%1秒").arg(s);
    return list;
}

QStringList scrollOffsets()
{
    // Sixty-four entries, "0" to "63".
    return numbers(0, 63);
}

QStringList numbers(int from, int to)
{
    QStringList list;
    // The list is empty when from is greater than to.
    for (int n = from; n <= to; ++n)
        list << QString::number(n);
    return list;
}

QStringList videoSourceChoices()
{
    // Eight sources plus the exit entry at index 8, which is kVideoExitIndex.
    return videoSources() << QStringLiteral("退出");
}

QStringList characterSizes()
{
    return {QStringLiteral("大号"), QStringLiteral("小号")};
}

} // namespace captionlists
