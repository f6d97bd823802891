#pragma once

#include <atomic>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QString>

class Operator;
class SerialLink;

// The machines' built-in font: a .bin image sent in 51 blocks of 4096 bytes,
// block k holding bytes 4096·k .. 4096·k + 4095 of the file.
namespace fontlib {
inline constexpr int kBlockBytes = 4096;
inline constexpr int kBlockCount = 51;
inline constexpr qint64 kImageBytes = qint64(kBlockBytes) * kBlockCount; // 208896
inline constexpr int kReadyTimeoutMs = 58550;   // silence before the machine's ready byte counts as missing
inline constexpr int kBlockAckTimeoutMs = 5500; // silence before a block's acknowledgement counts as missing
inline constexpr int kBlockGapMs = 20;          // after each acknowledged block
inline constexpr char kAck = 0x55;
} // namespace fontlib

// Set from any thread to stop a download; the operation looks at it between
// blocks and while it waits for a reply.
using CancelFlag = std::shared_ptr<std::atomic<bool>>;
inline CancelFlag MakeCancelFlag()
{
    return std::make_shared<std::atomic<bool>>(false);
}

// A font file as read from disk, checked before anything is sent.
struct FontImage {
    QString path;
    qint64 fileSize = 0;
    QByteArray bytes; // the 208896 bytes that go out (empty when refused)
    QString refusal;  // why nothing may be sent; empty when the file is usable
    QString note;     // something the operator should know (a longer file)
    bool usable() const { return refusal.isEmpty(); }
};

// Reads the whole file. A file shorter than 208896 bytes is refused: padding
// its last block would write junk into the machines' font. A longer one gives
// its first 208896 bytes and a note.
FontImage ReadFontImage(const QString& path);
// Bytes of block k (0..50) of a usable image.
QByteArray FontBlockData(const QByteArray& image, int k);
// Lower-case hexadecimal SHA-256 of the bytes that go out.
QString FontImageDigest(const FontImage& image);
// The Yes / No question asked before a download (No being the default).
QString FontDownloadQuestion(const FontImage& image);
QString FontDownloadQuestionTitle(); // "警告！"

struct FontDownloadInput {
    QByteArray image; // a usable image's 208896 bytes
    CancelFlag cancel;
};

struct FontDownloadResult {
    enum class Outcome {
        Done,        // 51 blocks acknowledged ("下载完成")
        Ready,       // the start alone: the machine answered 55
        PortFailed,  // the port could not be opened or failed (already reported)
        NotReady,    // "返回错误1"
        BlockFailed, // "返回错误2  k"
        Cancelled,
        BadInput, // an image of the wrong size; nothing sent
    };
    Outcome outcome = Outcome::PortFailed;
    int blocksAcknowledged = 0; // blocks 0 .. n-1 are in the machines
};

// FontDownloadStart: 5A 5B FF 90 00, then up to 58550 ms of silence for the
// ready byte 55. Anything else: "返回错误1". The port is closed at the end
// either way.
FontDownloadResult StartFontDownload(SerialLink& link, Operator& op, const FontDownloadInput& in);
// The 51 blocks: header 5A 5B FF 91 k (drained), the 4096 bytes, 55 within
// 5500 ms, 20 ms. The first block without 55 stops with "返回错误2  k";
// after block 50 "下载完成". Ends with the port closed.
FontDownloadResult DownloadFontBlocks(SerialLink& link, Operator& op, const FontDownloadInput& in);
// Both steps on one open port, with progress (k + 1, 51) after each block.
FontDownloadResult DownloadFontLibrary(SerialLink& link, Operator& op, const FontDownloadInput& in);
