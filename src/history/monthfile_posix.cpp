#include "history/monthfile.h"

#include <cerrno>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace monthfile {

namespace {

std::mutex g_faultMutex;
std::function<qint64(qint64)> g_fault;

// The bytes the next write may put down before it fails (as a full disk),
// or -1 for no fault.
qint64 allowedBytes(qint64 wanted)
{
    std::lock_guard lock(g_faultMutex);
    return g_fault ? g_fault(wanted) : -1;
}

struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// The folder as a descriptor of its own, never through a link: whatever is
// done inside it later stays inside it, even if the name is swapped meanwhile.
Outcome openFolder(const QString& dir, Fd& folder)
{
    const QByteArray name = QFile::encodeName(QDir::cleanPath(dir));
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0) {
        if (errno != ENOENT)
            return {Failure::FolderMissing, errno};
        // The settings folder itself may be missing (a first send).
        QDir().mkpath(QFileInfo(dir).absolutePath());
        if (::mkdir(name.constData(), 0777) != 0 && errno != EEXIST)
            return {Failure::FolderMissing, errno};
        if (::lstat(name.constData(), &st) != 0)
            return {Failure::FolderMissing, errno};
    }
    if (S_ISLNK(st.st_mode))
        return {Failure::FolderIsLink, ELOOP};
    if (!S_ISDIR(st.st_mode))
        return {Failure::FolderMissing, ENOTDIR};
    folder.fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder.fd < 0)
        return {errno == ELOOP ? Failure::FolderIsLink : Failure::FolderMissing, errno};
    return {};
}

bool writeAll(int fd, const char* data, qint64 size, int& error)
{
    if (const qint64 allowed = allowedBytes(size); allowed >= 0 && allowed < size) {
        // The fault: what fits goes down, then the disk is full.
        if (allowed > 0 && ::write(fd, data, size_t(allowed)) < 0) {
        }
        error = ENOSPC;
        return false;
    }
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

Outcome Append(const QString& dir, const QString& fileName, const QByteArray& bytes)
{
    Fd folder;
    if (const Outcome o = openFolder(dir, folder); o.failure != Failure::None)
        return o;
    // O_NONBLOCK: a fifo planted under the name must not hold the open up.
    Fd file;
    file.fd = ::openat(folder.fd, QFile::encodeName(fileName).constData(),
                       O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    if (file.fd < 0)
        return {errno == ELOOP ? Failure::FileIsLink : (errno == ENXIO ? Failure::NotAFile : Failure::Open), errno};
    struct stat st {};
    if (::fstat(file.fd, &st) != 0)
        return {Failure::Open, errno};
    if (!S_ISREG(st.st_mode))
        return {Failure::NotAFile, EINVAL};
    // A second name elsewhere would put the records there too.
    if (st.st_nlink > 1)
        return {Failure::FileIsLink, EMLINK};
    ::fcntl(file.fd, F_SETFL, O_APPEND);

    while (::flock(file.fd, LOCK_EX) != 0) {
        if (errno != EINTR)
            return {Failure::Lock, errno};
    }
    // Under the lock the size is the file's own: nobody else appends now.
    if (::fstat(file.fd, &st) != 0) {
        const int error = errno;
        ::flock(file.fd, LOCK_UN);
        return {Failure::Open, error};
    }
    const off_t before = st.st_size;
    QByteArray out = bytes;
    if (before > 0) {
        // A record torn by a crash is closed off, so that it stays alone on its line.
        char last = '\n';
        if (::pread(file.fd, &last, 1, before - 1) == 1 && last != '\n')
            out.prepend('\n');
    }
    int error = 0;
    if (!writeAll(file.fd, out.constData(), out.size(), error)) {
        // Whatever part went down is taken back: the file ends where it ended.
        while (::ftruncate(file.fd, before) != 0 && errno == EINTR) {
        }
        ::flock(file.fd, LOCK_UN);
        return {Failure::Write, error};
    }
    ::flock(file.fd, LOCK_UN);
    return {};
}

bool IsDiskFull(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

void SetWriteFaultForTests(std::function<qint64(qint64 wanted)> fault)
{
    std::lock_guard lock(g_faultMutex);
    g_fault = std::move(fault);
}

} // namespace monthfile
