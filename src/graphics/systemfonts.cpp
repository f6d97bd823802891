/*
 * On Windows, points Qt's offscreen font lookup at the system fonts folder by setting
 * QT_QPA_FONTDIR before the application starts, unless the variable is already set; on other
 * systems the function body is empty.
 */
#include "graphics/systemfonts.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <QDir>
#include <QString>
#include <qt_windows.h>
#endif

void UseSystemFontFolder()
{
#ifdef Q_OS_WIN
    if (!qEnvironmentVariableIsEmpty("QT_QPA_FONTDIR"))
        return;
    wchar_t windows[MAX_PATH] = {};
    const UINT length = ::GetWindowsDirectoryW(windows, MAX_PATH);
    // A length of 0 means the call failed, and MAX_PATH or more means the path did not fit in the
    // buffer.
    if (length == 0 || length >= MAX_PATH)
        return;
    const QString fonts = QString::fromWCharArray(windows, int(length)) + QStringLiteral("\\Fonts");
    // Qt reads the folder with its own file functions: forward slashes.
    qputenv("QT_QPA_FONTDIR", QDir::fromNativeSeparators(fonts).toUtf8());
#endif
}
