#pragma once

#include <QString>

#if __has_include(<QSerialPort>)
#include <QSerialPort>
#endif

// Port failures carry the numbers of the classic serial control so that the
// operator sees the same words whatever serial interface is underneath.
namespace porterrors {

inline constexpr int kNone = 0;
// The line refused bytes for good (device gone, I/O error): "发送字符", a send failed.
inline constexpr int kWriteFailure = 1;
inline constexpr int kPortMissing = 8002;
inline constexpr int kPortBusy = 8005;
inline constexpr int kReadOnlySetting = 8004;
inline constexpr int kBaudUnsupported = 8007;
inline constexpr int kByteSizeInvalid = 8008;
inline constexpr int kAlreadyOpen = 8013;
inline constexpr int kSettingsRejected = 8015;
inline constexpr int kNotOpen = 8018;
inline constexpr int kDeviceBusy = 8019;
inline constexpr int kReadFailure = 8020;
inline constexpr int kOverrun = 1006;
// The program's own: the line kept sending past the longest answer a read
// could expect (a flood, a drip, a wrong peer), so the read was given up.
inline constexpr int kUnexpectedData = 9001;

// The kinds of failure a serial interface tells apart, in the order and with
// the values of QSerialPort's error kinds, so that every platform's local
// line sorts its system errors the same way.
enum class ErrorKind {
    None,
    DeviceNotFound,
    Permission,
    Open,
    Write,
    Read,
    Resource,
    UnsupportedOperation,
    Unknown,
    Timeout,
    NotOpen,
};

// Maps an error kind onto the failure number of the same meaning.
int numberFor(ErrorKind error);
#if __has_include(<QSerialPort>)
inline int numberFor(QSerialPort::SerialPortError error)
{
    static_assert(int(ErrorKind::NotOpen) == QSerialPort::NotOpenError &&
                  int(ErrorKind::Write) == QSerialPort::WriteError);
    return numberFor(static_cast<ErrorKind>(error));
}
#endif

// The classic text of a failure number, as the table of the serial control
// has it (several rows are English); empty for 0. portText is the port list's
// text ("COM3"), used by 8005. The operator is shown operatorText instead.
QString textFor(int number, const QString& portText);

// The failure as the operator reads it, always in Chinese: the classic text
// where it is Chinese, kept as it is; in place of an English row (or a bare
// number) a Chinese explanation naming the port, with the failure number in
// brackets for the technician. A line that failed while in use says whether
// its device is gone or its server dropped the connection. device is the
// device or server behind portText ("/dev/ttyUSB0", "tcp://host:4001").
QString operatorText(int number, const QString& portText, const QString& device);

inline const char* const kTitle = "警告！";

// What the failure number does not tell about a local device that would not
// open (the local line looks at the path after a failed open): a permission refusal is no port held by another program,
// and a directory or a symlink loop is no port at all.
struct OpenCause {
    enum class Kind { Unknown, NoPermission, Directory, SymlinkLoop, NotCharacterDevice };
    Kind kind = Kind::Unknown;
    // NoPermission: the device's group when that group may read and write it.
    QString group;
};

// The message of a failed open. The failure's operator text where it names the
// cause; a permission refusal in place of the "busy" text, since the port is
// not held by anybody; any other known cause as a line after the failure's text.
QString openFailureText(int number, const QString& portText, const QString& device, const OpenCause& cause);

} // namespace porterrors
