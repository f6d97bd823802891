/*
 * Turns editor text or a picture file into a PreparedMessage and sends it. Each path draws or
 * decodes a strip of the size's height, then finish counts the square cells, refuses more than the
 * size allows, and packs them with the cell text. DownloadPictureMessage checks the refusal, the
 * slot and the target. It writes the header frame, waits for it to drain, then writes the data
 * block. Only after both writes succeed does it record the slot text in the size's store file
 * through SlotRecord.
 */
#include "graphics/picturemessage.h"

#include "link/seriallink.h"
#include "protocol/framebuilder.h"
#include "protocol/framelayouts.h"
#include "settings/settingsfolder.h"
#include "settings/slotrecord.h"

namespace {

const QString kErrorTitle = QStringLiteral("错误");

QString cellLimitText(MessageSize size, int cells)
{
    const QString head = size == MessageSize::Large ? QStringLiteral("大号字不能存入超过41个字符，")
                                                    : QStringLiteral("小号字不能存入超过94个字符，");
    return head + QStringLiteral("当前共有") + QString::number(cells) + QStringLiteral("字符");
}

void refuse(PreparedMessage& m, const QString& text, Operator::Icon icon)
{
    m.refusal = text;
    m.refusalIcon = icon;
}

// Both prepare paths set m.strip before calling this. For example, a small strip 3200 wide gives
// 3200 / 32 = 100 cells, which is over 94, so it is refused with that count and data stays empty.
void finish(PreparedMessage& m, bool fromPicture)
{
    const int h = StripHeight(m.size);
    m.cells = m.strip.width / h;
    if (m.cells > MaxMessageCells(m.size)) {
        refuse(m, cellLimitText(m.size, m.cells), Operator::Icon::Critical);
        return;
    }
    m.data = PackCells(m.strip, h, InkRule::below(kPixelThreshold)) + MessageCellText(m.cells, fromPicture);
}

// Turns the ideographic space into an ASCII space and U+FF01..U+FF5E into ASCII by subtracting
// 0xFEE0, so U+FF21 becomes 'A' (0x41); other characters pass unchanged.
QString halfWidth(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        if (c.unicode() == 0x3000)
            c = u' ';
        else if (c.unicode() >= 0xFF01 && c.unicode() <= 0xFF5E)
            c = QChar(char16_t(c.unicode() - 0xFEE0));
    }
    return out;
}

} // namespace

int StripHeight(MessageSize size)
{
    return size == MessageSize::Large ? 48 : 32;
}

int MaxMessageCells(MessageSize size)
{
    return size == MessageSize::Large ? 41 : 94;
}

QString TrimTrailingBreaks(const QString& text)
{
    // Only CR and LF are cut from the end, so "ab \r\n\r\n" becomes "ab " and breaks inside the
    // text stay.
    qsizetype end = text.size();
    while (end > 0 && (text.at(end - 1) == u'\r' || text.at(end - 1) == u'\n'))
        --end;
    return text.left(end);
}

PreparedMessage PrepareTextMessage(const MessageStripInput& in, MessageSize size, const GlyphPainter& glyphs)
{
    PreparedMessage m;
    m.size = size;
    m.sentText = TrimTrailingBreaks(in.text);
    // Text made only of whitespace is refused, though sentText would keep it as typed.
    if (m.sentText.trimmed().isEmpty()) {
        refuse(m, QStringLiteral("输入信息不能为空"), Operator::Icon::Critical);
        return m;
    }
    MessageStripInput strip = in;
    strip.stripHeight = StripHeight(size);
    strip.text = m.sentText + QStringLiteral("      ");
    // The height test uses the padded text, the size's strip height and the zoom; a result of zero
    // or less means the zoom shrinks the characters below one pixel.
    if (MessageCharacterHeight(strip.text, strip.stripHeight, strip.zoom) <= 0) {
        refuse(m, QStringLiteral("字符缩小后高度不足1像素，请减小缩放的缩小值"), Operator::Icon::Critical);
        return m;
    }
    // Missing glyphs are looked up in the text without the six blanks, in the strip's family,
    // height and weight.
    if (const QString missing = glyphs.missingCharacters(m.sentText, {strip.family, strip.stripHeight, strip.bold});
        !missing.isEmpty()) {
        refuse(m, MissingCharactersRefusal(missing), Operator::Icon::Critical);
        return m;
    }
    m.strip = RenderMessageStrip(strip, glyphs);
    // Each CR LF pair becomes one space; a lone CR or LF stays in the record.
    m.record = QString(m.sentText).replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    finish(m, false);
    return m;
}

