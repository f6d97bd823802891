#pragma once

#include <QString>

#include "captions/modetexts.h"

class MessageEditor;
class PictureEditor;
class PowerOnPanel;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QScrollArea;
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
    // The static picture editor "编辑静止图文台标": its text box in the centre and, in a
    // column right of the window's usual width, its fields, buttons and preview.
    QGroupBox* pictureEditor = nullptr;
    QTextEdit* pictureText = nullptr;
    PictureEditor* pictureFields = nullptr;
    QCheckBox* pictureStartupTick = nullptr; // "并设为开机", hidden

    // The picture message editor "编辑滚动图文短信": its text box and slot summary in the
    // centre (messagePanel), its fields, buttons and preview in the column beside.
    QGroupBox* messagePanel = nullptr;
    MessageEditor* messageEditor = nullptr;

    // The static caption editor: one line restored from JZNR.txt; its panel comes later.
    QLineEdit* staticCaptionEditor = nullptr;

    ModeTexts modeTexts; // ModeText / ModeTextSent of modes 0..3
};
