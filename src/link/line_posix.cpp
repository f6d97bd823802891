// The local serial port on POSIX systems: termios straight on the device's
// descriptor. Failures are classified as the serial interface classifies
// them (porterrors::ErrorKind), so that a port failure carries the same
// number and words whatever the platform.
#include "link/line.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStringList>

#include "link/timing.h"

namespace {

int failureFor(int error)
{
    using porterrors::ErrorKind;
    ErrorKind kind = ErrorKind::Unknown;
    switch (error) {
    case ENODEV:
    case ENOENT: kind = ErrorKind::DeviceNotFound; break;
    case EACCES:
    case EBUSY:
    case EPERM: kind = ErrorKind::Permission; break;
    case EAGAIN:
    case EIO:
    case EBADF: kind = ErrorKind::Resource; break;
    case EINVAL:
    case ENOTTY: kind = ErrorKind::UnsupportedOperation; break;
    default: break;
    }
    return porterrors::numberFor(kind);
}

// A bare name ("ttyUSB0") is a device under /dev.
QString systemLocation(const QString& name)
{
    if (name.startsWith(u'/') || name.startsWith(QLatin1String("./")) || name.startsWith(QLatin1String("../")))
        return name;
    return QStringLiteral("/dev/") + name;
}

// The lock file serial programs agree on (LCK..ttyUSB0): it keeps a second
// program off the port even where the system lets it open the device (root
// ignores the descriptor's exclusive mode). Empty when no lock folder is usable.
QString lockFilePath(const QString& location)
{
    static const QStringList folders{
        QStringLiteral("/var/lock"),         QStringLiteral("/etc/locks"), QStringLiteral("/var/spool/locks"),
        QStringLiteral("/var/spool/uucp"),   QStringLiteral("/tmp"),       QStringLiteral("/var/tmp"),
        QStringLiteral("/var/lock/lockdev"), QStringLiteral("/run/lock"),  QDir::tempPath(),
    };
    QString name = location.startsWith(QLatin1String("/dev/")) ? location.mid(5) : location;
    name.replace(u'/', u'_');
    name.prepend(QLatin1String("/LCK.."));
    for (const QString& folder : folders) {
        const QString path = folder + name;
        const QFileInfo info(folder);
        if (info.isReadable() && (QFile::exists(path) || info.isWritable()))
            return path;
    }
    return {};
}

speed_t speedFor(int baud)
{
    struct Speed {
        int baud;
        speed_t code;
    };
    static const Speed speeds[] = {
        {50, B50},         {75, B75},       {110, B110},     {134, B134},     {150, B150},       {200, B200},
        {300, B300},       {600, B600},     {1200, B1200},   {1800, B1800},   {2400, B2400},     {4800, B4800},
        {9600, B9600},     {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400},
#ifdef B460800
        {460800, B460800},
#endif
#ifdef B921600
        {921600, B921600},
#endif
    };
    for (const Speed& s : speeds) {
        if (s.baud == baud)
            return s.code;
    }
    return B0;
}

class PosixLine : public Line {
public:
    explicit PosixLine(QString device)
        : m_device(std::move(device))
    {
    }
    ~PosixLine() override { release(); }

    int open(int baud) override;
    bool isOpen() const override { return m_fd >= 0; }
    void close() override { release(); }
    void abandon() override
    {
        if (m_fd >= 0)
            ::tcflush(m_fd, TCIOFLUSH);
        release();
    }
    int write(const QByteArray& bytes) override;
    int drain() override;
    int waitForReadyRead(int timeoutMs) override;
    int waitReadableUntil(timing::Clock::time_point deadline) override;
    QByteArray readAll() override;
    void discardInput() override;
    porterrors::OpenCause openCause() const override;

private:
    // Moves what the system holds into m_rx; false when the device is gone.
    bool pull();
    void release();

    QString m_device;
    int m_fd = -1;
    std::unique_ptr<QLockFile> m_lock;
    QByteArray m_rx;
};

int PosixLine::open(int baud)
{
    if (m_fd >= 0)
        return porterrors::kAlreadyOpen;
    m_rx.clear();
    const QString location = systemLocation(m_device);
    const QString lockPath = lockFilePath(location);
    if (lockPath.isEmpty())
        return porterrors::kPortBusy;
    auto lock = std::make_unique<QLockFile>(lockPath);
    if (!lock->tryLock())
        return porterrors::kPortBusy;
    const int fd = ::open(QFile::encodeName(location).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return failureFor(errno);
    // Nobody else opens the device while this descriptor holds it.
    ::ioctl(fd, TIOCEXCL);
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        const int error = errno;
        ::close(fd);
        return failureFor(error);
    }
    // Raw bytes, 8N1, no flow control; a read returns what is there.
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD | CS8;
    tio.c_cflag &= ~(PARENB | PARODD | CSTOPB | CRTSCTS);
    tio.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | PARMRK);
    tio.c_iflag |= IGNPAR;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    const speed_t speed = speedFor(baud > 0 ? baud : 115200);
    if (speed == B0 || ::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0 ||
        ::tcsetattr(fd, TCSANOW, &tio) != 0) {
        ::ioctl(fd, TIOCNXCL);
        ::close(fd);
        return baud > 0 ? porterrors::kSettingsRejected : porterrors::kBaudUnsupported;
    }
    // An answer that came after its operation gave up must not be read as
    // the answer to this one.
    ::tcflush(fd, TCIFLUSH);
    m_fd = fd;
    m_lock = std::move(lock);
    return 0;
}