PreparedMessage PreparePictureMessage(const PictureFile& file, MessageSize size)
{
    PreparedMessage m;
    m.size = size;
    const int h = StripHeight(size);
    // Runs on the declared size before any pixel is decoded. The product is taken in 64 bits, so
    // 2006 x 48 = 96288 is refused against 96256. A wider strip is left for finish's cell limit.
    const PictureLoad load = DecodePicture(file, [size, h](int width, int height) -> QString {
        if (height > h)
            return (size == MessageSize::Large
                        ? QStringLiteral("选择大号字符时图片的高度不能大于48像素，当前图片高度为")
                        : QStringLiteral("选择小号字符时图片的高度不能大于32像素，当前图片高度为")) +
                   QString::number(height) + QStringLiteral("像素");
        if (qint64(width) * height > kMessageMaxPixels)
            return QStringLiteral("这张图片太大了，图片的最大像素不能大于96256像素");
        return {};
    });
    if (!load.raster) {
        // Decoder refusals carry no icon, so DownloadPictureMessage shows them without the error
        // title.
        refuse(m, load.refusal, Operator::Icon::None);
        return m;
    }
    // Width is rounded up to whole cells, at least one: a picture 50 wide with h 32 becomes 64
    // wide.
    m.strip = PadToCells(*load.raster, h);
    m.record = QStringLiteral("(图片") + QString::number(m.strip.width) + QStringLiteral(" x ") +
               QString::number(m.strip.height) + QStringLiteral(") ") + halfWidth(file.name);
    finish(m, true);
    return m;
}

QByteArray MessageCellText(int cells, bool fromPicture)
{
    QByteArray t;
    t += '\x01';
    // The count goes out twice as one byte each; finish keeps it at most 94 before this is called.
    t += static_cast<char>(cells);
    t += static_cast<char>(cells);
    t += "\xA1\xF2";
    for (int i = 0; i < cells; ++i)
        t += fromPicture ? "\xA1\xF5" : "\xA1\xEE";
    return t;
}

// Two writes, in the order they must be sent: the header frame with its queue, then m.data. The
// size byte is the enum value, Large 0 and Small 1.
QList<QByteArray> PictureMessageWrites(const TargetSelection& target, const PreparedMessage& m, int slot, bool show)
{
    protocol::FrameBuilder f(target, protocol::Command::PictureMessage);
    protocol::PictureMessageHeader header;
    header.cells = quint8(m.cells);
    header.size = quint8(m.size);
    header.slot = quint8(slot);
    header.show = show ? 1 : 0;
    header.cellsAgain = quint8(m.cells);
    header.write(f);
    return {f.withQueue(), m.data};
}

MessageResult DownloadPictureMessage(SerialLink& link, Operator& op, const SettingsFolder& folder,
                                     const MessageSend& in)
{
    MessageResult result;
    if (!in.message.ok()) {
        op.message(in.message.refusal, in.message.refusalIcon == Operator::Icon::Critical ? kErrorTitle : QString(),
                   in.message.refusalIcon);
        return result;
    }
    // An out-of-range slot returns unsent with no message to the operator.
    if (in.slot < 0 || in.slot >= kMessageSlots)
        return result;
    const auto target = ResolveTarget(in.addressing, op);
    if (!target)
        return result;
    const QList<QByteArray> writes = PictureMessageWrites(*target, in.message, in.slot, in.show);
    // A dry run reports sent but opens no port and records nothing.
    if (in.dryRun) {
        *in.dryRun = writes;
        result.sent = true;
        return result;
    }
    if (!link.openPort(op))
        return result;
    // The data block is written only after the header went out and the output drained.
    bool ok = link.writeFrame(writes.at(0));
    if (ok) {
        link.waitOutputDrained();
        ok = link.writeFrame(writes.at(1));
    }
    if (ok) {
        result.sent = true;
        // Only what went out is recorded.
        result.summary = RecordMessage(folder, in.message.size, in.slot + 1, in.message.record);
        // An empty summary means the store file could not be written; the send still counts as
        // done.
        if (result.summary.isEmpty())
            op.saveFailed(MessageStoreFile(in.message.size));
        op.message(QStringLiteral("操作完成！"), QString(), Operator::Icon::None);
    }
    // Reached whenever the port opened, whether or not the writes succeeded.
    link.closePort();
    return result;
}

QString MessageStoreFile(MessageSize size)
{
    return size == MessageSize::Large ? QStringLiteral("DXD.TXT") : QStringLiteral("DXX.TXT");
}

QStringList MessageStoreLines(const SettingsFolder& folder, MessageSize size)
{
    return SlotRecord(MessageStoreFile(size), kMessageSlots).lines(folder);
}

QString MessageStoreSummary(const QStringList& lines)
{
    return SlotRecord::summary(lines);
}

// slot here is 1-based; DownloadPictureMessage passes its 0-based slot plus one.
QString RecordMessage(const SettingsFolder& folder, MessageSize size, int slot, const QString& text)
{
    const auto lines = SlotRecord(MessageStoreFile(size), kMessageSlots).record(folder, slot, text);
    return lines ? SlotRecord::summary(*lines) : QString();
}
