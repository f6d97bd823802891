#include "settings/settingsfolder.h"

#include <utility>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>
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

QStringList splitLines(const QString& text)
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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {ReadStatus::Unreadable, {}};
    // A buffer of the file's size, not of the bound: most files are far smaller.
    QByteArray bytes = file.read(info.size() + 1);
    if (bytes.size() > info.size())
        bytes += file.read(maxBytes + 1 - bytes.size()); // grew since, or a size the file system does not report
    if (bytes.size() > maxBytes)
        return {ReadStatus::TooLarge, {}};
    return {ReadStatus::Read, splitLines(cp936::decode(bytes))};
}

} // namespace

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
    const QStringList entries = d.entryList(QDir::Files | QDir::Hidden);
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
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = cp936::encode(text);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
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
    auto value = parsePlainInt(*line);
    if (!value || *value < lo || *value > hi)
        return std::nullopt;
    return value;
}

std::optional<int> parsePlainInt(const QString& text)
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
