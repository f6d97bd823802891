#include "settings/settingsfolder.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <QCoreApplication>
#include <QDirIterator>
#include <QRegularExpression>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>
#include <QStandardPaths>

#include "settings/programdir.h"
#include "text/codepage.h"

struct SettingsFolder::NoticeLog {
    QMutex mutex;
    QSet<QString> named; // paths already reported
    QStringList pending;
};

namespace {

enum class ReadStatus { Read, Missing, Unreadable, TooLarge };

struct BoundedRead {
    ReadStatus status = ReadStatus::Missing;
    QStringList lines;
};

// Never reads more than maxBytes + 1 bytes, and opens regular files only: a
// fifo would block the open, a device would never end.
BoundedRead readBounded(const QString& path, qint64 maxBytes)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {ReadStatus::Missing, {}};
    if (!info.isFile())
        return {ReadStatus::Unreadable, {}};
    if (info.size() > maxBytes)
        return {ReadStatus::TooLarge, {}};
#ifdef _WIN32
    // No fifos to fear here: a regular file opens without waiting.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {ReadStatus::Unreadable, {}};
#else
    // The file may have been swapped for a fifo since it was looked at: the
    // open does not wait for a writer, and what was opened is checked again.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {ReadStatus::Unreadable, {}};
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        return {ReadStatus::Unreadable, {}};
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {ReadStatus::Unreadable, {}};
    }
#endif
    // A buffer of the file's size, not of the bound: most files are far smaller.
    QByteArray bytes = file.read(info.size() + 1);
    if (bytes.size() > info.size())
        bytes += file.read(maxBytes + 1 - bytes.size()); // grew since, or a size the file system does not report
    if (bytes.size() > maxBytes)
        return {ReadStatus::TooLarge, {}};
    return {ReadStatus::Read, SettingsFolder::splitLines(cp936::decode(bytes))};
}

QMutex g_faultMutex;
std::function<bool(SaveStep, const QString&)> g_fault;

// False, with errno set as a full disk sets it, when a test asked this step to fail.
bool stepAllowed(SaveStep step, const QString& path)
{
    const QMutexLocker lock(&g_faultMutex);
    if (g_fault && g_fault(step, path)) {
        errno = ENOSPC;
        return false;
    }
    return true;
}

#ifdef _WIN32
// On Windows the temporary file is a QFile; its handle is flushed to the disk
// and moved over the old name in one step that replaces it (or its link).
bool replaceFile(const QString& path, const QByteArray& bytes)
{
    const QFileInfo target(path);
    QFile temp;
    bool created = false;
    for (int attempt = 0; attempt < 16 && !created; ++attempt) {
        if (!stepAllowed(SaveStep::Create, path))
            return false;
        temp.setFileName(
            target.absolutePath() + QStringLiteral("/.") + target.fileName() +
            QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        created = temp.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered);
        if (!created && !temp.exists())
            return false;
    }
    if (!created)
        return false;
    bool ok = true;
    qint64 done = 0;
    while (ok && done < bytes.size()) {
        ok = stepAllowed(SaveStep::Write, path);
        const qint64 n = ok ? temp.write(bytes.constData() + done, bytes.size() - done) : -1;
        ok = ok && n > 0;
        done += std::max<qint64>(n, 0);
    }
    if (ok) {
        const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(temp.handle()));
        ok = stepAllowed(SaveStep::Sync, path) && temp.flush() && ::FlushFileBuffers(handle);
    }
    const bool closeAllowed = stepAllowed(SaveStep::Close, path);
    temp.close();
    ok = ok && closeAllowed && temp.error() == QFileDevice::NoError;
    if (ok) {
        ok =
            stepAllowed(SaveStep::Rename, path) &&
            ::MoveFileExW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(temp.fileName()).utf16()),
                          reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(target.absoluteFilePath()).utf16()),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    }
    if (!ok) {
        const int saved = errno;
        QFile::remove(temp.fileName());
        errno = saved;
        return false;
    }
    return true;
}
#else
bool writeAll(int fd, const QByteArray& bytes, const QString& path)
{
    const char* data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        if (!stepAllowed(SaveStep::Write, path))
            return false;
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        left -= n;
    }
    return true;
}

