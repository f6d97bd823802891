/*
 * Appends a record to a month file on Windows. It checks the history folder, opens the file
 * without following a link, and refuses anything but a plain file with one name. It then holds an
 * exclusive byte-range lock while it reads the size, closes off a torn last record and writes the
 * record at that size. A write that fails truncates the file back to that size before the lock is
 * released. The fault hook shared with the tests is guarded by its own mutex, as in the POSIX
 * form.
 */
#include "history/monthfile.h"

#include <mutex>

#include <windows.h>

#include <QDir>
#include <QFileInfo>

namespace monthfile {

namespace {

std::mutex g_faultMutex;
std::function<qint64(qint64)> g_fault;

// Returns -1 when no fault is set, else how many of the wanted bytes the hook lets through.
qint64 allowedBytes(qint64 wanted)
{
    std::lock_guard lock(g_faultMutex);
    return g_fault ? g_fault(wanted) : -1;
}

std::wstring native(const QString& path)
{
    return QDir::toNativeSeparators(QDir::cleanPath(path)).toStdWString();
}

// Windows locks are mandatory: a lock on the records would keep readers out.
// Every appender locks one byte far beyond any month file's end instead.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;

struct Handle {
    HANDLE h = INVALID_HANDLE_VALUE;
    ~Handle()
    {
        if (h != INVALID_HANDLE_VALUE)
            ::CloseHandle(h);
    }
};

Outcome checkFolder(const QString& dir)
{
    const std::wstring name = native(dir);
    DWORD attrs = ::GetFileAttributesW(name.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES) {
        // A missing folder is made with its parents. ERROR_ALREADY_EXISTS is accepted because
        // another appender may make it at the same moment, and the attributes are read again
        // afterwards.
        QDir().mkpath(QFileInfo(dir).absolutePath());
        if (!::CreateDirectoryW(name.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
            return {Failure::FolderMissing, int(::GetLastError())};
        attrs = ::GetFileAttributesW(name.c_str());
        if (attrs == INVALID_FILE_ATTRIBUTES)
            return {Failure::FolderMissing, int(::GetLastError())};
    }
    // A symbolic link or a junction to a folder elsewhere.
    if (attrs & FILE_ATTRIBUTE_REPARSE_POINT)
        return {Failure::FolderIsLink, ERROR_CANT_ACCESS_FILE};
    if (!(attrs & FILE_ATTRIBUTE_DIRECTORY))
        return {Failure::FolderMissing, ERROR_DIRECTORY};
    return {};
}

bool writeAll(HANDLE h, const char* data, qint64 size, DWORD& error)
{
    // Under a set fault only the allowed part is written and the call then fails as a full disk,
    // so the caller's truncation is exercised.
    if (const qint64 allowed = allowedBytes(size); allowed >= 0 && allowed < size) {
        DWORD done = 0;
        if (allowed > 0)
            ::WriteFile(h, data, DWORD(allowed), &done, nullptr);
        error = ERROR_DISK_FULL;
        return false;
    }
    while (size > 0) {
        DWORD done = 0;
        // A write that reports success but moves no bytes is treated as a full disk, so the loop
        // cannot spin.
        if (!::WriteFile(h, data, DWORD(size), &done, nullptr) || done == 0) {
            error = ::GetLastError();
            if (error == ERROR_SUCCESS)
                error = ERROR_DISK_FULL;
            return false;
        }
        data += done;
        size -= done;
    }
    return true;
}

} // namespace

Outcome Append(const QString& dir, const QString& fileName, const QByteArray& bytes)
{
    if (const Outcome o = checkFolder(dir); o.failure != Failure::None)
        return o;
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself rather than what it
    // points at, so that it can be seen and refused below.
    Handle file;
    file.h = ::CreateFileW(native(QDir(dir).filePath(fileName)).c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file.h == INVALID_HANDLE_VALUE)
        return {Failure::Open, int(::GetLastError())};
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file.h, &info))
        return {Failure::Open, int(::GetLastError())};
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return {Failure::FileIsLink, ERROR_CANT_ACCESS_FILE};
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || ::GetFileType(file.h) != FILE_TYPE_DISK)
        return {Failure::NotAFile, ERROR_INVALID_FUNCTION};
    if (info.nNumberOfLinks > 1)
        return {Failure::FileIsLink, ERROR_TOO_MANY_LINKS};

    OVERLAPPED lockAt{};
    lockAt.OffsetHigh = kLockOffsetHigh;
    // Every appender exclusively locks one byte at a high offset, so appends to one month run one
    // at a time while readers still see the records.
    if (!::LockFileEx(file.h, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &lockAt))
        return {Failure::Lock, int(::GetLastError())};
    // Must release the same offset and length that were locked.
    auto unlock = [&] {
        OVERLAPPED at{};
        at.OffsetHigh = kLockOffsetHigh;
        ::UnlockFileEx(file.h, 0, 1, 0, &at);
    };
    LARGE_INTEGER before{};
    if (!::GetFileSizeEx(file.h, &before)) {
        const DWORD error = ::GetLastError();
        unlock();
        return {Failure::Open, int(error)};
    }
    QByteArray out = bytes;
    if (before.QuadPart > 0) {
        // A record torn by a crash is closed off, so that it stays alone on its line.
        LARGE_INTEGER last{};
        last.QuadPart = before.QuadPart - 1;
        char c = '\n';
        DWORD got = 0;
        if (::SetFilePointerEx(file.h, last, nullptr, FILE_BEGIN) && ::ReadFile(file.h, &c, 1, &got, nullptr) &&
            got == 1 && c != '\n')
            out.prepend('\n');
    }
    DWORD error = 0;
    // The read above moves the file pointer, and it may not have run at all. This puts the record
    // at the size seen under the lock, which is the file's end because no other appender writes
    // meanwhile.
    bool ok = ::SetFilePointerEx(file.h, before, nullptr, FILE_BEGIN);
    if (!ok)
        error = ::GetLastError();
    if (ok && !writeAll(file.h, out.constData(), out.size(), error)) {
        // Whatever part went down is taken back: the file ends where it ended.
        ::SetFilePointerEx(file.h, before, nullptr, FILE_BEGIN);
        ::SetEndOfFile(file.h);
        ok = false;
    }
    // The lock is released on success and failure alike; the handle closes when file goes out of
    // scope.
    unlock();
    if (!ok)
        return {Failure::Write, int(error)};
    return {};
}

bool IsDiskFull(int error)
{
    return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
}

void SetWriteFaultForTests(std::function<qint64(qint64 wanted)> fault)
{
    std::lock_guard lock(g_faultMutex);
    g_fault = std::move(fault);
}

} // namespace monthfile
