/*
 * Turns the classic serial control's failure numbers into text. numberFor maps an interface's
 * error kind onto a number, and textFor gives a number's classic row. operatorText builds the
 * Chinese message the operator reads from that row and the device behind the port, using
 * lineLostText for a line that stopped moving bytes. openFailureText starts from operatorText and
 * adds what a failed open's cause tells. namedPort puts the device beside the port text only when
 * the two differ.
 */
#include "link/porterrors.h"

#include <QFile>

#include "link/lineaddress.h"

namespace porterrors {

// Several kinds share a number: Read and Resource both give kReadFailure. The return after the
// switch covers a value outside the enumerators, such as one cast from another enum.
int numberFor(ErrorKind error)
{
    switch (error) {
    case ErrorKind::None: return kNone;
    case ErrorKind::DeviceNotFound: return kPortMissing;
    case ErrorKind::Permission: return kPortBusy;
    case ErrorKind::Open: return kAlreadyOpen;
    case ErrorKind::NotOpen: return kNotOpen;
    case ErrorKind::Write: return kWriteFailure;
    case ErrorKind::Read: return kReadFailure;
    case ErrorKind::Resource: return kReadFailure;
    case ErrorKind::UnsupportedOperation: return kSettingsRejected;
    case ErrorKind::Timeout: return 8001;
    case ErrorKind::Unknown: return 9000;
    }
    return 9000;
}

// Only 8005 uses portText; a number without a row, such as 9000, comes back as its own decimal
// digits.
QString textFor(int number, const QString& portText)
{
    switch (number) {
    case 0: return {};
    case 1: return QStringLiteral("发送字符");
    case 7: return QStringLiteral("EOF");
    case 1006: return QStringLiteral("端口溢出");
    case 1008: return QStringLiteral("接收缓冲区溢出");
    case 8000: return QStringLiteral("Operation not valid while the port is opened");
    case 8001: return QStringLiteral("Timeout value must be greater than zero");
    case 8002: return QStringLiteral("该串口不存在！");
    case 8003: return QStringLiteral("Property available only at run time");
    case 8004: return QStringLiteral("Property is read only at runtime");
    case 8005: return QStringLiteral("串口") + portText + QStringLiteral("已被其它程序占用");
    case 8006: return QStringLiteral("The device identifier is invalid or unsupported");
    case 8007: return QStringLiteral("The Device 's baud rate is unsupported");
    case 8008: return QStringLiteral("The specified byte size is invalid");
    case 8009: return QStringLiteral("The default parameters are in error");
    case 8010: return QStringLiteral("The hardware is not available (locked by another device)");
    case 8011: return QStringLiteral("The function cannot allocate the queues");
    case 8012: return QStringLiteral("串口还没打开，先选好波特率！");
    case 8013: return QStringLiteral("The device is already open");
    case 8014: return QStringLiteral("Could not enable comm notification");
    case 8015: return QStringLiteral("Could not set comm state");
    case 8016: return QStringLiteral("Could not set comm event mask");
    case 8018: return QStringLiteral("串口尚未打开!");
    case 8019: return QStringLiteral("Device busy");
    case 8020: return QStringLiteral("Error reading comm device");
    case 9001: return QStringLiteral("线路上不断收到无法识别的数据，应答无法完成，请检查通信线路和设备！");
    default: return QString::number(number);
    }
}

namespace {

// "COM3", or "COM3（/dev/ttyUSB0）" when the port list's name stands for another device.
QString namedPort(const QString& portText, const QString& device)
{
    // Example: "COM3" with "/dev/ttyUSB0" gives "COM3（/dev/ttyUSB0）"; an empty device, or the
    // device "COM3" on Windows, gives just "COM3".
    return device.isEmpty() || device == portText ? portText
                                                  : portText + QStringLiteral("（") + device + QStringLiteral("）");
}

// A line that stopped moving bytes: a server that dropped the connection, a
// device that is gone (a USB adapter pulled, a pseudo-terminal hung up), or a
// device that is still there but failed.
QString lineLostText(const QString& named, const QString& device)
{
    if (LineAddress::parse(device).isServer())
        return QStringLiteral("串口服务器%1断开了连接，请检查网络和串口服务器后重试。").arg(named);
    // A bare name such as "ttyUSB0" is looked up under /dev/; a name with any slash is checked as
    // written.
    const QString path = device.contains(u'/') ? device : QStringLiteral("/dev/") + device;
    // An empty device skips the existence check and falls through to the general read/write
    // failure text.
    if (!device.isEmpty() && !QFile::exists(path))
        return QStringLiteral("串口%1已经断开：设备已不存在（USB 转串口线是否被拔出？），请接好后重试。").arg(named);
    return QStringLiteral("串口%1读写失败，请检查通信线路和设备后重试。").arg(named);
}

} // namespace

QString operatorText(int number, const QString& portText, const QString& device)
{
    const QString named = namedPort(portText, device);
    // network chooses a server wording for some rows below; a malformed server name counts as a
    // server too.
    const bool network = LineAddress::parse(device).isServer();
    // Only the rewritten rows carry the bracketed number, e.g. "（错误代码 8007）"; the kept Chinese
    // rows show none.
    const QString code = QStringLiteral("（错误代码 %1）").arg(number);
    switch (number) {
    case kNone: return {};
    // The classic Chinese rows stay as they are; a bare word gets its reason beside it.
    case kWriteFailure: return textFor(number, portText) + QStringLiteral("\r\n") + lineLostText(named, device);
    // For a server, the missing-port row is followed by a hint about address, port and network;
    // for a local device it stands alone.
    case kPortMissing:
        if (network)
            return textFor(number, portText) + QStringLiteral("\r\n") +
                   QStringLiteral("无法连接串口服务器%1，请检查地址、端口和网络。").arg(named);
        return textFor(number, portText);
    case 1006:
    case 1008:
    case kPortBusy:
    case 8012:
    case kNotOpen:
    case kUnexpectedData: return textFor(number, portText);
    // The English rows, in Chinese.
    case 7:
    // EOF (7) and kReadFailure are replaced by the lost-line text rather than shown beside the
    // classic row.
    case kReadFailure: return lineLostText(named, device) + code;
    case 8000: return QStringLiteral("串口%1已经打开，打开时不能做这个操作。").arg(named) + code;
    case 8001: return QStringLiteral("串口%1的等待时间必须大于零。").arg(named) + code;
    case 8003: return QStringLiteral("串口%1的这个设置只能在程序运行时修改。").arg(named) + code;
    case kReadOnlySetting:
        // Any server line, raw TCP or rfc2217, gets the text saying the server decides the rate.
        if (network)
            return QStringLiteral("串口%1的波特率由串口服务器决定，本程序无法修改"
                                  "（原始 TCP 连接不能改波特率：请改用 rfc2217://，或在串口服务器上设置）。")
                       .arg(named) +
                   code;
        return QStringLiteral("串口%1的这个设置是只读的，本程序无法修改。").arg(named) + code;
    case 8006: return QStringLiteral("串口%1的设备名无效或不受支持。").arg(named) + code;
    case kBaudUnsupported: return QStringLiteral("串口%1不支持这个波特率。").arg(named) + code;
    case kByteSizeInvalid: return QStringLiteral("串口%1不支持这个数据位设置。").arg(named) + code;
    case 8009: return QStringLiteral("串口%1的默认参数有误。").arg(named) + code;
    case 8010: return QStringLiteral("串口%1被其它设备锁定，无法使用。").arg(named) + code;
    case 8011: return QStringLiteral("无法为串口%1分配收发缓冲区。").arg(named) + code;
    case kAlreadyOpen: return QStringLiteral("串口%1已经打开，无法再次打开。").arg(named) + code;
    case 8014: return QStringLiteral("串口%1无法开启通信通知。").arg(named) + code;
    case kSettingsRejected: return QStringLiteral("串口%1拒绝了通信参数（波特率、数据位等）的设置。").arg(named) + code;
    case 8016: return QStringLiteral("串口%1无法设置通信事件。").arg(named) + code;
    case kDeviceBusy:
        if (network)
            return QStringLiteral("串口服务器%1没有响应，请检查网络和串口服务器后重试。").arg(named) + code;
        return QStringLiteral("串口%1忙，没有响应。").arg(named) + code;
    // Any other number, 9000 from numberFor included, gets the generic text with its code.
    default: return QStringLiteral("串口%1出错").arg(named) + code;
    }
}

QString openFailureText(int number, const QString& portText, const QString& device, const OpenCause& cause)
{
    const QString named = namedPort(portText, device);
    // failure is built first but dropped for NoPermission, whose text replaces the busy row rather
    // than following it.
    const QString failure = operatorText(number, portText, device);
    switch (cause.kind) {
    case OpenCause::Kind::Unknown: return failure;
    case OpenCause::Kind::NoPermission: {
        QString text = QStringLiteral("没有权限打开串口") + named + QStringLiteral("。\r\n");
        if (!cause.group.isEmpty())
            text += QStringLiteral("请把当前用户加入 %1 组（sudo usermod -aG %1 用户名），重新登录后再试。")
                        .arg(cause.group);
        else
            text += QStringLiteral("请让管理员给当前用户读写这个设备的权限（通常是把用户加入 dialout 组）。");
        return text;
    }
    case OpenCause::Kind::Directory:
        return failure + QStringLiteral("\r\n") + named + QStringLiteral(" 不是串口设备，是一个文件夹");
    case OpenCause::Kind::SymlinkLoop:
        return failure + QStringLiteral("\r\n") + named + QStringLiteral(" 不是串口设备：符号链接循环");
    case OpenCause::Kind::NotCharacterDevice:
        return failure + QStringLiteral("\r\n") + named + QStringLiteral(" 不是串口设备");
    }
    // Reached only for a kind value outside the enumerators.
    return failure;
}

} // namespace porterrors
