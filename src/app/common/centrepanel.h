#pragma once

// Which editing panel the centre of the window shows.
enum class CentrePanel {
    Send = 0,            // the send panel of the current mode
    ScrollParams = 1,    // "滚动参数设置"
    PictureEditor = 2,   // "编辑静止图文台标"
    PowerOnScroll = 3,   // "编辑开机滚动信息"
    PictureMessages = 4, // "编辑滚动图文短信"
};
