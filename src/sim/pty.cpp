/*
 * Owns a pseudo-terminal pair. The constructor opens and unlocks the master, records the slave
 * path, holds the slave open itself in raw mode at the requested speed, and makes the master
 * non-blocking. read waits with poll and then drains what is ready; write loops over partial
 * writes and waits on POLLOUT while the master is full. A failed open leaves the master at -1,
 * which isValid reports and read and lineSpeed answer with empty or 0.
 */
#include "sim/pty.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <QFile>

namespace {
// Maps termios speed constants back to bauds; any unlisted constant gives 0, which lineSpeed
// passes on as unknown.
int speedOf(speed_t s)
{
    switch (s) {
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    case B230400: return 230400;
    default: return 0;
    }
}

// Any baud not listed, e.g. 300, opens the line at B115200.
speed_t constantFor(int baud)
{
    switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 230400: return B230400;
    default: return B115200;
    }
}
} // namespace

Pty::Pty(int baud)
{
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0)
        return;
    // The slave cannot be opened until both succeed; on failure the master is closed and set to -1
    // so the object reads as invalid.
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        ::close(m_master);
        m_master = -1;
        return;
    }
    const char* name = ::ptsname(m_master);
    m_slavePath = QString::fromLocal8Bit(name ? name : "");
    // Raw mode on the line so that every byte passes untouched.
    m_slaveKeep = ::open(name, O_RDWR | O_NOCTTY);
    // If the slave cannot be held open, the line keeps its default settings.
    if (m_slaveKeep >= 0) {
        termios t{};
        ::tcgetattr(m_slaveKeep, &t);
        ::cfmakeraw(&t);
        ::cfsetispeed(&t, constantFor(baud));
        ::cfsetospeed(&t, constantFor(baud));
        ::tcsetattr(m_slaveKeep, TCSANOW, &t);
    }
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
}

Pty::~Pty()
{
    if (m_slaveKeep >= 0)
        ::close(m_slaveKeep);
    if (m_master >= 0)
        ::close(m_master);
}

int Pty::lineSpeed() const
{
    if (m_master < 0)
        return 0;
    termios t{};
    // The master reports the settings the program made on the slave side.
    if (::tcgetattr(m_master, &t) != 0)
        return 0;
    // Reports the output speed; speeds outside speedOf's table give 0.
    return speedOf(::cfgetospeed(&t));
}

QByteArray Pty::read(int timeoutMs)
{
    return read(timeoutMs, std::numeric_limits<int>::max());
}

QByteArray Pty::read(int timeoutMs, int maxBytes)
{
    QByteArray out;
    if (m_master < 0)
        return out;
    pollfd p{m_master, POLLIN, 0};
    // A poll error, a timeout, or wake-up events without POLLIN all return empty.
    if (::poll(&p, 1, timeoutMs) <= 0 || !(p.revents & POLLIN))
        return out;
    char buf[4096];
    // Drains in 4096-byte chunks until maxBytes is reached or the non-blocking read returns 0 or
    // -1 once empty; with maxBytes 10 and 100 waiting, 10 are taken and 90 stay.
    while (out.size() < maxBytes) {
        const size_t want = std::min<size_t>(sizeof buf, static_cast<size_t>(maxBytes - out.size()));
        const ssize_t n = ::read(m_master, buf, want);
        if (n <= 0)
            break;
        out.append(buf, n);
    }
    return out;
}

bool Pty::write(const QByteArray& bytes)
{
    // A negative stallMs means it never gives up while the master keeps refusing.
    return write(bytes, -1);
}

bool Pty::write(const QByteArray& bytes, int stallMs)
{
    qsizetype done = 0;
    int stalled = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0) {
            // Each refusal counts as 100 ms whatever poll actually waited; with stallMs 250 the
            // counter goes 100, 200, 300 and the fourth refusal returns false.
            if (errno == EAGAIN || errno == EINTR) {
                if (stallMs >= 0 && stalled >= stallMs)
                    return false;
                pollfd p{m_master, POLLOUT, 0};
                ::poll(&p, 1, 100);
                stalled += 100;
                continue;
            }
            return false;
        }
        // Any progress resets the count, so stallMs bounds time without progress, not the whole
        // write.
        stalled = 0;
        done += n;
    }
    return true;
}

bool Pty::linkTo(const QString& path) const
{
    // Whatever is at path is removed first so the link replaces it; only the link's success is
    // returned.
    QFile::remove(path);
    return QFile::link(m_slavePath, path);
}
