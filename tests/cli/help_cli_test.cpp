#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include "support/cliprocess.h"

namespace {

// help VERB and VERB --help print the page of that command, not the global
// page; every spelling gives the same page.
TEST(HelpCli, EachCommandHasItsOwnPage)
{
    struct Case {
        QStringList args;
        const char* verb;
        const char* option;
    };
    const Case cases[] = {
        {{"help", "scroll"}, "scroll", "--auto-close"},      {{"scroll", "--help"}, "scroll", "--auto-close"},
        {{"scroll", "-h"}, "scroll", "--auto-close"},        {{"help", "scan"}, "scan", "--json"},
        {{"--to", "3", "diag", "--help"}, "diag", "--json"}, {{"help", "caption-data"}, "caption-data", "--json"},
    };
    for (const Case& c : cases) {
        const CliResult r = runCaptionctl(c.args);
        const std::string shown = c.args.join(' ').toStdString() + ":\n" + r.out.toStdString();
        EXPECT_EQ(r.exitCode, 0) << shown;
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("用法：captionctl [全局选项] ") + c.verb)) << shown;
        EXPECT_TRUE(r.out.contains(c.option)) << shown;
        EXPECT_TRUE(r.out.contains(QStringLiteral("例子："))) << shown;
        EXPECT_TRUE(r.out.contains(QStringLiteral("3  需要确认，但没有给出 --yes"))) << shown;
        EXPECT_FALSE(r.out.contains(QStringLiteral("\n命令：\n"))) << "the global page: " << shown;
    }
}

TEST(HelpCli, GlobalPageListsExitCodesAndUnknownPagesAreUsageErrors)
{
    for (const QStringList& args : {QStringList{"help"}, QStringList{"--help"}}) {
        const CliResult r = runCaptionctl(args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_TRUE(r.out.contains(QStringLiteral("\n命令：\n")));
        EXPECT_TRUE(r.out.contains(QStringLiteral("退出码："))) << r.out.toStdString();
    }
    const CliResult r = runCaptionctl({"help", "frobnicate"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("未知命令 frobnicate"))) << r.err.toStdString();
}

// A usage error names the mistake in Chinese and points at the command's page.
TEST(HelpCli, UsageErrorsSpeakChinese)
{
    QTemporaryDir dir;
    struct Case {
        QStringList args;
        const char* err;
    };
    const Case cases[] = {
        {{"video"}, "用法：captionctl video 0-7\n（captionctl help video 显示这个命令的说明）"},
        {{"params", "--count", "99"}, "--count 的值应为 0 到 24 的整数"},
        {{"params", "--count"}, "--count 后面缺少值"},
        {{"--dir"}, "--dir 后面缺少值"},
        {{"--baud", "fast", "restart"}, "--baud 的值应为波特率"},
    };
    for (const Case& c : cases) {
        const CliResult r = runCaptionctl(QStringList{"--dir", dir.path()} + c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.err))) << r.err.toStdString();
    }
}

// Qt's note about an unset XDG_RUNTIME_DIR is not printed; a cron job would
// mail it on every run.
TEST(HelpCli, NoRuntimeDirWarning)
{
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_RUNTIME_DIR");
    const CliResult r = runCaptionctl({"help", "scan"});
    if (!saved.isNull())
        qputenv("XDG_RUNTIME_DIR", saved);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_FALSE(r.err.contains("XDG_RUNTIME_DIR")) << r.err.toStdString();
}

bool hasChinese(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF)
            return true;
    }
    return false;
}

// The global page speaks Chinese like the pages of the commands: every
// command says what it does in Chinese under its name and options, which stay
// as they are typed (the bash completion reads them from this page).
TEST(HelpCli, GlobalPageIsChinese)
{
    const CliResult r = runCaptionctl({"--help"});
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("用法：captionctl"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("全局选项：")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("--encoding utf-8|gbk")));
    const QStringList lines = r.out.split('\n');
    const qsizetype first = lines.indexOf(QStringLiteral("命令："));
    ASSERT_GT(first, 0);
    int commands = 0;
    for (qsizetype i = first + 1; i + 1 < lines.size() && !lines.at(i).isEmpty(); i += 2) {
        SCOPED_TRACE(lines.at(i).toStdString());
        // "  NAME ARGS" as the completion finds it, then what it does.
        EXPECT_TRUE(lines.at(i).startsWith("  ") && lines.at(i).at(2).isLower());
        EXPECT_TRUE(lines.at(i + 1).startsWith("      "));
        EXPECT_TRUE(hasChinese(lines.at(i + 1))) << lines.at(i + 1).toStdString();
        ++commands;
    }
    EXPECT_GE(commands, 30);
    // An exact match of the whole line.
    for (const char* name : {"scroll", "plan", "history", "where", "glyph", "ports"})
        EXPECT_GE(lines.indexOf(QRegularExpression(QStringLiteral("  %1( .*)?").arg(name))), 0) << name;
}

// The read-backs say how long they wait at most, whatever the line sends,
// and what they say of noise.
TEST(HelpCli, ReadBacksGiveTheirLongestWait)
{
    for (const char* verb : {"device-params", "status", "diag", "caption-data"}) {
        const CliResult r = runCaptionctl({"help", verb});
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_TRUE(r.out.contains(QStringLiteral("无论线路上收到什么，最长等待"))) << verb << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("“应答无法识别”"))) << verb << r.out.toStdString();
    }
    EXPECT_FALSE(runCaptionctl({"help", "scroll"}).out.contains(QStringLiteral("最长等待")));
}

} // namespace
