#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QString>
#include <QStringList>

// Above these sizes a file is not what its name claims (a caption text is a
// few thousand characters, the address book at most 255 short entries); it is
// ignored as if it were missing, so that no file can make startup slow.
inline constexpr qint64 kMaxSettingsFileBytes = 16 * 1024;
inline constexpr qint64 kMaxAddressBookBytes = 64 * 1024;
// Files that hold the operator's own texts: the slot records keep up to 30
// whole captions, and a caption the editor holds may be longer than a send
// takes. Ignoring such a file would overwrite it with placeholders later.
inline constexpr qint64 kMaxTextFileBytes = 256 * 1024;
// A save takes milliseconds; a temporary file this old that no save holds is
// what a killed program left behind.
inline constexpr int kStaleTemporaryAgeMs = 10'000;

// The program folder holds data.txt, SoFtwareName.TXT and the savefiles folder
// with the small settings files. Every file is code page 936; multi-line files
// end lines with CR LF; single values carry no line end; file names are matched
// without regard to case; every write replaces the file atomically.
class SettingsFolder {
public:
    // programDir: the folder with data.txt and savefiles/.
    explicit SettingsFolder(QString programDir = {});

    // The program folder chosen by programdir::Choose (--dir, CAPTIONDESK_DIR,
    // the executable's folder when portable, else the per-user folder).
    static QString defaultProgramDir(const QString& overrideDir = {});

    QString programDir() const { return m_programDir; }
    QString saveDir() const; // programDir/savefiles

    // Creates savefiles/ when it is missing. False when it cannot be made.
    bool ensureSaveDir() const;

    // Path of an existing file in dir matching name without regard to case,
    // else dir/name.
    static QString resolve(const QString& dir, const QString& name);
    QString savePath(const QString& fileName) const { return resolve(saveDir(), fileName); }
    QString programPath(const QString& fileName) const { return resolve(m_programDir, fileName); }

    // Low-level helpers used by every Part that keeps a file.
    static bool exists(const QString& path);
    // The file's lines (CR LF, LF or CR end a line); nullopt when it is
    // missing, no regular file, unreadable or larger than maxBytes.
    static std::optional<QStringList> readLines(const QString& path, qint64 maxBytes = kMaxSettingsFileBytes);
    // The lines of a text as every reader here splits them: CR LF, LF or CR
    // end a line; a last line without an end counts.
    static QStringList splitLines(const QString& text);
    // First line, or nullopt as for readLines.
    static std::optional<QString> readFirstLine(const QString& path);

    // As readLines and readFirstLine, and a file ignored for its size is named
    // once in the folder's notices.
    std::optional<QStringList> lines(const QString& path, qint64 maxBytes = kMaxSettingsFileBytes) const;
    std::optional<QString> firstLine(const QString& path) const;
    // "文件过大，已忽略：" + file name for each file ignored for its size since
    // the last call, each file once in the folder's life. Copies of a folder
    // share their notices; any thread may read files and take them.
    QStringList takeNotices() const;
    // Writes text as code page 936, replacing the file atomically: the new
    // file is written beside it, written out to the disk and only then renamed
    // over the old one, so a full disk or any other failure leaves the old file
    // untouched and returns false. A symbolic link at path is replaced by the
    // file itself; a save never writes where the link points.
    static bool writeText(const QString& path, const QString& text);
    static bool writeBytes(const QString& path, const QByteArray& bytes);
    // Writes lines, each followed by CR LF.
    static bool writeLines(const QString& path, const QStringList& lines);

    // savefiles/<name>.TXT. An empty text writes nothing. False on a write failure.
    bool saveValueFile(const QString& name, const QString& text) const;
    // All lines of savefiles/<name>.TXT joined with CR LF; empty when missing.
    QString loadValueFile(const QString& name) const;

    // Convenience for files in savefiles/ holding a single value.
    std::optional<QString> readSaveValue(const QString& fileName) const { return firstLine(savePath(fileName)); }
    bool writeSaveValue(const QString& fileName, const QString& text) const;

    // A small integer setting: the first line when it is a plain decimal number
    // within [lo, hi], else nullopt.
    std::optional<int> readSaveIndex(const QString& fileName, int lo, int hi) const;

    // A save killed half-way (kill -9, a power cut) leaves its temporary file
    // ".NAME.xxxxxxxx.tmp" beside NAME. Removes such files from the program
    // folder, savefiles/ and the folders below it: only names of that pattern,
    // only regular files, only when no running save holds them and they are at
    // least kStaleTemporaryAgeMs old (another program's save in flight stays).
    // Both programs call it when they open the folder. Returns how many went.
    int removeStaleTemporaries() const;
    int removeStaleTemporaries(const QDateTime& now) const;
    // ".NAME.xxxxxxxx.tmp" as a save names its temporary file.
    static bool isTemporaryName(const QString& fileName);

private:
    struct NoticeLog;
    QString m_programDir;
    std::shared_ptr<NoticeLog> m_notices;
};

// The steps of a file replacement, in their order.
enum class SaveStep { Create, Write, Sync, Close, Rename };
// For tests: while set, every step for which it returns true fails as on a
// full disk (ENOSPC). Production never sets it. Pass {} to clear it.
void SetSaveFaultForTests(std::function<bool(SaveStep step, const QString& path)> fails);

// Parses a plain decimal integer (optional surrounding blanks); nullopt otherwise.
std::optional<int> ParsePlainInt(const QString& text);
