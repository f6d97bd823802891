/*
 * Probes each queued address in turn over the serial link and sorts the machines into three
 * groups: those that answered with their own address, those that stayed silent, and those never
 * asked because the line failed. ScanDevices opens the port and sends ScanProbeFrame for each
 * address. It reads one reply within the reply timeout and checks for a stop request before
 * anything else. Every path out of it after a successful open closes the port. ScanReportText then
 * turns the three lists into the operator's report, using pieces to spell out the addresses.
 */
#include "addressbook/devicescan.h"

#include <QStringList>

#include "operator/operator.h"
#include "link/seriallink.h"
#include "protocol/framebuilder.h"

namespace {

// Each address becomes a bracketed piece followed by the list separator, the last one included:
// {3, 12} gives "[3]、[12]、", and an empty list gives an empty string.
QString pieces(const QList<int>& addresses)
{
    QString text;
    for (int a : addresses)
        text += QStringLiteral("[%1]、").arg(a);
    return text;
}

} // namespace

QByteArray ScanProbeFrame(quint8 address)
{
    return protocol::frameHeader(address, protocol::Command::ReadAddress, {0x00, 0x00});
}

std::optional<ScanResult> ScanDevices(SerialLink& link, Operator& op, const QByteArray& queue)
{
    if (!link.openPort(op))
        return std::nullopt;
    ScanResult result;
    const int total = static_cast<int>(queue.size());
    for (int k = 0; k < total; ++k) {
        // The queue holds one byte per address, and the cast reads it unsigned, so a byte 0xC8
        // gives address 200 rather than a negative number.
        const auto address = static_cast<quint8>(queue[k]);
        op.progress(k + 1, total, QStringLiteral("扫描设备 地址%1").arg(address));
        const bool written = link.writeFrame(ScanProbeFrame(address));
        // After a failed write no reply is read; the empty reply is never looked at, because the
        // write failure ends the scan just below.
        const QString reply = written ? link.readReply(1, devicescan::kReplyTimeoutMs) : QString();
        // The stop request is checked before the port state, so a stop that comes with a port
        // failure in the same round still ends without a report.
        if (link.stopRequested()) {
            // The operator stopped the scan: it ends quietly, without a report.
            link.closePort();
            return std::nullopt;
        }
        if (!written || !link.isOpen()) {
            // The port failed and has been reported; the machines not asked
            // are not called silent, which would send the operator to them.
            result.lineLost = true;
            // The unasked list starts at k, the address whose probe failed, so total() still
            // counts every queued address once.
            for (int j = k; j < total; ++j)
                result.unasked << static_cast<quint8>(queue[j]);
            break;
        }
        bool ok = false;
        // The reply is parsed as hexadecimal, so a machine at address 18 has to answer "12";
        // "Err", a non-number or another address all count as silent.
        const int answered = reply.toInt(&ok, 16);
        if (reply != QLatin1String("Err") && ok && answered == address)
            result.connected << address;
        else
            result.silent << address;
        // The pause follows every probe, the last one included, before the port is closed.
        link.pause(devicescan::kProbePauseMs);
    }
    link.closePort();
    return result;
}

QString ScanReportText(const ScanResult& result)
{
    const QStringList lines = {
        QStringLiteral("您共选择了%1个设备").arg(result.total()),
        QStringLiteral("已连接设备：%1个").arg(result.connected.size()),
        QStringLiteral("未连接设备：%1个").arg(result.silent.size()),
        QString(),
        QStringLiteral("已连接设备地址码包括：") + pieces(result.connected),
        QString(),
        QStringLiteral("未连接设备地址码包括：") + pieces(result.silent),
        QString(),
    };
    QStringList lost;
    if (result.lineLost) {
        lost = QStringList{
            QStringLiteral("扫描中途串口断开，以下%1个设备没有扫描：").arg(result.unasked.size()),
            pieces(result.unasked),
            QString(),
        };
    }
    const QStringList advice = {
        QStringLiteral("如果错误请检查："),
        QStringLiteral("① RS485(RS232)通信连线是否连接好？"),
        QStringLiteral("② 通信端口及波特率是否设置正确？"),
        QStringLiteral("③ 各无线数传模块是否连接好？"),
        QStringLiteral("④ 各无线数传模块参数是否设置正确？"),
        QStringLiteral("⑤ 以太网转RS485(RS232)模块是否连接好？"),
        QStringLiteral("⑥ 以太网转RS485(RS232)模块参数是否设置正确？"),
        QStringLiteral("⑦ 或者重新扫描试试"),
        QStringLiteral("⑧ 其它没料到的问题 …，自己无法解决可联系供应商"),
    };
    // The lost-line block, empty unless the line failed, sits between the counts and the advice;
    // join puts CR LF between lines and the append ends the last advice line too.
    return (lines + lost + advice).join("\r\n") + "\r\n";
}
