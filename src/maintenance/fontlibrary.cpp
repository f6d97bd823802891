#include "maintenance/fontlibrary.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include "link/seriallink.h"
#include "operator/operator.h"
#include "protocol/framebuilder.h"

namespace {

using Outcome = FontDownloadResult::Outcome;

const QString kErrorTitle = QStringLiteral("错误");
const QString kWarningTitle = QStringLiteral("警告！");
const QString kReadyReply = QStringLiteral("55");

QString shortImageText(qint64 size)
{
    return QStringLiteral("字库文件只有%1字节，不足%2字节（%3块，每块%4字节），不能下载。")
        .arg(size)
        .arg(fontlib::kImageBytes)
        .arg(fontlib::kBlockCount)
        .arg(fontlib::kBlockBytes);
}

// What the machines hold after a download stopped with n blocks acknowledged.
// The protocol cannot resume or read back, so only a whole download repairs it.
QString blocksHeldText(int n)
{
    if (n <= 0)
        return QStringLiteral("设备中没有写入任何字库块，必须重新完整下载字库。");
    return QStringLiteral("设备中只有第0至第%1块字库，必须重新完整下载字库。").arg(n - 1);
}

bool cancelled(const FontDownloadInput& in)
{
    return in.cancel && in.cancel->load();
}

FontDownloadResult finish(SerialLink& link, Operator& op, Outcome outcome, int acknowledged)
{
    link.closePort();
    switch (outcome) {
    case Outcome::NotReady: op.message(QStringLiteral("返回错误1"), kErrorTitle, Operator::Icon::Critical); break;
    case Outcome::BlockFailed:
        op.message(QStringLiteral("返回错误2  ") + QString::number(acknowledged) + "\r\n" +
                       blocksHeldText(acknowledged),
                   kErrorTitle, Operator::Icon::Critical);
        break;
    case Outcome::Cancelled:
        op.message(QStringLiteral("字库下载已取消。") + "\r\n" + blocksHeldText(acknowledged), kWarningTitle,
                   Operator::Icon::Warning);
        break;
    case Outcome::Done:
        // Operators know the end of a download by this box: title "ok" over the error icon.
        op.message(QStringLiteral("下载完成"), QStringLiteral("ok"), Operator::Icon::Critical);
        break;
    case Outcome::Ready:
    case Outcome::PortFailed:
    case Outcome::BadInput: break;
    }
    return {outcome, acknowledged};
}

// 90 00 and the ready byte, on an open port. Ready, NotReady, Cancelled or PortFailed.
Outcome announce(SerialLink& link, const FontDownloadInput& in)
{
    if (cancelled(in))
        return Outcome::Cancelled;
    if (!link.writeFrame(protocol::frameHeader(protocol::kAllMachines, protocol::Command::FontDownloadStart, {0x00})))
        return Outcome::PortFailed;
    const QString reply = link.readReply(1, fontlib::kReadyTimeoutMs, in.cancel.get());
    if (reply == kReadyReply)
        return Outcome::Ready;
    return cancelled(in) ? Outcome::Cancelled : Outcome::NotReady;
}

// The 51 blocks on an open port; closes it and says how it ended.
FontDownloadResult sendBlocks(SerialLink& link, Operator& op, const FontDownloadInput& in)
{
    for (int k = 0; k < fontlib::kBlockCount; ++k) {
        // A block once started goes out whole: a short one would make the
        // machines take the next header as font data.
        if (cancelled(in))
            return finish(link, op, Outcome::Cancelled, k);
        if (!link.writeFrame(
                protocol::frameHeader(protocol::kAllMachines, protocol::Command::FontBlock, {static_cast<quint8>(k)})))
            return finish(link, op, Outcome::PortFailed, k);
        link.waitOutputDrained();
        if (!link.writeFrame(FontBlockData(in.image, k)))
            return finish(link, op, Outcome::PortFailed, k);
        // The silence of the acknowledgement counts from the block's last byte
        // on the wire, not from when the system took it (4.3 s at 9600 baud).
        link.waitOutputDrained();
        const QString reply = link.readReply(1, fontlib::kBlockAckTimeoutMs, in.cancel.get());
        if (reply != kReadyReply)
            return finish(link, op, cancelled(in) ? Outcome::Cancelled : Outcome::BlockFailed, k);
        op.progress(k + 1, fontlib::kBlockCount);
        link.pause(fontlib::kBlockGapMs);
    }
    return finish(link, op, Outcome::Done, fontlib::kBlockCount);
}

bool imageFits(Operator& op, const FontDownloadInput& in)
{
    if (in.image.size() >= fontlib::kImageBytes)
        return true;
    op.message(shortImageText(in.image.size()), kErrorTitle, Operator::Icon::Critical);
    return false;
}

} // namespace

