#pragma once

#include <optional>
#include <variant>

#include <QString>

#include "operator/fieldcheck.h"

class Operator;
class SerialLink;
class SettingsFolder;

// The two writes of the small dialog form: a new address for the one
// connected machine, and the factory reset of every connected machine.

// The address box of the write-address role. A fraction is rounded first
// (halves to the even neighbour), then the rounded value is checked:
// "254.6" is refused as 255, "12.5" gives 12. A value below zero is refused
// as it stands ("-0.3" too).
std::variant<quint8, FieldCheck> CheckDeviceAddress(const QString& text);

// WriteDeviceAddress: the check, the question, then 5A 5B FF 11 00 a and a
// drain. The address when its frame was written; nullopt after a refusal, a
// No or a port failure (all shown).
std::optional<quint8> WriteDeviceAddress(SerialLink& link, Operator& op, const QString& addressBox);

// The rate change of the baud list (entry ⒉), a write to every machine at
// address 255 whatever the addressing mode.
namespace baudchange {
inline constexpr int kRateNoticeMs = 1500; // "操作完成" after a rate change
} // namespace baudchange

// The two questions of entry ⒉ before the baud list opens (No is the
// default of both). True after two Yes.
bool ConfirmBaudChange(Operator& op);

// 5A 5B FF 17 77 k, sent at the port's current rate.
QByteArray SetBaudRateFrame(int rateIndex);

// The rate change once the list has moved to entry k: TryOpenPort, the frame,
// "操作完成" for 1.5 s, ClosePort, BTL.TXT, then the line at the new rate.
// False when the port would not open (reported), k is not a rate, or the
// line's rate is not the program's to set (refused as failure 8004, a read-only
// setting, before anything is sent); the line and BTL.TXT are then as they were.
bool ChangeBaudRate(SerialLink& link, Operator& op, const SettingsFolder& folder, int rateIndex);

namespace factoryreset {
inline constexpr int kAfterRateFrameMs = 100;
inline constexpr int kAfterAllRatesMs = 2000;
inline constexpr int kBeforeDeleteMs = 1000;
inline constexpr int kAfterDeleteMs = 50;
} // namespace factoryreset

struct FactoryResetInput {
    bool deletePowerOn = false; // A "删除所有连接设备的开机字幕"
    bool changeRate = false;    // B "修改所有连接设备的通信波特率为："
    int rateIndex = 2;          // the dialog's baud list
};

struct FactoryResetResult {
    enum class Outcome {
        NoChoice, // neither A nor B: the dialog stays open
        Declined, // No to the warning: the dialog stays open
        Failed,   // a port would not open or a write failed (shown); nothing more was sent
        Done,
    };
    Outcome outcome = Outcome::NoChoice;
    // B went through: BTL.TXT, the line and the port label now say this rate.
    std::optional<int> rateIndex;
    bool closesDialog() const { return outcome == Outcome::Failed || outcome == Outcome::Done; }
};

// The warning text (asked for A alone as well).
QString FactoryResetWarning();

// FactoryReset: for B, 17 77 s at each of the eight rates with 100 ms after
// each, 2 s, then BTL.TXT and the line at s; then 1 s and, for A, 15 06 00.
// B on a line that keeps its own rate is refused (Failed) before anything is sent.
FactoryResetResult FactoryReset(SerialLink& link, Operator& op, const SettingsFolder& folder,
                                const FactoryResetInput& in);
