#pragma once

#include <QStringList>

#include "protocol/fontsize.h"
#include "settings/settingkeys.h"

// The fixed lists of the caption panels, shared by the window and captionctl.
namespace captionlists {

// Send modes by index: 0, 1 scrolling; 2, 3 static built-in font; 4..6 pictures.
QStringList sendModes();
inline constexpr int kModeCount = 7;
static_assert(kModeCount == settingkeys::kSendMode.hi + 1, "end_fs_mode.txt holds a send mode list index");

} // namespace captionlists

// The send modes, in the order of captionlists::sendModes().
enum class SendMode {
    ScrollLarge = 0,      // "滚动—大号字"
    ScrollSmall = 1,      // "滚动—小号字"
    StaticLarge = 2,      // "静止—大号字"
    StaticSmall = 3,      // "静止—小号字"
    PictureTemporary = 4, // "静止临时图文"
    PicturePowerOn = 5,   // "静止开机图文"
    PictureLogo = 6,      // "静止台标图文"
};
inline bool IsScrollMode(SendMode m)
{
    return m == SendMode::ScrollLarge || m == SendMode::ScrollSmall;
}
inline bool IsStaticTextMode(SendMode m)
{
    return m == SendMode::StaticLarge || m == SendMode::StaticSmall;
}
inline bool IsTextMode(SendMode m)
{
    return IsScrollMode(m) || IsStaticTextMode(m);
}
// The font a text mode sends in: the large modes in the large font, the
// small ones in the small font (the picture modes have none; they give Large).
inline protocol::FontSize FontSizeOf(SendMode m)
{
    return m == SendMode::ScrollSmall || m == SendMode::StaticSmall ? protocol::FontSize::Small
                                                                    : protocol::FontSize::Large;
}

namespace captionlists {

// Static text brightness (10 entries) and background (17 entries).
QStringList staticBrightness();
QStringList backgrounds();
inline constexpr int kBackgroundCount = 17;

// Scroll parameter lists.
QStringList scrollCounts();            // 25 entries, "不停滚动" last
QStringList scrollBrightness();        // 6 entries
QStringList scrollSpeeds();            // 16 entries
QStringList videoSources();            // 8 entries, "外部视频输入" first
QStringList noVideoFallbacks();        // 19 entries
QStringList scrollOffsets();           // "0".."63", the horizontal offset
QStringList numbers(int from, int to); // "0", "1", ...

// The list of the top button "视频选择": the eight sources, then "退出".
QStringList videoSourceChoices();
inline constexpr int kVideoExitIndex = 8;

// The power-on editor's character size list.
QStringList characterSizes();

} // namespace captionlists
