#pragma once

#include <optional>

#include <QString>
#include <QStringList>

// Where the program keeps data.txt, SoFtwareName.TXT and savefiles/. The window,
// captionctl and the simulator's helpers all decide it here, so that an installed
// captionctl finds the port and rate the window chose.
//
// In order: --dir; the CAPTIONDESK_DIR environment variable; the program's own
// folder when it is not a system folder and a file can be created there (a
// portable copy, as operators keep it on Windows); else the per-user folder
// "captiondesk" in the user's data location.
namespace programdir {

inline constexpr const char* kEnvironmentVariable = "CAPTIONDESK_DIR";
// Set by captionctl for the captionctl-draw it hands a command to: the folder
// of captionctl itself, which stands for the program folder.
inline constexpr const char* kHandedOverFromVariable = "CAPTIONCTL_HANDED_OVER_FROM";
inline constexpr const char* kUserFolderName = "captiondesk";

// The facts the choice depends on, gathered by Gather() and given by tests.
struct Facts {
    QString overrideDir;   // --dir, empty when not given
    QString environment;   // CAPTIONDESK_DIR, empty when unset
    QString programFolder; // the executable's folder
    bool programFolderIsSystem = false;
    bool programFolderTakesFiles = false; // a file could be created there
    QString userDataFolder;               // e.g. ~/.local/share (the generic data location)
};

enum class Source { Override, Environment, ProgramFolder, UserFolder };

struct Choice {
    QString folder; // absolute
    Source source = Source::UserFolder;
};

Choice Choose(const Facts& facts);

// True for folders that belong to the system, where a program's settings must
// never land even when it runs with rights to write there (/usr/bin as root).
bool IsSystemFolder(const QString& absolutePath);

// Tries to create (and removes) a file in folder.
bool FolderTakesFiles(const QString& folder);

// Facts of this process: QCoreApplication's folder (or the working folder
// without an application object), the environment and the user's data location.
Facts Gather(const QString& overrideDir);

// Folders searched for the help texts, in order: the program folder's help/,
// help/ beside the executable, and the installed data folder
// (<prefix>/share/captiondesk/help, found relative to the executable and in the
// system's data locations).
QStringList HelpFolders(const QString& programFolder);

// For tests: the folders searched after the program folder's help/ (beside the
// executable and the installed ones) are these instead, so that a test never
// reads the help of an installed copy. nullopt goes back to the real ones.
void SetInstalledHelpFoldersForTests(std::optional<QStringList> folders);

} // namespace programdir

namespace programdir {
// The first of HelpFolders that holds files; empty when none does.
QString FindHelpFolder(const QString& programFolder);
} // namespace programdir
