#include "settings/settingsfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include "text/codepage.h"

SettingsFolder::SettingsFolder(QString programDir)
    : m_programDir(std::move(programDir))
{
    if (m_programDir.isEmpty())
        m_programDir = defaultProgramDir();
}

QString SettingsFolder::defaultProgramDir(const QString& overrideDir)
{
    if (!overrideDir.isEmpty())
        return QDir(overrideDir).absolutePath();
    const QString appDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    QFileInfo info(appDir);
    if (info.isDir() && info.isWritable())
        return appDir;
    QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (data.isEmpty())
        data = QDir::homePath() + "/.captiondesk";
    QDir().mkpath(data);
    return data;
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

std::optional<QStringList> SettingsFolder::readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString text = cp936::decode(file.readAll());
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

std::optional<QString> SettingsFolder::readFirstLine(const QString& path)
{
    auto lines = readLines(path);
    if (!lines)
        return std::nullopt;
    return lines->isEmpty() ? QString() : lines->first();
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
    auto lines = readLines(savePath(name + ".TXT"));
    if (!lines)
        return {};
    return lines->join("\r\n");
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
