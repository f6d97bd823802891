#pragma once

#include <optional>

#include <QString>

#include "link/addressing.h"

class Operator;
class SerialLink;

// The numbered entries of the other-functions panel (⒈..⒛ as 0..19) and the
// small commands most of them send without a reply: display items and
// functions (0x13) and the restart (15 05).
namespace othercommands {

inline constexpr int kEntries = 20;
inline constexpr int kDoneNoticeMs = 1000;
inline constexpr quint8 kFirstFunctionCode = 8;
inline constexpr quint8 kLastFunctionCode = 17;

// What a click on an entry does.
enum class EntryAction {
    WriteAddress,    // ⒈ the write-address dialog
    ChangeBaud,      // ⒉ two questions, then the baud list
    StaticCaption,   // ⒊ Get_JzZm
    ReadParameters,  // ⒋
    FactoryReset,    // ⒌ the factory-reset dialog
    PowerOnItems,    // ⒍ the power-on display-items list
    Status,          // ⒎
    CaptionsOff,     // ⒏ 0x19 0
    CaptionsOn,      // ⒐ 0x19 1
    Restart,         // ⒑ 15 05
    DisplayFunction, // ⒒..⒛ 0x13 with a function code
};

EntryAction ActionOf(int entry);
// The display function code of entries ⒒..⒛; nullopt for the others.
std::optional<quint8> FunctionCodeOf(int entry);
// The entry's caption as the panel shows it ("⒑ 设备重启").
QString EntryCaption(int entry);
// The last-operation line after a click: " 最后一次操作 → " and the caption
// without its circled number (the blank after it stays).
QString LastOperationText(int entry);

// The power-on display-items list (Combo20): 18 entries.
inline constexpr int kPowerOnEntries = 18;
inline constexpr int kPowerOnStartupEntry = 7;
QString PowerOnEntryText(int index);
struct DisplayItemsChoice {
    quint8 saveFlag = 0;
    quint8 code = 0;
};
// 0..7 give (1, i), 9..16 give (0, i - 9); the two "取消退出" entries and
// anything else give nothing.
std::optional<DisplayItemsChoice> PowerOnChoice(int index);

} // namespace othercommands

// Display function code 8..17 with save flag 0, header and queue in one write,
// no drain (ClosePort's pause lets it leave). True when the frame was written.
bool SendDisplayItems(SerialLink& link, Operator& op, const AddressingInput& input, quint8 code);

// A choice of the power-on list: header, then the queue as a write of its own,
// each drained, then "操作完成" for a second. True when the frame was written.
bool SendPowerOnItems(SerialLink& link, Operator& op, const AddressingInput& input, int listIndex);

// 5A 5B address 15 05 n, the queue in a second write, each drained.
bool RestartDevice(SerialLink& link, Operator& op, const AddressingInput& input);

// Entries ⒏..⒛ as one click does them: the operation, then "操作完成" for a
// second when its frame was written. False for other entries or when nothing went out.
bool RunSendingEntry(SerialLink& link, Operator& op, const AddressingInput& input, int entry);
