// The local serial port on Windows: a communications handle ("\\.\COM5")
// opened for overlapped-free, blocking use with short read time-outs.
// Failures are sorted into the same error kinds as on POSIX, so that a port
// failure carries the same number and words on both systems.
#include "link/line.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include <windows.h>

#include "link/timing.h"

namespace {

int failureFor(DWORD error)
{
    using porterrors::ErrorKind;
    ErrorKind kind = ErrorKind::Unknown;
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_UNIT:
    case ERROR_DEV_NOT_EXIST: kind = ErrorKind::DeviceNotFound; break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: kind = ErrorKind::Permission; break;
    case ERROR_OPERATION_ABORTED:
    case ERROR_BAD_COMMAND:
    case ERROR_GEN_FAILURE:
    case ERROR_DEVICE_REMOVED:
    case ERROR_INVALID_HANDLE: kind = ErrorKind::Resource; break;
    case ERROR_INVALID_PARAMETER:
    case ERROR_NOT_SUPPORTED: kind = ErrorKind::UnsupportedOperation; break;
    default: break;
    }
    return porterrors::numberFor(kind);
}

// "COM5" and "\\.\COM5" both name the port; COM10 and above need the long form.
std::wstring systemLocation(const QString& name)
{
    QString path = name;
    if (!path.startsWith(QLatin1String("\\\\.\\")))
        path.prepend(QLatin1String("\\\\.\\"));
    return path.toStdWString();
}

class Win32Line : public Line {
public:
    explicit Win32Line(QString device)
        : m_device(std::move(device))
    {
    }
    ~Win32Line() override { release(); }

    int open(int baud) override;
    bool isOpen() const override { return m_handle != INVALID_HANDLE_VALUE; }
    void close() override { release(); }
    void abandon() override
    {
        if (isOpen())
            ::PurgeComm(m_handle, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
        release();
    }
    int write(const QByteArray& bytes) override;
    int drain() override;
    int waitForReadyRead(int timeoutMs) override;
    QByteArray readAll() override;
    void discardInput() override;
    porterrors::OpenCause openCause() const override { return m_cause; }

private:
    // Moves what the driver holds into m_rx; false when the port is gone.
    bool pull();
    void release();

    QString m_device;
    HANDLE m_handle = INVALID_HANDLE_VALUE;
    QByteArray m_rx;
    porterrors::OpenCause m_cause;
};

int Win32Line::open(int baud)
{
    if (isOpen())
        return porterrors::kAlreadyOpen;
    m_rx.clear();
    m_cause = {};
    // A communications handle is exclusive by nature: a second program gets
    // ERROR_ACCESS_DENIED, which is the port being in use.
    const HANDLE handle = ::CreateFileW(systemLocation(m_device).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION)
            return porterrors::kPortBusy;
        return failureFor(error);
    }
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!::GetCommState(handle, &dcb)) {
        const DWORD error = ::GetLastError();
        ::CloseHandle(handle);
        return failureFor(error);
    }
    // Raw bytes, 8N1, no flow control of either kind.
    dcb.BaudRate = DWORD(baud > 0 ? baud : 115200);
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fAbortOnError = FALSE;
    if (!::SetCommState(handle, &dcb)) {
        ::CloseHandle(handle);
        return baud > 0 ? porterrors::kSettingsRejected : porterrors::kBaudUnsupported;
    }
    // A read returns at once with what is there; writes block until the
    // driver took the bytes.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = 0;
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = DWORD(timing::kWriteStallMs);
    ::SetCommTimeouts(handle, &timeouts);
    // An answer that came after its operation gave up must not be read as
    // the answer to this one.
    ::PurgeComm(handle, PURGE_RXCLEAR | PURGE_RXABORT);
    m_handle = handle;
    return 0;
}

void Win32Line::release()
{
    if (isOpen()) {
        ::CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
    }
    m_rx.clear();
}

int Win32Line::write(const QByteArray& bytes)
{
    if (!isOpen())
        return porterrors::kNotOpen;
    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    qsizetype done = 0;
    while (done < size) {
        if (stopped())
            return porterrors::kWriteFailure;
        // In pieces, so that a stop request is seen between them.
        const DWORD chunk = DWORD(std::min<qsizetype>(size - done, 4096));
        DWORD written = 0;
        if (!::WriteFile(m_handle, data + done, chunk, &written, nullptr))
            return porterrors::kWriteFailure;
        // The write time-out passed without a byte taken: the line is stuck.
        if (written == 0)
            return porterrors::kWriteFailure;
        done += written;
    }
    return 0;
}

int Win32Line::drain()
{
    if (!isOpen())
        return 0;
    // Returns once the driver's queue has gone out on the wire.
    ::FlushFileBuffers(m_handle);
    return 0;
}

bool Win32Line::pull()
{
    // Bounded, so that a flood cannot hold the reader here.
    constexpr qsizetype kMostPerLook = 64 * 1024;
    char buffer[4096];
    qsizetype got = 0;
    while (got < kMostPerLook) {
        DWORD n = 0;
        if (!::ReadFile(m_handle, buffer, sizeof buffer, &n, nullptr))
            return got > 0;
        if (n == 0)
            return true;
        m_rx.append(buffer, qsizetype(n));
        got += n;
    }
    return true;
}

int Win32Line::waitForReadyRead(int timeoutMs)
{
    if (!isOpen())
        return porterrors::kNotOpen;
    // The driver offers no blocking wait with a time-out that also sees a
    // vanished device, so the wait looks every millisecond; replies are
    // timed in milliseconds anyway.
    const auto deadline = timing::Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        DWORD errors = 0;
        COMSTAT status{};
        if (!::ClearCommError(m_handle, &errors, &status)) {
            release();
            return porterrors::kReadFailure;
        }
        if (status.cbInQue > 0 || !m_rx.isEmpty()) {
            if (!pull()) {
                release();
                return porterrors::kReadFailure;
            }
            return 0;
        }
        if (timing::Clock::now() >= deadline || stopped())
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

QByteArray Win32Line::readAll()
{
    // A failure here shows at the next wait.
    if (isOpen())
        pull();
    QByteArray out;
    out.swap(m_rx);
    return out;
}

void Win32Line::discardInput()
{
    m_rx.clear();
    if (isOpen())
        ::PurgeComm(m_handle, PURGE_RXCLEAR | PURGE_RXABORT);
}

} // namespace

std::unique_ptr<Line> makeLocalLine(const QString& device)
{
    return std::make_unique<Win32Line>(device);
}
