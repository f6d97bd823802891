#pragma once

#include <optional>

#include <QString>
#include <QStringList>

// The program folder holds data.txt, SoFtwareName.TXT and the savefiles folder
// with the small settings files. Every file is code page 936; multi-line files
// end lines with CR LF; single values carry no line end; file names are matched
// without regard to case; every write replaces the file atomically.
class SettingsFolder {
public:
    // programDir: the folder with data.txt and savefiles/.
    explicit SettingsFolder(QString programDir = {});

    // The default program folder: the executable's folder when it is writable,
    // else the per-user data folder. A non-empty override wins.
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
    // The file's lines (CR LF, LF or CR end a line); nullopt when it cannot be read.
    static std::optional<QStringList> readLines(const QString& path);
    // First line, or nullopt when the file is missing or unreadable.
    static std::optional<QString> readFirstLine(const QString& path);
    // Writes text as code page 936, replacing the file atomically.
    static bool writeText(const QString& path, const QString& text);
    // Writes lines, each followed by CR LF.
    static bool writeLines(const QString& path, const QStringList& lines);

    // savefiles/<name>.TXT. An empty text writes nothing. False on a write failure.
    bool saveValueFile(const QString& name, const QString& text) const;
    // All lines of savefiles/<name>.TXT joined with CR LF; empty when missing.
    QString loadValueFile(const QString& name) const;

    // Convenience for files in savefiles/ holding a single value.
    std::optional<QString> readSaveValue(const QString& fileName) const { return readFirstLine(savePath(fileName)); }
    bool writeSaveValue(const QString& fileName, const QString& text) const;

    // A small integer setting: the first line when it is a plain decimal number
    // within [lo, hi], else nullopt.
    std::optional<int> readSaveIndex(const QString& fileName, int lo, int hi) const;

private:
    QString m_programDir;
};

// Parses a plain decimal integer (optional surrounding blanks); nullopt otherwise.
std::optional<int> parsePlainInt(const QString& text);
