#pragma once

#include <functional>

#include <QByteArray>
#include <QString>

// The one place where the history meets the system (monthfile_posix.cpp,
// monthfile_win32.cpp): appending a record's bytes to a month file.
namespace monthfile {

enum class Failure {
    None,
    FolderIsLink,  // the history folder is a symbolic link (or a junction)
    FolderMissing, // it could not be made, or is no folder
    FileIsLink,    // the month file is a link, or has a second name elsewhere
    NotAFile,      // a fifo, a device, a folder
    Open,
    Lock,
    Write, // the write failed; what it left was taken back
};

struct Outcome {
    Failure failure = Failure::None;
    int error = 0; // the system's error number (errno; GetLastError on Windows)
};

// Appends bytes (one whole record, ending in a line end) to dir/fileName under
// an exclusive lock held by every appender. A last record torn by a crash is
// closed off with a line end in the same write. The folder is made when
// missing (its parent too). A failed write cuts the file back to its size
// before it, so the file never ends in part of this record.
Outcome Append(const QString& dir, const QString& fileName, const QByteArray& bytes);

// True when error means the disk (or the user's quota) is full.
bool IsDiskFull(int error);

// For tests: while set, the append writes only as many bytes as it returns
// (of the bytes it was to write) and then fails as on a full disk. Production
// never sets it. Pass {} to clear it.
void SetWriteFaultForTests(std::function<qint64(qint64 wanted)> fault);

} // namespace monthfile
