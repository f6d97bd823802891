#include "link/porterrors.h"

namespace porterrors {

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

QString openFailureText(int number, const QString& portText, const QString& device, const OpenCause& cause)
{
    const QString named = device.isEmpty() || device == portText ? portText : portText + "（" + device + "）";
    switch (cause.kind) {
    case OpenCause::Kind::Unknown: return textFor(number, portText);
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
        return textFor(number, portText) + QStringLiteral("\r\n") + named +
               QStringLiteral(" 不是串口设备，是一个文件夹");
    case OpenCause::Kind::SymlinkLoop:
        return textFor(number, portText) + QStringLiteral("\r\n") + named +
               QStringLiteral(" 不是串口设备：符号链接循环");
    case OpenCause::Kind::NotCharacterDevice:
        return textFor(number, portText) + QStringLiteral("\r\n") + named + QStringLiteral(" 不是串口设备");
    }
    return textFor(number, portText);
}

} // namespace porterrors