FontImage ReadFontImage(const QString& path)
{
    FontImage image;
    image.path = path;
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || !info.isFile()) {
        image.refusal = QStringLiteral("找不到字库文件：") + path;
        return image;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        image.refusal = QStringLiteral("无法读取字库文件：") + path;
        return image;
    }
    image.fileSize = file.size();
    // Only the first 51 blocks ever go out; a huge file is not read whole.
    const QByteArray bytes = file.read(fontlib::kImageBytes);
    if (bytes.size() < fontlib::kImageBytes) {
        image.refusal = shortImageText(std::max<qint64>(image.fileSize, bytes.size()));
        return image;
    }
    image.bytes = bytes;
    if (image.fileSize > fontlib::kImageBytes)
        image.note = QStringLiteral("字库文件有%1字节，只下载前%2字节。").arg(image.fileSize).arg(fontlib::kImageBytes);
    return image;
}

QByteArray FontBlockData(const QByteArray& image, int k)
{
    return image.mid(qsizetype(k) * fontlib::kBlockBytes, fontlib::kBlockBytes);
}

QString FontImageDigest(const FontImage& image)
{
    return QString::fromLatin1(QCryptographicHash::hash(image.bytes, QCryptographicHash::Sha256).toHex());
}

QString FontDownloadQuestion(const FontImage& image)
{
    return QStringLiteral("将把字库文件") + "\r\n" + image.path + "\r\n" +
           QStringLiteral("（%1字节）下载到线路上的所有设备，每台设备的字库都将被替换。").arg(image.fileSize) + "\r\n" +
           QStringLiteral("下载失败或中途取消会使设备没有可用的字库。") + "\r\n" + QStringLiteral("确定要下载吗？");
}

QString FontDownloadQuestionTitle()
{
    return kWarningTitle;
}

FontDownloadResult StartFontDownload(SerialLink& link, Operator& op, const FontDownloadInput& in)
{
    if (!imageFits(op, in))
        return {Outcome::BadInput, 0};
    if (link.tryOpenPort(op) != 0)
        return {Outcome::PortFailed, 0};
    return finish(link, op, announce(link, in), 0);
}

FontDownloadResult DownloadFontBlocks(SerialLink& link, Operator& op, const FontDownloadInput& in)
{
    if (!imageFits(op, in))
        return {Outcome::BadInput, 0};
    if (!link.openPort(op))
        return {Outcome::PortFailed, 0};
    return sendBlocks(link, op, in);
}

FontDownloadResult DownloadFontLibrary(SerialLink& link, Operator& op, const FontDownloadInput& in)
{
    if (!imageFits(op, in))
        return {Outcome::BadInput, 0};
    if (!link.openPort(op))
        return {Outcome::PortFailed, 0};
    op.progress(0, fontlib::kBlockCount);
    const Outcome ready = announce(link, in);
    if (ready != Outcome::Ready)
        return finish(link, op, ready, 0);
    return sendBlocks(link, op, in);
}
