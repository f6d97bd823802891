#include "maintenance/deviceparams.h"

#include "link/baudrates.h"
#include "link/porterrors.h"
#include "link/seriallink.h"
#include "maintenance/answercheck.h"
#include "maintenance/devicewrites.h"
#include "operator/operator.h"
#include "protocol/framebuilder.h"
#include "settings/settingsfolder.h"

namespace {

using protocol::Command;
using protocol::kAllMachines;

QString rateText(int index)
{
    return QString::number(baudrates::rate(index));
}

QString probeQuestion()
{
    return QStringLiteral("这个操作将读出设备的波特率、地址码及版本号，不能有多台设备连接\r\n\r\n") +
           QString(25, u' ') + QStringLiteral("确认只有单台设备连接吗？");
}

} // namespace

bool IsMachineAddress(const QByteArray& reply)
{
    return reply.size() == 1 && static_cast<quint8>(reply.at(0)) != kAllMachines;
}

QString VersionText(int version)
{
    return version <= 99 ? QStringLiteral("0") + QString::number(version) : QString::number(version);
}

QString ParametersFoundText(int version, int rateIndex, const QString& addressText)
{
    return QStringLiteral("       成功读出!\r\n\r\n版本号：V") + VersionText(version) + QStringLiteral("\r\n波特率：") +
           rateText(rateIndex) + QStringLiteral(" BPS\r\n地址码：") + addressText + QStringLiteral(" (十进制)");
}

std::optional<ParametersFound> ReadDeviceParameters(SerialLink& link, Operator& op, const SettingsFolder& folder,
                                                    const ParametersProbe& in)
{
    if (in.portListClosed) {
        op.message(QStringLiteral("还没选择串口！"), QString(), Operator::Icon::Critical);
        return std::nullopt;
    }
    if (!op.confirm(probeQuestion(), QString(), Operator::Icon::None, false))
        return std::nullopt;
    op.busyNotice(QStringLiteral("正在读取..."));
    const int remembered = link.baudRate();
    const QByteArray probe = protocol::frameHeader(kAllMachines, Command::ReadAddress, {0x00, 0x00});
    // A line that keeps its own rate carries every probe at that rate: a probe
    // "at 1200" would be answered at the line's rate and taken for 1200. Only
    // the line's rate is asked, and the machines are left where they are.
    const bool fixedRate = !link.canSetRate();
    int first = 0;
    int last = baudrates::kCount;
    if (fixedRate) {
        first = baudrates::indexOf(link.baudRate());
        last = first < 0 ? first : first + 1;
    }

    // What a noisy line sent in place of an answer, for the final message.
    QList<QByteArray> noise;
    for (int i = first; i < last; ++i) {
        op.progress(i - first + 1, last - first, QStringLiteral("正在读取 ") + rateText(i) + QStringLiteral("BPS"));
        link.closeAtOnce();
        link.setBaudRate(baudrates::rate(i));
        if (link.tryOpenPort(op) != 0) {
            // The port is held elsewhere: trying the other rates would only repeat the message.
            link.closePort();
            link.setBaudRate(remembered);
            op.hideNotice();
            return std::nullopt;
        }
        // One byte is anything a line may carry: the rate counts only when two
        // asks give the same address, each followed by silence.
        const answercheck::Checked address = answercheck::Ask(link, probe, 1, deviceparams::kProbeReplyMs, true);
        if (address.unrecognised || (address.whole() && !IsMachineAddress(address.bytes))) {
            noise = address.reads;
            continue;
        }
        if (!link.isOpen()) {
            // The line failed (reported), or the operator stopped: the other
            // rates would only say it again.
            link.closePort();
            link.setBaudRate(remembered);
            op.hideNotice();
            return std::nullopt;
        }
        if (!address.whole())
            continue;

        ParametersFound found;
        found.rateIndex = i;
        found.address = static_cast<quint8>(address.bytes.at(0));
        if (fixedRate)
            link.closePort();
        else
            ChangeBaudRate(link, op, folder, i);
        if (in.rateTaken)
            in.rateTaken(i);
        link.pause(deviceparams::kAfterRateChangeMs);
        if (in.addressRead)
            in.addressRead(found.address);
        if (!link.openPort(op)) {
            op.hideNotice();
            return found;
        }
        link.pause(deviceparams::kAfterRateChangeMs);
        const answercheck::Checked version =
            answercheck::Ask(link, protocol::frameHeader(kAllMachines, Command::ReadVersion, {0x01, 0x02}), 1,
                             deviceparams::kVersionReplyMs, true);
        if (in.outcomeReady)
            in.outcomeReady();
        op.hideNotice();
        if (version.unrecognised) {
            found.versionUnrecognised = true;
            answercheck::ShowUnrecognised(op, version.reads);
        } else if (!version.whole()) {
            op.message(QStringLiteral("读取设备版本信息错误，设备可能为早期版本！"), in.appTitle, Operator::Icon::None);
        } else {
            found.version = static_cast<quint8>(version.bytes.at(0));
            op.message(ParametersFoundText(*found.version, i, QString::number(found.address)), QString(),
                       Operator::Icon::None);
        }
        link.closePort();
        return found;
    }

    if (!noise.isEmpty()) {
        // Something answered, but nothing a machine says: the line stays as it was.
        link.closePort();
        link.setBaudRate(remembered);
        if (in.outcomeReady)
            in.outcomeReady();
        op.hideNotice();
        answercheck::ShowUnrecognised(op, noise);
        return std::nullopt;
    }
    link.pause(deviceparams::kNoAnswerPauseMs);
    link.closePort();
    link.setBaudRate(remembered);
    if (in.outcomeReady)
        in.outcomeReady();
    op.hideNotice();
    op.message(QStringLiteral("通信错误，请检查通信端口及连接线等是否正确"), QStringLiteral("错误"),
               Operator::Icon::Critical);
    return std::nullopt;
}