void PosixLine::release()
{
    if (m_fd >= 0) {
        // The line keeps the speed it was written at: the settings found at
        // open are not put back over bytes the far end may not have taken yet.
        ::ioctl(m_fd, TIOCNXCL);
        ::close(m_fd);
        m_fd = -1;
    }
    m_lock.reset();
    m_rx.clear();
}

int PosixLine::write(const QByteArray& bytes)
{
    if (m_fd < 0)
        return porterrors::kNotOpen;
    // A full send queue (EAGAIN) is no failure: the line has not caught up yet.
    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    qsizetype done = 0;
    auto lastProgress = timing::Clock::now();
    while (done < size) {
        const ssize_t n = ::write(m_fd, data + done, static_cast<size_t>(size - done));
        if (n > 0) {
            done += n;
            lastProgress = timing::Clock::now();
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return porterrors::kWriteFailure;
        if (timing::Clock::now() - lastProgress > std::chrono::milliseconds(timing::kWriteStallMs) || stopped())
            return porterrors::kWriteFailure;
        pollfd p{m_fd, POLLOUT, 0};
        ::poll(&p, 1, 100);
    }
    return 0;
}

int PosixLine::drain()
{
    if (m_fd < 0)
        return 0;
    // Returns once the driver's queue has gone out on the wire.
    while (::tcdrain(m_fd) != 0 && errno == EINTR) {
    }
    return 0;
}

bool PosixLine::pull()
{
    // Bounded, so that a flood cannot hold the reader here.
    constexpr qsizetype kMostPerLook = 64 * 1024;
    char buffer[4096];
    qsizetype got = 0;
    while (got < kMostPerLook) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n > 0) {
            m_rx.append(buffer, n);
            got += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        // End of file or a read error: the device has gone.
        return got > 0;
    }
    return true;
}

int PosixLine::waitForReadyRead(int timeoutMs)
{
    return waitReadableUntil(timing::now() + std::chrono::milliseconds(std::max(timeoutMs, 0)));
}

int PosixLine::waitReadableUntil(timing::Clock::time_point deadline)
{
    if (m_fd < 0)
        return porterrors::kNotOpen;
    // To the nanosecond: a wait in whole milliseconds would end up to one late.
    const auto left = std::max<std::chrono::nanoseconds>(deadline - timing::now(), std::chrono::nanoseconds(0));
    const timespec timeout{static_cast<time_t>(left.count() / 1000000000),
                           static_cast<long>(left.count() % 1000000000)};
    pollfd p{m_fd, POLLIN, 0};
    const int ready = ::ppoll(&p, 1, &timeout, nullptr);
    if (ready < 0)
        return errno == EINTR ? 0 : porterrors::kReadFailure;
    if (ready == 0)
        return 0;
    if ((p.revents & POLLNVAL) != 0 || !pull()) {
        release();
        return porterrors::kReadFailure;
    }
    return 0;
}

QByteArray PosixLine::readAll()
{
    // A failure here shows at the next wait.
    if (m_fd >= 0)
        pull();
    QByteArray out;
    out.swap(m_rx);
    return out;
}

void PosixLine::discardInput()
{
    m_rx.clear();
    if (m_fd >= 0)
        ::tcflush(m_fd, TCIFLUSH);
}

porterrors::OpenCause PosixLine::openCause() const
{
    using porterrors::OpenCause;
    OpenCause cause;
    if (m_device.isEmpty())
        return cause;
    // A bare name is a device under /dev, as the open takes it.
    const QString path = m_device.contains(u'/') ? m_device : QStringLiteral("/dev/") + m_device;
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) {
        if (errno == ELOOP)
            cause.kind = OpenCause::Kind::SymlinkLoop;
        else if (errno == EACCES)
            cause.kind = OpenCause::Kind::NoPermission;
        return cause;
    }
    if (S_ISDIR(st.st_mode)) {
        cause.kind = OpenCause::Kind::Directory;
        return cause;
    }
    if (!S_ISCHR(st.st_mode)) {
        cause.kind = OpenCause::Kind::NotCharacterDevice;
        return cause;
    }
    if (::faccessat(AT_FDCWD, name.constData(), R_OK | W_OK, AT_EACCESS) != 0 && errno == EACCES) {
        cause.kind = OpenCause::Kind::NoPermission;
        // The usual fix is membership of the group that owns the device, when
        // that group may use it (dialout on most systems).
        if ((st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP)) {
            if (const group* g = ::getgrgid(st.st_gid); g && g->gr_gid != 0)
                cause.group = QString::fromLocal8Bit(g->gr_name);
        }
    }
    return cause;
}

} // namespace

std::unique_ptr<Line> makeLocalLine(const QString& device)
{
    return std::make_unique<PosixLine>(device);
}
