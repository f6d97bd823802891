/*
 * Sends a power-on scroll text to the machine and records it in the shortcut slot file.
 * SavePowerOnScroll prechecks the length and builds the frames. It then opens the port and writes
 * the header, the queue if there is one, and the payload, in that order, waiting for each to
 * drain. Once opened, the port is closed whatever the writes gave. Only after every write succeeds
 * is the slot record rewritten with a one-line, font-tagged form of the text. A failed record
 * write is reported, but sent stays true.
 */
#include "captions/poweron.h"

#include "text/captioncode.h"
#include "captions/textsend.h"
#include "operator/operator.h"
#include "link/seriallink.h"
#include "settings/settingsfolder.h"
#include "settings/slotrecord.h"

namespace {

SlotRecord shortcutRecord()
{
    return SlotRecord(QString::fromLatin1(kShortcutRecordFile), kShortcutSlots);
}

} // namespace

QString UnknownSlotText()
{
    return SlotRecord::unknownText();
}

QString PowerOnRecordText(const QString& editorText, int fontSize)
{
    QString text = editorText;
    // One record per line: line breaks of the editor become blanks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    // Only the small font's byte is tagged small; any other value is tagged large.
    const bool small = fontSize == protocol::FontSizeByte(protocol::FontSize::Small);
    return (small ? QStringLiteral("小号>> ") : QStringLiteral("大号>> ")) + text;
}

std::optional<QStringList> UpdateShortcutRecord(const SettingsFolder& folder, int slot, const QString& text)
{
    return shortcutRecord().record(folder, slot, text);
}

QString ShortcutSummary(const QStringList& lines)
{
    return SlotRecord::summary(lines);
}

std::optional<QString> PrecheckPowerOnScroll(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("还没有添加滚动信息");
    // When the lower bound already exceeds kPowerOnMaxBytes, the short-circuit skips encoding the
    // text.
    if (CaptionLengthLowerBound(text) > kPowerOnMaxBytes || EncodeCaptionText(text).size() > kPowerOnMaxBytes)
        return QStringLiteral("输入的信息太长了");
    return std::nullopt;
}

PowerOnScrollResult SavePowerOnScroll(SerialLink& link, Operator& op, const SettingsFolder& folder,
                                      const PowerOnScrollSave& in)
{
    PowerOnScrollResult result;
    // A refusal is shown as an error and returns before the port is opened, with sent false and no
    // record.
    if (auto refusal = PrecheckPowerOnScroll(in.text)) {
        op.message(*refusal, QStringLiteral("错误"), Operator::Icon::Critical);
        return result;
    }
    const PowerOnScrollFrames f = BuildPowerOnScrollFrames(in.target, EncodeCaptionText(in.text), in.fontSize);
    if (!link.openPort(op))
        return result;
    bool ok = link.writeFrame(f.header);
    if (ok) {
        link.waitOutputDrained();
        // The queue frame is written only when present, between the header and the payload.
        if (!f.queue.isEmpty()) {
            ok = link.writeFrame(f.queue);
            if (ok)
                link.waitOutputDrained();
        }
    }
    if (ok) {
        ok = link.writeFrame(f.payload);
        if (ok)
            link.waitOutputDrained();
    }
    // The port is closed whether or not the writes succeeded.
    link.closePort();
    if (!ok)
        return result;
    result.sent = true;
    // Breaks are flattened and a font tag is prefixed. For example, "a\r\nb" in the small font is
    // recorded as "小号>> a b".
    result.record = UpdateShortcutRecord(folder, in.slot, PowerOnRecordText(in.text, in.fontSize));
    if (!result.record)
        op.saveFailed(QString::fromLatin1(kShortcutRecordFile));
    return result;
}
