#pragma once

#include <array>
#include <map>

#include <QByteArray>

// What one simulated caption machine holds. Plain data: the machine changes
// it frame by frame, the screen renderer and the status reply read it.

struct ScrollSettings {
    quint8 countCode = 26; // 2..21 runs + 1, 22..25 for 30/40/50/100, 26 without stop
    int verticalPosition = 555;
    quint8 brightness = 2; // 0 brightest .. 3 darkest
    quint8 barEffect = 3;  // background index 0..16
    quint8 barAbove = 25;
    quint8 barBelow = 12;
    quint8 speed = 8;
    quint8 horizontalOffset = 4; // dots
    int pauseSeconds = 30;
    bool intermission = true; // false once "cancel intermission" came
};

// Position and look of something static on the screen.
struct Placement {
    int horizontalOffset = 0;
    int verticalPosition = 0;
    quint8 look = 0; // brightness / background byte as sent
};

struct StaticTextContent {
    quint8 fontSize = 0; // 0 large (48 dots), 1 small (32 dots)
    quint8 lineSpacing = 0;
    QByteArray code; // caption code with 0xFF line breaks
    Placement place;
};

struct PictureContent {
    int widthBytes = 0; // 8 dots each
    int height = 0;
    QByteArray rows; // packed rows, leftmost dot in bit 7
    Placement place;
    int displaySeconds = 0;
    bool present() const { return widthBytes > 0 && height > 0; }
};

// The static caption: nothing, a text in the built-in font, or a picture.
struct StaticCaption {
    enum class Kind { None, Text, Picture };
    Kind kind = Kind::None;
    StaticTextContent text;
    PictureContent picture;
};

struct MessageSlot {
    int cells = 0; // 0: empty
    QByteArray data;
};

struct MachineState {
    quint8 address = 0;
    int baud = 115200;
    quint8 version = 15;

    // Scrolling caption and what the machine starts with.
    QByteArray scrollText;
    quint8 scrollFontSize = 0;
    QByteArray powerOnScrollText;
    quint8 powerOnScrollFontSize = 0;
    ScrollSettings scroll;
    int shownMessageSlot = -1; // a picture message scrolls instead of the text
    quint8 shownMessageSize = 0;

    StaticCaption staticCaption;
    StaticCaption powerOnStatic;
    PictureContent logo;

    std::array<MessageSlot, 30> largeMessages;
    std::array<MessageSlot, 30> smallMessages;

    quint8 displayItems = 7; // bit 0 scrolling, bit 1 static, bit 2 logo
    quint8 powerOnDisplayItems = 7;
    bool captionsOn = true;
    quint8 videoSource = 0; // 0 external, 1 black .. 7 yellow, 8 white (video test)
    quint8 noVideoFallback = 7;
    bool outline = false;

    int autoCloseSeconds = 0;
    bool autoCloseScrolling = true;
    qint64 autoCloseAtMs = -1;   // when the auto-close falls due
    qint64 staticCloseAtMs = -1; // end of a static picture's display time

    bool fontDownloadReady = false;
    std::map<int, QByteArray> fontBlocks;
    std::map<int, QByteArray> glyphs; // two code bytes as one number -> 288 bytes
    int restarts = 0;
};
