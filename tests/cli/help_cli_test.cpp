#include <gtest/gtest.h>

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
        EXPECT_FALSE(r.out.contains("commands:")) << "the global page: " << shown;
    }
}

TEST(HelpCli, GlobalPageListsExitCodesAndUnknownPagesAreUsageErrors)
{
    for (const QStringList& args : {QStringList{"help"}, QStringList{"--help"}}) {
        const CliResult r = runCaptionctl(args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_TRUE(r.out.contains("commands:"));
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

} // namespace
