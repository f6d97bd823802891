#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

#include "link/addressing.h"
#include "protocol/framebuilder.h"

class Operator;
class SerialLink;
class SettingsFolder;

// The scroll parameter panel: list indices and the two number boxes.
struct ScrollParameters {
    int count = 24;     // "不停滚动"
    int position = 555; // scan line
    int brightness = 2;
    int background = 3;
    int above = 25;
    int below = 12;
    int speed = 11;
    int offset = 1;
    int video = 0;
    int fallback = 7;
    int pause = 30;   // seconds between runs
    bool save = true; // "保存"
};

inline const char* const kScrollParametersFile = "GDCS.txt";

// GDCS.txt: 22 upper-case hexadecimal digits (pause and save are not kept).
QString GdcsText(const ScrollParameters& p);
// The stored values over base; nullopt when the text is not 22 hexadecimal
// digits or a value lies outside its list (or the position above 590).
std::optional<ScrollParameters> ParseGdcs(const QString& text, const ScrollParameters& base);
// OpenScrollParameters' reading: nullopt when the file is missing or malformed
// (the panel then shows the defaults).
std::optional<ScrollParameters> LoadScrollParameters(const SettingsFolder& folder, const ScrollParameters& base);
// The defaults of the lists over the panel's two number boxes.
ScrollParameters DefaultScrollLists(const ScrollParameters& boxes);

// The 13 parameter bytes of command 0x20.
QByteArray ScrollParameterBytes(const ScrollParameters& p);

// The empty vertical position box at "设置": "滚动垂直位置的参数不能为空".
std::optional<QString> CheckScrollPositionForSend(const QString& positionBox);

// The header of command 0x20 with the queue: the first of its two writes.
QByteArray BuildScrollParametersHeader(const TargetSelection& target);

// "设置": keeps GDCS.txt when save is set, then command 0x20 in two writes and
// "设置完成！". False when nothing went out.
bool SendScrollParameters(SerialLink& link, Operator& op, const SettingsFolder& folder, const ScrollParameters& p,
                          const TargetSelection& target);

// Command 0x14 with a video source 0..7: the header, then the queue as a write of its own.
protocol::FrameBuilder BuildVideoSourceFrame(const TargetSelection& target, int source);
// That frame, then "操作完成".
bool SelectVideoSource(SerialLink& link, Operator& op, const TargetSelection& target, int source);
