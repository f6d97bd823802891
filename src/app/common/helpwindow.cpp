/*
 * Picks, locates and loads help texts: HelpTopicFor maps the window's state to a file and title,
 * HelpFilePath searches the help folders for that file, and ReadHelpFile turns the path into the
 * text shown.
 */
#include "app/common/helpwindow.h"

#include <QCoreApplication>
#include <QDir>

#include "settings/programdir.h"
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
    // The send panel has no help of its own, so the topic follows the send mode and takes that
    // mode's caption as its title.
    case CentrePanel::Send: break;
    }
    if (IsScrollMode(sendMode))
        return {QStringLiteral("gd_nzzk_readme.txt"), sendModeCaption};
    if (IsStaticTextMode(sendMode))
        return {QStringLiteral("jz_nzzk_readme.txt"), sendModeCaption};
    // A mode that is neither scrolling nor static text falls back to the picture editor's help
    // file, still under the send mode's caption.
    return {QStringLiteral("edit_jztw_readme.txt"), sendModeCaption};
}

QList<HelpTopic> GeneralHelpTopics()
{
    return {{QStringLiteral("linux_ports_readme.txt"), QStringLiteral("串口和串口服务器")},
            {QStringLiteral("monitor_readme.txt"), QStringLiteral("线路监视和模拟字幕机")},
            {QStringLiteral("captionctl_readme.txt"), QStringLiteral("命令行 captionctl")}};
}

QString ReadHelpFile(const QString& path)
{
    if (!SettingsFolder::exists(path))
        return QStringLiteral("帮助文件未找到");
    const auto lines = SettingsFolder::readLines(path, kMaxHelpFileBytes);
    // A read that yields no lines gives the same not-found text as a missing file.
    return lines ? lines->join("\r\n") : QStringLiteral("帮助文件未找到");
}

QString HelpFilePath(const SettingsFolder& folder, const QString& file)
{
    // The program folder's own help first (an operator's edited copy), then the
    // help beside the executable, then the installed data folder.
    const QStringList folders = programdir::HelpFolders(folder.programDir());
    for (const QString& dir : folders) {
        const QString path = SettingsFolder::resolve(dir, file);
        if (SettingsFolder::exists(path))
            return path;
    }
    // When no folder has the file, this returns the first folder's path, and ReadHelpFile then
    // answers it with the not-found text.
    return SettingsFolder::resolve(folders.first(), file);
}