// A new file beside the old one, opened exclusively so that nothing already
// there (a link someone planted) is followed. -1 on failure.
int createBeside(const QFileInfo& target, QByteArray& tempName)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        tempName = QFile::encodeName(
            target.absolutePath() + QStringLiteral("/.") + target.fileName() +
            QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        if (!stepAllowed(SaveStep::Create, target.filePath()))
            return -1;
        const int fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        // Held while it is written: a start of the other program leaves it alone (removeStaleTemporaries).
        if (fd >= 0)
            ::flock(fd, LOCK_EX | LOCK_NB);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool replaceFile(const QString& path, const QByteArray& bytes)
{
    const QFileInfo target(path);
    const QByteArray targetName = QFile::encodeName(target.absoluteFilePath());
    QByteArray tempName;
    const int fd = createBeside(target, tempName);
    if (fd < 0)
        return false;
    // A file the operator made read-only for others stays so.
    struct stat old {};
    if (::lstat(targetName.constData(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(fd, old.st_mode & 07777);
    bool ok = writeAll(fd, bytes, path);
    // The data must be on the disk before the name points at it, or a crash
    // (or a disk that runs full only at write-back) leaves an empty file.
    if (ok)
        ok = stepAllowed(SaveStep::Sync, path) && (::fsync(fd) == 0 || errno == EINVAL);
    // close() releases the descriptor even when it fails, so it is called once.
    const bool closeAllowed = stepAllowed(SaveStep::Close, path);
    const bool closed = ::close(fd) == 0 && closeAllowed;
    ok = ok && closed;
    if (ok)
        ok = stepAllowed(SaveStep::Rename, path) && ::rename(tempName.constData(), targetName.constData()) == 0;
    if (!ok) {
        const int saved = errno;
        ::unlink(tempName.constData());
        errno = saved;
        return false;
    }
    // The rename itself reaches the disk with the folder; the file is in place
    // either way, so a failure here changes nothing the caller could act on.
    const int dirFd = ::open(QFile::encodeName(target.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

#endif

} // namespace

QStringList SettingsFolder::splitLines(const QString& text)
{
    QStringList lines;
    QString current;
    bool pending = false; // a line has started (text or a line end seen)
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines << current;
            current.clear();
            pending = false;
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else {
            current += c;
            pending = true;
        }
    }
    if (pending)
        lines << current;
    return lines;
}

void SetSaveFaultForTests(std::function<bool(SaveStep step, const QString& path)> fails)
{
    const QMutexLocker lock(&g_faultMutex);
    g_fault = std::move(fails);
}

SettingsFolder::SettingsFolder(QString programDir)
    : m_programDir(std::move(programDir))
    , m_notices(std::make_shared<NoticeLog>())
{
    if (m_programDir.isEmpty())
        m_programDir = defaultProgramDir();
}

QString SettingsFolder::defaultProgramDir(const QString& overrideDir)
{
    const programdir::Choice choice = programdir::Choose(programdir::Gather(overrideDir));
    if (choice.source == programdir::Source::UserFolder)
        QDir().mkpath(choice.folder);
    return choice.folder;
}

bool SettingsFolder::isTemporaryName(const QString& fileName)
{
    static const QRegularExpression pattern(QStringLiteral("^\\..+\\.[0-9a-f]{8}\\.tmp$"));
    return pattern.match(fileName).hasMatch();
}

namespace {

// True when a running save holds the file (it keeps it locked while writing).
bool heldByASave(const QString& path)
{
#ifdef _WIN32
    Q_UNUSED(path);
    return false; // an open file cannot be removed there: the removal itself fails
#else
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return true;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
#endif
}

int removeStaleIn(const QString& dir, bool below, const QDateTime& now)
{
    int removed = 0;
    const QDir::Filters filters = QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks;
    QDirIterator it(dir, filters, below ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        if (!info.isFile() || info.isSymLink() || !SettingsFolder::isTemporaryName(info.fileName()))
            continue;
        if (info.lastModified().msecsTo(now) < kStaleTemporaryAgeMs || heldByASave(info.filePath()))
            continue;
        if (QFile::remove(info.filePath()))
            ++removed;
    }
    return removed;
}

} // namespace

int SettingsFolder::removeStaleTemporaries() const
{
    return removeStaleTemporaries(QDateTime::currentDateTimeUtc());
}

int SettingsFolder::removeStaleTemporaries(const QDateTime& now) const
{
    // The program folder itself holds data.txt beside anything the operator keeps there: its own level only.
    return removeStaleIn(m_programDir, false, now) + removeStaleIn(saveDir(), true, now);
}

QString SettingsFolder::saveDir() const
{
    return m_programDir + "/savefiles";
}

bool SettingsFolder::ensureSaveDir() const
{
    return QDir().mkpath(saveDir());
}

QString SettingsFolder::resolve(const QString& dir, const QString& name)
{
    const QString exact = dir + "/" + name;
    if (QFileInfo::exists(exact))
        return exact;
    QDir d(dir);
    // System too: a dangling link by that name is the file a save replaces.
    const QStringList entries = d.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir + "/" + entry;
    }
    return exact;
}

bool SettingsFolder::exists(const QString& path)
{
    return QFileInfo(path).isFile();
}

std::optional<QStringList> SettingsFolder::readLines(const QString& path, qint64 maxBytes)
{
    BoundedRead read = readBounded(path, maxBytes);
    if (read.status != ReadStatus::Read)
        return std::nullopt;
    return std::move(read.lines);
}

std::optional<QString> SettingsFolder::readFirstLine(const QString& path)
{
    auto lines = readLines(path);
    if (!lines)
        return std::nullopt;
    return lines->isEmpty() ? QString() : lines->first();
}

std::optional<QStringList> SettingsFolder::lines(const QString& path, qint64 maxBytes) const
{
    BoundedRead read = readBounded(path, maxBytes);
    if (read.status == ReadStatus::TooLarge) {
        const QMutexLocker lock(&m_notices->mutex);
        const QString key = QFileInfo(path).absoluteFilePath();
        if (!m_notices->named.contains(key)) {
            m_notices->named.insert(key);
            m_notices->pending << QStringLiteral("文件过大，已忽略：") + QFileInfo(path).fileName();
        }
    }
    if (read.status != ReadStatus::Read)
        return std::nullopt;
    return std::move(read.lines);
}

std::optional<QString> SettingsFolder::firstLine(const QString& path) const
{
    auto read = lines(path);
    if (!read)
        return std::nullopt;
    return read->isEmpty() ? QString() : read->first();
}

QStringList SettingsFolder::takeNotices() const
{
    const QMutexLocker lock(&m_notices->mutex);
    return std::exchange(m_notices->pending, {});
}

bool SettingsFolder::writeText(const QString& path, const QString& text)
{
    return replaceFile(path, cp936::encode(text));
}

bool SettingsFolder::writeBytes(const QString& path, const QByteArray& bytes)
{
    return replaceFile(path, bytes);
}

bool SettingsFolder::writeLines(const QString& path, const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + "\r\n";
    return writeText(path, text);
}

bool SettingsFolder::saveValueFile(const QString& name, const QString& text) const
{
    if (text.isEmpty())
        return true;
    ensureSaveDir();
    return writeText(savePath(name + ".TXT"), text);
}

QString SettingsFolder::loadValueFile(const QString& name) const
{
    const auto read = lines(savePath(name + ".TXT"), kMaxTextFileBytes);
    if (!read)
        return {};
    return read->join("\r\n");
}

bool SettingsFolder::writeSaveValue(const QString& fileName, const QString& text) const
{
    ensureSaveDir();
    return writeText(savePath(fileName), text);
}

std::optional<int> SettingsFolder::readSaveIndex(const QString& fileName, int lo, int hi) const
{
    auto line = readSaveValue(fileName);
    if (!line)
        return std::nullopt;
    auto value = ParsePlainInt(*line);
    if (!value || *value < lo || *value > hi)
        return std::nullopt;
    return value;
}

std::optional<int> ParsePlainInt(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 9)
        return std::nullopt;
    int value = 0;
    int start = 0;
    bool negative = false;
    if (t.at(0) == u'-' || t.at(0) == u'+') {
        negative = t.at(0) == u'-';
        start = 1;
        if (t.size() == 1)
            return std::nullopt;
    }
    for (int i = start; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return negative ? -value : value;
}
