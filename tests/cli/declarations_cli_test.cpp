// Each command is declared once, and the parser, the help pages, the manual
// page and the bash completion are made from that declaration. These tests go
// over the declarations as captionctl prints them and look for every command,
// subcommand and option in each of the four.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include "support/cliprocess.h"

namespace {

struct Declared {
    QString name;
    QStringList subcommands;
    QStringList options;
    QStringList valued; // options that take a value
    QString synopsisOf(const QString& option, const QString& value) const
    {
        return value.isEmpty() ? option : option + u' ' + value;
    }
    QStringList shownOptions; // as the help shows them: "--spacing 0-16"
};

QList<Declared> declarations()
{
    const CliResult r = runCaptionctl({"declarations", "json"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    QList<Declared> list;
    for (const QJsonValue& c : QJsonDocument::fromJson(r.out.toUtf8()).object().value("commands").toArray()) {
        Declared d;
        d.name = c["name"].toString();
        for (const QJsonValue& s : c["subcommands"].toArray())
            d.subcommands << s.toString();
        for (const QJsonValue& o : c["options"].toArray()) {
            const QString name = o["name"].toString();
            const QString value = o["value"].toString();
            d.options << name;
            if (!value.isEmpty())
                d.valued << name;
            d.shownOptions << d.synopsisOf(name, value);
        }
        list << d;
    }
    return list;
}

QString roff(QString text)
{
    return text.replace(u'-', QStringLiteral("\\-"));
}

// What the completion offers for the words typed so far (the last one being
// completed), with the completion library's two helpers stubbed.
QStringList completed(const QString& script, const QStringList& words)
{
    QStringList quoted;
    for (const QString& w : words)
        quoted << u'\'' + QString(w).replace(u'\'', QStringLiteral("'\\''")) + u'\'';
    const QString program = QStringLiteral(R"(
_init_completion() { words=("${COMP_WORDS[@]}"); cword=$COMP_CWORD; cur=${words[cword]}; prev=${words[cword-1]}; }
_filedir() { COMPREPLY=(FILES); }
source "$1"
COMP_WORDS=(%1)
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
_captionctl
printf '%s\n' "${COMPREPLY[@]}"
)")
                                .arg(quoted.join(u' '));
    QProcess bash;
    bash.start(QStringLiteral("bash"), {QStringLiteral("-c"), program, QStringLiteral("bash"), script});
    EXPECT_TRUE(bash.waitForFinished(30000));
    EXPECT_EQ(bash.exitCode(), 0) << bash.readAllStandardError().toStdString();
    return QString::fromUtf8(bash.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

class CommandsDeclaredOnce : public ::testing::Test {
protected:
    void SetUp() override
    {
        commands = declarations();
        ASSERT_GE(commands.size(), 30);
        const CliResult man = runCaptionctl({"declarations", "man"});
        ASSERT_EQ(man.exitCode, 0);
        manPage = man.out;
        const CliResult completion = runCaptionctl({"declarations", "bash-completion"});
        ASSERT_EQ(completion.exitCode, 0);
        script = dir.filePath(QStringLiteral("captionctl.bash"));
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(completion.out.toUtf8());
    }

    QTemporaryDir dir;
    QList<Declared> commands;
    QString manPage;
    QString script;
};

TEST_F(CommandsDeclaredOnce, EveryCommandAndOptionIsInItsHelpPageAndTheManualPage)
{
    const QString global = runCaptionctl({"--help"}).out;
    for (const Declared& c : commands) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_TRUE(global.contains(QStringLiteral("\n  ") + c.name));
        const CliResult page = runCaptionctl({"help", c.name});
        EXPECT_EQ(page.exitCode, 0);
        const QString usage = page.out.section(u'\n', 0, 0);
        EXPECT_TRUE(manPage.contains(QStringLiteral("\n.B ") + roff(c.name)));
        for (const QString& s : c.subcommands) {
            EXPECT_TRUE(usage.contains(s)) << s.toStdString();
            EXPECT_TRUE(manPage.contains(roff(s))) << s.toStdString();
        }
        for (const QString& o : c.shownOptions) {
            EXPECT_TRUE(usage.contains(o)) << o.toStdString();
            EXPECT_TRUE(page.out.contains(QStringLiteral("\n  ") + o)) << o.toStdString();
            EXPECT_TRUE(manPage.contains(roff(o))) << o.toStdString();
        }
    }
    for (const char* option : {"--dir", "--port", "--baud", "--to", "--yes", "--quiet", "--encoding"}) {
        EXPECT_TRUE(global.contains(QLatin1String(option))) << option;
        EXPECT_TRUE(manPage.contains(roff(QLatin1String(option)))) << option;
    }
}

// Every declared option gets past the parser: a flag is no unknown option, an
// option with a value asks for its value. The parser stops each of these
// command lines before the command runs, so nothing is sent.
TEST_F(CommandsDeclaredOnce, TheParserTakesEveryDeclaredOption)
{
    QTemporaryDir folder;
    const QStringList base{"--dir", folder.path(), "--port", folder.filePath("no-such-line")};
    for (const Declared& c : commands) {
        SCOPED_TRACE(c.name.toStdString());
        QStringList all{c.name};
        for (const QString& o : c.options)
            all << o << (c.valued.contains(o) ? QStringList{"1"} : QStringList{});
        const CliResult r = runCaptionctl(base + all + QStringList{"--not-an-option"});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("未知选项 --not-an-option\n用法：captionctl ") + c.name))
            << r.err.toStdString();
        for (const QString& o : c.valued) {
            const CliResult missing = runCaptionctl(base + QStringList{c.name, o});
            EXPECT_EQ(missing.exitCode, 2);
            EXPECT_TRUE(missing.err.startsWith(o + QStringLiteral(" 后面缺少值\n"))) << missing.err.toStdString();
        }
    }
}

// After a command, - offers that command's options and the global ones,
// never another command's; a command with subcommands offers them first.
TEST_F(CommandsDeclaredOnce, TheCompletionOffersEachCommandItsOwnOptionsAndSubcommands)
{
    const QSet<QString> global{"--dir",   "--port",     "--baud",    "--to",   "--yes", "-q",
                               "--quiet", "--encoding", "--version", "--help", "-h"};
    const QStringList first = completed(script, {"captionctl", ""});
    for (const Declared& c : commands) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_TRUE(first.contains(c.name));
        const QStringList offered = completed(script, {"captionctl", c.name, "-"});
        for (const QString& o : c.options)
            EXPECT_TRUE(offered.contains(o)) << o.toStdString();
        for (const QString& o : offered)
            EXPECT_TRUE(c.options.contains(o) || global.contains(o)) << "offered " << o.toStdString();
        for (const QString& g : {QStringLiteral("-q"), QStringLiteral("--encoding")})
            EXPECT_TRUE(offered.contains(g)) << g.toStdString();
        if (!c.subcommands.isEmpty()) {
            EXPECT_EQ(completed(script, {"captionctl", "--to", "3", c.name, ""}), c.subcommands);
        }
    }
    // After the subcommand, plan takes a file; the value of --hours is no file.
    EXPECT_EQ(completed(script, {"captionctl", "plan", "check", ""}), QStringList{"FILES"});
    EXPECT_TRUE(completed(script, {"captionctl", "plan", "check", "--hours", ""}).isEmpty());
    EXPECT_EQ(completed(script, {"captionctl", "picture", "a.png", "--preview", ""}), QStringList{"FILES"});
}

// --port offers the COM names portmap.txt maps, as captionctl ports lists
// them, and the serial devices present, not every /dev/tty.
TEST_F(CommandsDeclaredOnce, ThePortCompletionOffersMappedNamesAndSerialDevices)
{
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkpath("savefiles"));
    QFile map(folder.filePath("savefiles/portmap.txt"));
    ASSERT_TRUE(map.open(QIODevice::WriteOnly));
    map.write("COM3=/dev/ttyUSB9\r\nCOM7=tcp://10.0.0.7:4001\r\n");
    map.close();
    const QStringList offered =
        completed(script, {QStringLiteral(CAPTIONCTL_PATH), "--dir", folder.path(), "--port", ""});
    EXPECT_TRUE(offered.contains("COM3")) << offered.join(' ').toStdString();
    EXPECT_TRUE(offered.contains("COM7")) << offered.join(' ').toStdString();
    EXPECT_FALSE(offered.contains("COM1")) << "not mapped";
    EXPECT_TRUE(offered.contains("rfc2217://"));
    for (const QString& o : offered) {
        EXPECT_FALSE(QRegularExpression(QStringLiteral("^/dev/tty[0-9]+$")).match(o).hasMatch()) << o.toStdString();
        EXPECT_FALSE(o.startsWith(QLatin1String("/dev/ttyS"))) << o.toStdString();
    }
}

} // namespace
