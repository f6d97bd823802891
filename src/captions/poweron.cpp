#include "captions/poweron.h"

#include "text/captioncode.h"
#include "captions/textsend.h"
#include "operator/operator.h"
#include "link/seriallink.h"
#include "settings/settingsfolder.h"

namespace {

QString slotLine(int k, const QString& text)
{
    return QStringLiteral("[%1]:").arg(k, 2, 10, QLatin1Char('0')) + text;
}

} // namespace

QString UnknownSlotText()
{
    return QStringLiteral("计算机无信息记录(设备端未知)");
}

QString PowerOnRecordText(const QString& editorText, int fontSize)
{
    QString text = editorText;
    // One record per line: line breaks of the editor become blanks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return (fontSize == 1 ? QStringLiteral("小号>> ") : QStringLiteral("大号>> ")) + text;
}

std::optional<QStringList> UpdateShortcutRecord(const SettingsFolder& folder, int slot, const QString& text)
{
    const QString path = folder.savePath(QString::fromLatin1(kShortcutRecordFile));
    QStringList old;
    if (SettingsFolder::exists(path))
        old = folder.lines(path, kMaxTextFileBytes).value_or(QStringList());
    QStringList lines;
    for (int k = 1; k <= kShortcutSlots; ++k) {
        if (k == slot)
            lines << slotLine(k, text);
        else if (k <= old.size())
            lines << old.at(k - 1);
        else
            lines << slotLine(k, UnknownSlotText());
    }
    folder.ensureSaveDir();
    if (!SettingsFolder::writeText(path, lines.join(QStringLiteral("\r\n"))))
        return std::nullopt;
    return lines;
}

QString ShortcutSummary(const QStringList& lines)
{
    QStringList cut;
    for (const QString& line : lines)
        cut << line.left(35);
    return cut.join(QStringLiteral("\r\n"));
}

std::optional<QString> PrecheckPowerOnScroll(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("还没有添加滚动信息");
    if (CaptionLengthLowerBound(text) > kPowerOnMaxBytes || EncodeCaptionText(text).size() > kPowerOnMaxBytes)
        return QStringLiteral("输入的信息太长了");
    return std::nullopt;
}

PowerOnScrollResult SavePowerOnScroll(SerialLink& link, Operator& op, const SettingsFolder& folder,
                                      const PowerOnScrollSave& in)
{
    PowerOnScrollResult result;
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
    link.closePort();
    if (!ok)
        return result;
    result.sent = true;
    result.record = UpdateShortcutRecord(folder, in.slot, PowerOnRecordText(in.text, in.fontSize));
    if (!result.record)
        op.saveFailed(QString::fromLatin1(kShortcutRecordFile));
    return result;
}
