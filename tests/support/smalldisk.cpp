/*
 * Mounts a tmpfs of a given size over a fresh temporary folder, records a reason in m_whyNot when
 * that fails, and detaches the mount on destruction. Callers check mounted() before using path()
 * or fill().
 */
#include "support/smalldisk.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QFile>

SmallDisk::SmallDisk(int kilobytes)
{
    if (!m_dir.isValid()) {
        m_whyNot = QStringLiteral("no temporary folder");
        return;
    }
    // For 64 kilobytes the options read "size=64k".
    const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k";
    if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, options.constData()) != 0) {
        m_whyNot = QStringLiteral("cannot mount a tmpfs here: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    m_mounted = true;
}

SmallDisk::~SmallDisk()
{
    // The detaching unmount runs before m_dir is destroyed and removes its folder.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

bool SmallDisk::fill() const
{
    const int fd = ::open(QFile::encodeName(path() + "/filler").constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0)
        return false;
    const QByteArray block(4096, 'f');
    int lastErrno = 0;
    for (;;) {
        // Down to single bytes, so that not even a short write fits afterwards.
        qsizetype size = block.size();
        ssize_t n = -1;
        // On ENOSPC the size halves, 4096, 2048, …, 1, then 0; at 0 the loop ends with n still
        // negative and errno ENOSPC.
        while (size > 0 && (n = ::write(fd, block.constData(), size_t(size))) < 0 && errno == ENOSPC)
            size /= 2;
        if (n <= 0) {
            lastErrno = errno;
            break;
        }
    }
    ::close(fd);
    // Any error other than ENOSPC, such as EIO, gives false.
    return lastErrno == ENOSPC;
}
