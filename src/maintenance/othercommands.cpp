/*
 * Maps the twenty panel entries to captions, actions and display function codes, maps the eighteen
 * power-on list rows to a save flag and code, and sends the frames for the entries that only
 * write. A click goes through RunSendingEntry, which asks ActionOf for the action and, for
 * function entries, asks FunctionCodeOf for the code, then calls one sender. The senders here
 * resolve the target, open the port, write and close the port themselves. None of them waits for a
 * reply.
 */
#include "maintenance/othercommands.h"

#include "protocol/captionswitch.h"
#include "link/seriallink.h"
#include "operator/operator.h"
#include "protocol/framebuilder.h"

namespace othercommands {

namespace {

// Indexed by entry 0..19. Each caption starts with one circled-number character, which
// LastOperationText removes by dropping the first character.
const char16_t* const kCaptions[kEntries] = {
    u"⒈ 修改设备地址",
    u"⒉ 修改波特率",
    u"⒊ 指定地址静止字幕",
    u"⒋ 读出设备参数",
    u"⒌ 恢复出厂",
    u"⒍ 设置开机字幕显示项目",
    u"⒎ 指定地址当前字幕信息",
    u"⒏ 关闭字幕",
    u"⒐ 恢复字幕",
    u"⒑ 设备重启",
    u"⒒ 取消间歇滚动",
    u"⒓ 恢复间歇滚动",
    u"⒔ 关闭静止字幕",
    u"⒕ 打开静止字幕",
    u"⒖ 打开滚动",
    u"⒗ 关闭台标/角标",
    u"⒘ 打开台标/角标",
    u"⒙ 关滚动及其间歇功能",
    u"⒚ 开滚动及其间歇功能",
    u"⒛ 不停滚动",
};

// Function codes of ⒒..⒛; ⒓ and ⒚ both resume intermittent scrolling.
constexpr quint8 kFunctionCodes[10] = {8, 10, 12, 13, 16, 14, 15, 9, 10, 17};
// Entries from this index on are display functions, so entry e uses kFunctionCodes[e - 10]: entry
// 12 (⒔) gives code 12.
constexpr int kFirstFunctionEntry = 10;

// Rows 0..7 are the saving variants and rows 9..16 are the same eight items in the same order
// without saving, which is why PowerOnChoice subtracts 9.
const char16_t* const kPowerOnTexts[kPowerOnEntries] = {
    u"全部关闭（保存）",           u"仅开滚动显示（保存）",   u"仅开静止图文（保存）",
    u"关闭台标其他全开（保存）",   u"仅开台标（保存）",       u"关静止图文其他全开（保存）",
    u"关滚动其他全开（保存）",     u"全部打开（保存）",       u"                     取消退出",
    u"全部关闭（不保存）",         u"仅开滚动显示（不保存）", u"仅开静止图文（不保存）",
    u"关闭台标其他全开（不保存）", u"仅开台标（不保存）",     u"关静止图文其他全开（不保存）",
    u"关滚动其他全开（不保存）",   u"全部打开（不保存）",     u"                     取消退出",
};

} // namespace

EntryAction ActionOf(int entry)
{
    // Only the first ten entries have an action of their own, and indexes 0..9 follow the
    // EntryAction order.
    static constexpr EntryAction kFixed[kFirstFunctionEntry] = {
        EntryAction::WriteAddress, EntryAction::ChangeBaud,   EntryAction::StaticCaption, EntryAction::ReadParameters,
        EntryAction::FactoryReset, EntryAction::PowerOnItems, EntryAction::Status,        EntryAction::CaptionsOff,
        EntryAction::CaptionsOn,   EntryAction::Restart,
    };
    // Negative and out-of-range entries also come out as DisplayFunction. FunctionCodeOf then
    // gives nullopt for them, so RunSendingEntry sends nothing.
    return entry >= 0 && entry < kFirstFunctionEntry ? kFixed[entry] : EntryAction::DisplayFunction;
}

std::optional<quint8> FunctionCodeOf(int entry)
{
    if (entry < kFirstFunctionEntry || entry >= kEntries)
        return std::nullopt;
    return kFunctionCodes[entry - kFirstFunctionEntry];
}

QString EntryCaption(int entry)
{
    // Out-of-range entries give an empty caption instead of reading past the table.
    return entry >= 0 && entry < kEntries ? QString::fromUtf16(kCaptions[entry]) : QString();
}

QString LastOperationText(int entry)
{
    // mid(1) drops the circled number, so entry 9 gives " 最后一次操作 →  设备重启". For an invalid entry
    // the caption is empty and only the prefix remains.
    return QStringLiteral(" 最后一次操作 → ") + EntryCaption(entry).mid(1);
}

QString PowerOnEntryText(int index)
{
    return index >= 0 && index < kPowerOnEntries ? QString::fromUtf16(kPowerOnTexts[index]) : QString();
}

std::optional<DisplayItemsChoice> PowerOnChoice(int index)
{
    // Row 3 gives save flag 1 and code 3. Row 12 gives save flag 0 and code 12 - 9 = 3, which is
    // the same item without saving.
    if (index >= 0 && index <= 7)
        return DisplayItemsChoice{1, static_cast<quint8>(index)};
    if (index >= 9 && index <= 16)
        return DisplayItemsChoice{0, static_cast<quint8>(index - 9)};
    return std::nullopt;
}

} // namespace othercommands

