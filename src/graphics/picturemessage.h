#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "graphics/picturefile.h"
#include "graphics/raster.h"
#include "graphics/textrender.h"
#include "link/addressing.h"
#include "operator/operator.h"

class SerialLink;
class SettingsFolder;

// Large messages are 48 rows, small ones 32.
enum class MessageSize { Large = 0, Small = 1 };
int StripHeight(MessageSize size);
int MaxMessageCells(MessageSize size); // 41 / 94

inline constexpr int kMessageSlots = 30;
inline constexpr int kMessageMaxPixels = 96256;
inline const char* const kMessageEditorTitle = "编辑滚动图文短信";

// A message ready to go, or the reason it cannot.
struct PreparedMessage {
    MessageSize size = MessageSize::Large;
    Raster strip;    // whole H x H cells
    int cells = 0;   // N
    QByteArray data; // the packed cells and the cell text
    QString record;  // what the slot store keeps
    QString refusal; // non-empty: nothing is sent or recorded
    Operator::Icon refusalIcon = Operator::Icon::None;
    QString sentText; // a text message's text without its trailing breaks
    bool ok() const { return refusal.isEmpty(); }
};

// The editor text without the CR and LF at its end.
QString TrimTrailingBreaks(const QString& text);
// "下载字符": text drawn in a strip (six blanks after the last line).
PreparedMessage PrepareTextMessage(const MessageStripInput& in, MessageSize size,
                                   const GlyphPainter& glyphs = SystemGlyphs());
// "下载图片": a picture file padded to cells. recordName: the name kept in the store.
PreparedMessage PreparePictureMessage(const PictureFile& file, MessageSize size);

// 01 N N ◎ and N marks: ☆ for text, □ for pictures.
QByteArray MessageCellText(int cells, bool fromPicture);

// The header with its queue as one write, then the data block.
QList<QByteArray> PictureMessageWrites(const TargetSelection& target, const PreparedMessage& m, int slot, bool show);

struct MessageSend {
    AddressingInput addressing;
    PreparedMessage message;
    int slot = 0; // 0..29
    bool show = true;
    QList<QByteArray>* dryRun = nullptr; // set: the writes land here; no port, no record
};
// Refusals, target, 0x81, the slot record once the frames are out, "操作完成！".
// Returns the slot summary after a send, empty otherwise.
struct MessageResult {
    bool sent = false;
    QString summary;
};
MessageResult DownloadPictureMessage(SerialLink& link, Operator& op, const SettingsFolder& folder,
                                     const MessageSend& in);

// DXD.TXT / DXX.TXT: always 30 lines, line k "[kk]:" + text. Returns the summary
// (each line cut to 35 characters, joined by CR LF); empty when the file
// could not be written.
QString RecordMessage(const SettingsFolder& folder, MessageSize size, int slot, const QString& text);
QString MessageStoreFile(MessageSize size);
// The store's 30 lines as they would be written now.
QStringList MessageStoreLines(const SettingsFolder& folder, MessageSize size);
QString MessageStoreSummary(const QStringList& lines);
