/*
 * Picks the help file and window title for what the operator is looking at, finds that file in the
 * program folder or the installed one, and reads it as text. An editor panel has its own file and
 * title. The send panel picks the file by send mode and uses the mode's caption as the title.
 */
#include "app/window/helpwindow.h"

#include <QCoreApplication>
#include <QDir>

#include "settings/settingsfolder.h"

HelpTopic HelpTopicFor(CentrePanel activePanel, SendMode sendMode, const QString& sendModeCaption)
{
    switch (activePanel) {
    case CentrePanel::ScrollParams: return {QStringLiteral("edit_gdcs_readme.txt"), QStringLiteral("设置滚动参数")};
    case CentrePanel::PictureEditor:
        return {QStringLiteral("edit_jztw_readme.txt"), QStringLiteral("编辑静止图文及台标")};
    case CentrePanel::PowerOnScroll:
        return {QStringLiteral("edit_zhkj_readme.txt"), QStringLiteral("编辑组合滚动快捷")};
    case CentrePanel::PictureMessages:
        return {QStringLiteral("edit_dx_readme.txt"), QStringLiteral("编辑滚动图文短信")};
    case CentrePanel::Send: break;
    }
    // On the send panel, the scroll modes and the static text modes each have a file. The picture
    // modes fall back to the picture editor's file.
    if (IsScrollMode(sendMode))
        return {QStringLiteral("gd_nzzk_readme.txt"), sendModeCaption};
    if (IsStaticTextMode(sendMode))
        return {QStringLiteral("jz_nzzk_readme.txt"), sendModeCaption};
    return {QStringLiteral("edit_jztw_readme.txt"), sendModeCaption};
}

QString ReadHelpFile(const QString& path)
{
    if (!SettingsFolder::exists(path))
        return QStringLiteral("帮助文件未找到");
    // The read is capped at kMaxHelpFileBytes. A read that gives no lines shows the same not-found
    // notice as a missing file.
    const auto lines = SettingsFolder::readLines(path, kMaxHelpFileBytes);
    // Lines are joined with CR LF, which Form2::showText turns back into single newlines.
    return lines ? lines->join("\r\n") : QStringLiteral("帮助文件未找到");
}

QString HelpFilePath(const SettingsFolder& folder, const QString& file)
{
    const QString own = SettingsFolder::resolve(folder.programDir() + "/help", file);
    // The program folder's copy is preferred. Without a QCoreApplication there is no application
    // folder to try, so that path is returned even if the file is absent.
    if (SettingsFolder::exists(own) || !QCoreApplication::instance())
        return own;
    const QString installed = SettingsFolder::resolve(QCoreApplication::applicationDirPath() + "/help", file);
    // If neither file exists, the program folder path is returned and the reader then reports it
    // missing.
    return SettingsFolder::exists(installed) ? installed : own;
}
