#pragma once

#include <QString>

#include "captions/modetexts.h"

class PowerOnPanel;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTextEdit;
class ScrollParamsPanel;
class SendPanel;

// The widgets and state of the caption area of the main window: the send
// modes, the send panel, the scroll parameters, the power-on scroll editor,
// the frame of the static picture editor and the video source list.
struct CaptionUi {
    enum PanelButton { SendScreen, ScrollParams, PowerOnScroll, PowerOnStatic, PictureMessages, PanelButtonCount };

    QPushButton* modeButton = nullptr; // "发送模式选择"
    QComboBox* modeList = nullptr;     // Combo8, pops up under modeButton
    QComboBox* videoList = nullptr;    // pops up under Command11_3 "视频选择"
    QPushButton* panelButtons[PanelButtonCount] = {};

    SendPanel* sendPanel = nullptr;
    ScrollParamsPanel* scrollParams = nullptr;
    PowerOnPanel* powerOn = nullptr;
    // The static picture editor "编辑静止图文台标"; its fields come with the picture editor itself.
    QGroupBox* pictureEditor = nullptr;
    QTextEdit* pictureText = nullptr;
    QCheckBox* pictureStartupTick = nullptr; // "并设为开机", hidden

    // The static caption editor: one line restored from JZNR.txt; its panel comes later.
    QLineEdit* staticCaptionEditor = nullptr;

    ModeTexts modeTexts;         // ModeText / ModeTextSent of modes 0..3
    QString savedHorizontalText; // the picture editor's text when it was last brought up
};