bool SendDisplayItems(SerialLink& link, Operator& op, const AddressingInput& input, quint8 code)
{
    // Codes outside 8..17 are refused before the port is touched. Every value in kFunctionCodes
    // lies inside this range.
    if (code < othercommands::kFirstFunctionCode || code > othercommands::kLastFunctionCode)
        return false;
    const auto target = ResolveTarget(input, op);
    // closePort is called only on the path where openPort succeeded. A failed target or open
    // returns false here.
    if (!target || !link.openPort(op))
        return false;
    protocol::FrameBuilder frame(*target, protocol::Command::DisplayItems);
    // The payload is save flag 0, then the code. queueCount adds the queue byte, and withQueue
    // sends header and queue as one write.
    frame.byte(0).byte(code).queueCount();
    const bool written = link.writeFrame(frame.withQueue());
    link.closePort();
    return written;
}

bool SendPowerOnItems(SerialLink& link, Operator& op, const AddressingInput& input, int listIndex)
{
    const auto choice = othercommands::PowerOnChoice(listIndex);
    if (!choice)
        return false;
    const auto target = ResolveTarget(input, op);
    if (!target || !link.openPort(op))
        return false;
    protocol::FrameBuilder frame(*target, protocol::Command::DisplayItems);
    frame.byte(choice->saveFlag).byte(choice->code).queueCount();
    // Header and queue go out as separate writes, each drained. The queue write is skipped if the
    // header write failed.
    bool written = link.writeFrame(frame.header());
    link.waitOutputDrained();
    if (written && !frame.queue().isEmpty()) {
        written = link.writeFrame(frame.queue());
        link.waitOutputDrained();
    }
    // A failed write has been reported; "操作完成" would say the opposite.
    if (written)
        op.timedNotice(QStringLiteral("操作完成"), othercommands::kDoneNoticeMs);
    link.closePort();
    return written;
}

bool RestartDevice(SerialLink& link, Operator& op, const AddressingInput& input)
{
    const auto target = ResolveTarget(input, op);
    if (!target || !link.openPort(op))
        return false;
    protocol::FrameBuilder frame(*target, protocol::Command::DeviceControl);
    // The payload is the single byte 0x05 under DeviceControl.
    frame.byte(0x05).queueCount();
    bool written = link.writeFrame(frame.header());
    link.waitOutputDrained();
    if (written && !frame.queue().isEmpty()) {
        written = link.writeFrame(frame.queue());
        link.waitOutputDrained();
    }
    link.closePort();
    return written;
}

bool RunSendingEntry(SerialLink& link, Operator& op, const AddressingInput& input, int entry)
{
    using othercommands::EntryAction;
    bool written = false;
    // Entries 0..6 fall to default and return false without sending or notifying. The power-on
    // list is sent through SendPowerOnItems, which shows its own notice, so no notice appears
    // twice.
    switch (othercommands::ActionOf(entry)) {
    case EntryAction::CaptionsOff: written = SendCaptionSwitch(link, op, input, CaptionSwitch::Close); break;
    case EntryAction::CaptionsOn: written = SendCaptionSwitch(link, op, input, CaptionSwitch::Restore); break;
    case EntryAction::Restart: written = RestartDevice(link, op, input); break;
    case EntryAction::DisplayFunction:
        if (const auto code = othercommands::FunctionCodeOf(entry))
            written = SendDisplayItems(link, op, input, *code);
        break;
    default: return false;
    }
    if (written)
        op.timedNotice(QStringLiteral("操作完成"), othercommands::kDoneNoticeMs);
    return written;
}
