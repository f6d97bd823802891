#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>

#include "graphics/picturefile.h"
#include "graphics/raster.h"
#include "graphics/textrender.h"
#include "link/addressing.h"
#include "operator/operator.h"

class SerialLink;

// Kind and power-on flag of a static picture by send mode: 4 temporary,
// 6 logo; 5 and the power-on editor opened from a text mode send the
// power-on picture (the logo would wear its memory and restart the machine).
struct PictureKind {
    quint8 kind = 1;
    quint8 powerOnFlag = 0;
};
PictureKind StaticPictureKind(int sendMode);

// Pauses between the pieces of a picture from a file and from text, and how
// long the done notices stay (scaled in tests through timing::setScale).
inline constexpr int kPictureFilePauseMs = 10;
inline constexpr int kPictureTextPauseMs = 20;
inline constexpr int kPictureDoneNoticeMs = 2000;
inline constexpr int kPictureDisplayDoneNoticeMs = 1000;

inline constexpr int kStaticMaxWidth = 896;
inline constexpr int kStaticMaxHeight = 560;
inline constexpr int kStaticMaxPixels = 265216;

// A picture ready to go, or the reason it cannot: what the preview shows and
// what the download sends are this one value.
struct PreparedPicture {
    Raster raster;   // at the width sent, before the ink rule
    InkRule rule;    // which pixels are lit
    QByteArray data; // PackRows of the raster
    QString refusal; // non-empty: nothing may be sent
    bool ok() const { return refusal.isEmpty(); }
};

// Size limits of "图片下载" (the file's own size, before stretching).
QString FilePictureLimits(int width, int height);
// A picture file for "图片下载"; grey is "灰度调整".
PreparedPicture PrepareFilePicture(const PictureFile& file, int grey);
// The editor's text for "字符下载".
PreparedPicture PrepareTextPicture(const TextPictureInput& in, const GlyphPainter& glyphs = SystemGlyphs());

// The editor's display fields as typed.
struct PictureDisplayFields {
    QString offset = QStringLiteral("8");      // "水平偏移"
    QString position = QStringLiteral("150");  // "垂直位移"
    int brightness = 1;                        // "亮度" index
    int background = 16;                       // "背景" index
    QString displayTime = QStringLiteral("0"); // "显示时间"
};

// The fields as frame values.
struct PictureLook {
    quint8 offset = 8;
    int position = 150;
    quint8 colour = 0;
    int seconds = 0;
    PictureKind kind;
};
// nullopt with the refusal text when a field cannot go into a frame.
std::optional<PictureLook> ReadPictureLook(const PictureDisplayFields& f, int sendMode, QString* refusal);
// "灰度调整" as sent: empty, a bare sign or anything else not a number counts as 0.
int GreyValue(const QString& text);

// 0x88 with the queue inside the header, then the packed rows.
QList<QByteArray> StaticPictureWrites(const TargetSelection& target, const PreparedPicture& p, const PictureLook& look);
// 0x8B, then the queue as a write of its own when there is one.
QList<QByteArray> PictureDisplayWrites(const TargetSelection& target, const PictureLook& look);

struct StaticPictureSend {
    AddressingInput addressing;
    PreparedPicture picture;
    PictureDisplayFields fields;
    int sendMode = 4;
    bool fromText = false;                      // "字符下载": 20 ms between the writes, none before
    std::function<void(int seconds)> countdown; // starts "显示时间"'s countdown
    QList<QByteArray>* dryRun = nullptr;        // set: the writes land here, no port is opened
};
// "图片下载" and "字符下载": refusals, target, 0x88, completion. True when sent.
bool DownloadStaticPicture(SerialLink& link, Operator& op, const StaticPictureSend& in);

struct PictureDisplaySend {
    AddressingInput addressing;
    PictureDisplayFields fields;
    int sendMode = 4;
    QList<QByteArray>* dryRun = nullptr;
};
// "修改显示参数".
bool SetStaticPictureDisplay(SerialLink& link, Operator& op, const PictureDisplaySend& in);

inline const char* const kPictureSendingNotice = "正在发送 …";

// Shown before anything goes to the logo memory (send mode 6).
inline const char* const kLogoModeWarning =
    "您当前选择了静止台标图文模式，一般用于信息不需要经常变更的情况。\r\n\r\n"
    "系统提示您：此模式允许最多修改次数为1万次，请合理使用，以免影响设备使用寿命！\r\n\r\n"
    "下载完毕后，字幕机将重启，当前的临时信息将丢失！";
