/*
 * Decides which folder the program keeps its data in, and lists where the help texts may be found.
 * Gather reads this process's facts; Choose turns any Facts, real or built by a test, into a
 * folder by taking the first usable source in a fixed order. IsSystemFolder and FolderTakesFiles
 * decide whether the executable's folder can serve as a portable copy. HelpFolders builds an
 * ordered list without duplicates, where a test override guarded by a mutex replaces the installed
 * locations, and FindHelpFolder returns the first folder in it that holds files.
 */
#include "settings/programdir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>
#include <QUuid>

namespace programdir {

namespace {

QString absolute(const QString& path)
{
    return QDir::cleanPath(QDir(path).absolutePath());
}

// True when path equals root or lies below it, compared without regard to case; an empty root,
// such as an unset variable, never matches. The added '/' keeps "/usrx" from counting as inside
// "/usr", and a root that already ends in '/' is used as it is.
bool within(const QString& path, const QString& root)
{
    if (root.isEmpty())
        return false;
    const QString r = QDir::cleanPath(root);
    return path.compare(r, Qt::CaseInsensitive) == 0 ||
           path.startsWith(r.endsWith('/') ? r : r + '/', Qt::CaseInsensitive);
}

} // namespace

bool IsSystemFolder(const QString& absolutePath)
{
    // The checks compare text only, so symbolic links are not resolved.
    const QString path = QDir::cleanPath(QDir::fromNativeSeparators(absolutePath));
#ifdef Q_OS_WIN
    for (const char* var : {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432", "SystemRoot"}) {
        if (within(path, QDir::fromNativeSeparators(qEnvironmentVariable(var))))
            return true;
    }
    return false;
#else
    // The system's own trees, and a package's tree unpacked somewhere else
    // (ROOT/usr/bin) which is laid out the same way.
    for (const char* root : {"/usr", "/bin", "/sbin", "/lib", "/lib64", "/opt", "/snap", "/etc", "/var"}) {
        if (within(path, QString::fromLatin1(root)))
            return true;
    }
    // Unlike the roots above, these tails are matched with regard to case, so a folder such as
    // /home/a/pkg/usr/bin counts as a system folder.
    for (const char* tail : {"/usr/bin", "/usr/local/bin", "/usr/sbin", "/usr/games"}) {
        if (path.endsWith(QString::fromLatin1(tail)))
            return true;
    }
    return false;
#endif
}

bool FolderTakesFiles(const QString& folder)
{
    if (!QFileInfo(folder).isDir())
        return false;
    // The random suffix makes a clash with an existing name unlikely, and NewOnly makes the open
    // fail rather than touch a file that is already there.
    QFile probe(QDir(folder).filePath(QStringLiteral(".captiondesk-probe-") +
                                      QUuid::createUuid().toString(QUuid::Id128).left(12)));
    if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    probe.close();
    probe.remove();
    return true;
}

// Example: a Facts value with only programFolder "/usr/bin" (a system folder) and userDataFolder
// "/home/a/.local/share" gives "/home/a/.local/share/captiondesk" with Source::UserFolder.
Choice Choose(const Facts& facts)
{
    if (!facts.overrideDir.isEmpty())
        return {absolute(facts.overrideDir), Source::Override};
    if (!facts.environment.isEmpty())
        return {absolute(facts.environment), Source::Environment};
    if (!facts.programFolder.isEmpty() && !facts.programFolderIsSystem && facts.programFolderTakesFiles)
        return {absolute(facts.programFolder), Source::ProgramFolder};
    QString base = facts.userDataFolder;
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return {absolute(base + '/' + QString::fromLatin1(kUserFolderName)), Source::UserFolder};
}

Facts Gather(const QString& overrideDir)
{
    Facts f;
    f.overrideDir = overrideDir;
    f.environment = qEnvironmentVariable(kEnvironmentVariable);
    // Once either of these is set, Choose ignores every other fact, so the program folder is not
    // probed by creating a file in it.
    if (!overrideDir.isEmpty() || !f.environment.isEmpty())
        return f;
    // captionctl-draw, started by captionctl for a drawing command, decides
    // as if it were the captionctl that started it.
    const QString handedOverFrom = qEnvironmentVariable(kHandedOverFromVariable);
    f.programFolder = absolute(!handedOverFrom.isEmpty()      ? handedOverFrom
                               : QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                              : QDir::currentPath());
    f.programFolderIsSystem = IsSystemFolder(f.programFolder);
    // A system folder is never probed, so a run as root leaves no probe file in /usr/bin.
    f.programFolderTakesFiles = !f.programFolderIsSystem && FolderTakesFiles(f.programFolder);
    f.userDataFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return f;
}

namespace {
// The mutex lets a test set the override while another thread reads it.
QMutex g_helpOverrideMutex;
std::optional<QStringList> g_helpOverride;

std::optional<QStringList> installedHelpOverride()
{
    const QMutexLocker lock(&g_helpOverrideMutex);
    return g_helpOverride;
}
} // namespace

void SetInstalledHelpFoldersForTests(std::optional<QStringList> folders)
{
    const QMutexLocker lock(&g_helpOverrideMutex);
    g_helpOverride = std::move(folders);
}

QStringList HelpFolders(const QString& programFolder)
{
    QStringList folders;
    auto add = [&folders](const QString& dir) {
        const QString clean = QDir::cleanPath(dir);
        // Duplicates are judged on the cleaned path, so a folder reached through "/.." appears
        // only once.
        if (!dir.isEmpty() && !folders.contains(clean))
            folders << clean;
    };
    add(programFolder + QStringLiteral("/help"));
    // Once an override is set, it replaces the executable's and the system's locations, while the
    // program folder's help/ still comes first.
    if (const std::optional<QStringList> installed = installedHelpOverride()) {
        for (const QString& dir : *installed)
            add(dir);
        return folders;
    }
    // applicationDirPath needs an application object, so without one only the program folder and
    // the data locations are searched.
    if (QCoreApplication::instance()) {
        const QString exeDir = QCoreApplication::applicationDirPath();
        add(exeDir + QStringLiteral("/help"));
        add(exeDir + QStringLiteral("/../share/captiondesk/help"));
    }
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        add(data + QStringLiteral("/captiondesk/help"));
    return folders;
}

} // namespace programdir

namespace programdir {

QString FindHelpFolder(const QString& programFolder)
{
    for (const QString& dir : HelpFolders(programFolder)) {
        // A missing folder lists no entries, so it is skipped, and only files count; subfolders do
        // not.
        if (!QDir(dir).entryList(QDir::Files).isEmpty())
            return dir;
    }
    return {};
}

} // namespace programdir
