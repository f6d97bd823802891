#include "maintenance/devicewrites.h"

#include <algorithm>

#include "link/addressing.h"
#include "link/baudrates.h"
#include "link/porterrors.h"
#include "link/seriallink.h"
#include "operator/operator.h"
#include "protocol/framebuilder.h"
#include "settings/settingkeys.h"
#include "settings/settingsfolder.h"

namespace {

using protocol::Command;
using protocol::kAllMachines;

} // namespace

std::variant<quint8, FieldCheck> CheckDeviceAddress(const QString& text)
{
    const auto value = ParseAddressNumber(text);
    // A value below zero is refused before rounding: "-0.3" is not address 0.
    const QString t = text.trimmed();
    const bool belowZero = t.startsWith(u'-') && std::any_of(t.begin(), t.end(), [](QChar c) {
                               return c.unicode() >= u'1' && c.unicode() <= u'9';
                           });
    if (!value || *value < 0 || belowZero)
        return FieldCheck::refuse(QStringLiteral("地址码必须为0-254的十进制数"));
    if (*value >= 255)
        return FieldCheck::refuse(QStringLiteral("地址码不能大于254"));
    return static_cast<quint8>(*value);
}

std::optional<quint8> WriteDeviceAddress(SerialLink& link, Operator& op, const QString& addressBox)
{
    const auto checked = CheckDeviceAddress(addressBox);
    if (const auto* refusal = std::get_if<FieldCheck>(&checked)) {
        op.message(refusal->message, refusal->title, refusal->icon);
        return std::nullopt;
    }
    const quint8 address = std::get<quint8>(checked);
    if (!op.confirm(QStringLiteral("向设备写入地址码时不能有多台设备连接\r\n\r\n确认只有单台设备连接吗？"),
                    QStringLiteral("向设备写入地址码"), Operator::Icon::None, false))
        return std::nullopt;
    if (!link.openPort(op))
        return std::nullopt;
    const bool written = link.writeFrame(protocol::frameHeader(kAllMachines, Command::WriteAddress, {0x00, address}));
    link.waitOutputDrained();
    link.closePort();
    if (!written)
        return std::nullopt;
    return address;
}

QString FactoryResetWarning()
{
    return QStringLiteral("警告：在这里修改波特率是针对字幕机的，如果通信使用无线数传模块或者  \r\n\r\n"
                          "以太网串口服务器，就不能在这里选择修改字幕机波特率。否则可能导致通  \r\n\r\n"
                          "信失效，并无法再使用这个功能修复。如果不慎出错，只能对字幕机\r\n\r\n"
                          "逐一修改了！\r\n\r\n"
                          "           确定吗？");
}

FactoryResetResult FactoryReset(SerialLink& link, Operator& op, const SettingsFolder& folder,
                                const FactoryResetInput& in)
{
    using Outcome = FactoryResetResult::Outcome;
    FactoryResetResult result;
    if (!in.deletePowerOn && !in.changeRate) {
        op.message(QStringLiteral("还没有选择项，至少得选择一项！"), QString(), Operator::Icon::Critical);
        return result;
    }
    // On a line that keeps its own rate every "rate" would go out at that one
    // rate and move the machines away from it: refused before anything is sent.
    if (in.changeRate && !link.canSetRate()) {
        link.reportPortError(op, porterrors::kReadOnlySetting);
        result.outcome = Outcome::Failed;
        return result;
    }
    if (!op.confirm(FactoryResetWarning(), QString(), Operator::Icon::Question, false)) {
        result.outcome = Outcome::Declined;
        return result;
    }
    auto fail = [&] {
        op.hideNotice();
        link.closePort();
        result.outcome = Outcome::Failed;
        return result;
    };
    op.busyNotice(QStringLiteral("正在修改…"));

    if (in.changeRate) {
        const int s = std::clamp(in.rateIndex, 0, baudrates::kCount - 1);
        const int remembered = link.baudRate();
        const QByteArray frame = protocol::frameHeader(kAllMachines, Command::SetBaudRate, {0x77, quint8(s)});
        for (int j = 0; j < baudrates::kCount; ++j) {
            op.progress(j + 1, baudrates::kCount, QString::number(baudrates::rate(j)) + QStringLiteral("BPS"));
            link.closePort();
            link.setBaudRate(baudrates::rate(j));
            // A port that will not open would leave the machines half moved and
            // the PC claiming a rate they may not have: stop with the line as it was.
            if (!link.openPort(op) || !link.writeFrame(frame)) {
                link.setBaudRate(remembered);
                return fail();
            }
            link.pause(factoryreset::kAfterRateFrameMs);
        }
        link.pause(factoryreset::kAfterAllRatesMs);
        if (!settingkeys::Write(folder, settingkeys::kBaud, s))
            op.saveFailed(settingkeys::kBaud.fileName());
        link.closePort();
        link.setBaudRate(baudrates::rate(s));
        result.rateIndex = s;
    }

    op.busyNotice(QStringLiteral("正在删除…"));
    link.pause(factoryreset::kBeforeDeleteMs);
    if (in.deletePowerOn) {
        if (!link.openPort(op) ||
            !link.writeFrame(protocol::frameHeader(kAllMachines, Command::DeviceControl, {0x06, 0x00})))
            return fail();
        link.pause(factoryreset::kAfterDeleteMs);
    }
    op.hideNotice();
    link.closePort();
    result.outcome = Outcome::Done;
    return result;
}

bool ConfirmBaudChange(Operator& op)
{
    const QString first = QStringLiteral(
        "警告：修改波特率操作只能在有线通信的情况下进行，使用无线数传模块时，修改波特率会导致通信暂时失效。\r\n"
        "因为这个操作只修改字幕机的通信波特率，而无线数传模块的波特率并没改变，这样字幕机的通信波特率与\r\n"
        "无线数传模块的波特率不一致，将导致通信失效，除非之后重新逐一设置修改无线数传模块的波特率\r\n\r\n"
        "您确定要修改吗？");
    return op.confirm(first, QString(), Operator::Icon::Question, false) &&
           op.confirm(QStringLiteral("最后一次确定，真的要修改吗？"), QString(), Operator::Icon::Question, false);
}

QByteArray SetBaudRateFrame(int rateIndex)
{
    return protocol::frameHeader(kAllMachines, Command::SetBaudRate, {0x77, static_cast<quint8>(rateIndex)});
}

bool ChangeBaudRate(SerialLink& link, Operator& op, const SettingsFolder& folder, int rateIndex)
{
    if (rateIndex < 0 || rateIndex >= baudrates::kCount)
        return false;
    // A line whose rate is not ours to set (a raw TCP server) would carry the
    // command at its own rate and leave the machines at one it cannot follow.
    if (!link.canSetRate()) {
        link.reportPortError(op, porterrors::kReadOnlySetting);
        return false;
    }
    folder.ensureSaveDir();
    if (link.tryOpenPort(op) != 0)
        return false;
    const bool written = link.writeFrame(SetBaudRateFrame(rateIndex));
    if (!written) {
        // The machines did not get the command: the PC stays at their rate.
        link.closePort();
        return false;
    }
    op.timedNotice(QStringLiteral("操作完成"), baudchange::kRateNoticeMs);
    link.closePort();
    // The machines have moved: the line follows them even when the file cannot be written.
    if (!settingkeys::Write(folder, settingkeys::kBaud, rateIndex))
        op.saveFailed(settingkeys::kBaud.fileName());
    link.setBaudRate(baudrates::rate(rateIndex));
    return true;
}
