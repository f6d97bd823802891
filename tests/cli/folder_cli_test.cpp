/*
 * Runs captionctl, and for the version check all three programs, as child processes and checks how
 * the program folder and help folder are chosen and reported, how a nonexistent --dir is refused,
 * and how the COM-to-device mapping in portmap.txt is listed and written. Each test builds its own
 * temporary folders, so none depends on another. JSON output is read through jsonOf.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "support/cliprocess.h"
#include "support/files.h"

namespace {

// Parses captionctl's stdout as one JSON object. Output that is not an object gives an empty
// QJsonObject, so a later value() lookup yields an empty string or false and the expectation fails
// instead of crashing.
QJsonObject jsonOf(const CliResult& r)
{
    return QJsonDocument::fromJson(r.out.toUtf8()).object();
}

// The folder and the help as captionctl sees them: --dir wins, then
// CAPTIONDESK_DIR; the help comes from the folder's own help/ first.
TEST(FolderCli, WhereNamesTheChosenFolderAndTheHelp)
{
    // dir gets a help/ of its own and env has none, which is what makes the fallback to the help
    // beside the program observable below.
    QTemporaryDir dir, env;
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/help"));
    ASSERT_TRUE(writeFileBytes(dir.path() + "/help/help1.txt", "x"));

    const CliResult byDir = runCaptionctl({"--dir", dir.path(), "where", "--json"});
    ASSERT_EQ(byDir.exitCode, 0) << byDir.err.toStdString();
    // The settings are kept in savefiles/ inside the chosen folder, not in the folder itself.
    EXPECT_EQ(jsonOf(byDir).value("settingsFolder").toString(), dir.path() + "/savefiles");
    EXPECT_EQ(jsonOf(byDir).value("helpFolder").toString(), dir.path() + "/help");

    // Unset straight after the two runs and before any assertion, so a failing expectation never
    // leaves the variable set for later tests.
    qputenv("CAPTIONDESK_DIR", env.path().toLocal8Bit());
    const CliResult byEnv = runCaptionctl({"where", "--json"});
    const CliResult dirOverEnv = runCaptionctl({"--dir", dir.path(), "where", "--json"});
    qunsetenv("CAPTIONDESK_DIR");
    EXPECT_EQ(jsonOf(byEnv).value("programFolder").toString(), env.path());
    // Without help of its own the folder falls back to the help beside the program.
    EXPECT_FALSE(jsonOf(byEnv).value("helpFolder").toString().isEmpty()) << byEnv.out.toStdString();
    // With both CAPTIONDESK_DIR and --dir given, --dir decides the program folder.
    EXPECT_EQ(jsonOf(dirOverEnv).value("programFolder").toString(), dir.path());
}

TEST(FolderCli, AMissingDirIsAUsageErrorAndCreatesNothing)
{
    QTemporaryDir dir;
    // A misspelt name under an existing temporary folder: its parent exists, so only the refusal
    // keeps it from being created.
    const QString typo = dir.path() + "/captoins";
    // The port and scroll arguments make this a command that would otherwise go on to the line;
    // exit 2 is the usage error, and the message must name the path.
    const CliResult r = runCaptionctl({"--dir", typo, "--port", "/nonexistent/tty", "scroll", "x"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains(typo)) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(typo));
}

TEST(FolderCli, PortsListsWhatEachComReachesAndSetWritesTheMapping)
{
    QTemporaryDir dir;
    const CliResult set = runCaptionctl({"--dir", dir.path(), "ports", "--set", "COM2=/dev/ttyUSB7", "--json"});
    ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
    // A mapping is stored as one NAME=device line ending in CRLF.
    EXPECT_EQ(fileBytes(dir.path() + "/savefiles/portmap.txt"), QByteArray("COM2=/dev/ttyUSB7\r\n"));
    const QJsonArray ports = jsonOf(set).value("ports").toArray();
    // Twelve COM entries are listed in order. Index 1 is COM2 with its new mapping, reported not
    // present because that device does not exist, while index 0 keeps its default device and is
    // not mapped.
    ASSERT_EQ(ports.size(), 12);
    EXPECT_EQ(ports.at(0).toObject().value("device").toString(), "/dev/ttyS0");
    EXPECT_FALSE(ports.at(0).toObject().value("mapped").toBool());
    EXPECT_EQ(ports.at(1).toObject().value("device").toString(), "/dev/ttyUSB7");
    EXPECT_TRUE(ports.at(1).toObject().value("mapped").toBool());
    EXPECT_FALSE(ports.at(1).toObject().value("present").toBool());
    EXPECT_TRUE(jsonOf(set).value("devices").isArray());

    const CliResult text = runCaptionctl({"--dir", dir.path(), "ports"});
    EXPECT_TRUE(text.out.contains(QStringLiteral("COM2 → /dev/ttyUSB7\t(portmap.txt)\t不存在")))
        << text.out.toStdString();

    // A COM number past the listed range, an empty device and a value with no NAME= part must each
    // be refused with 2, and the check after the loop shows portmap.txt kept its earlier line.
    for (const char* bad : {"COM13=/dev/x", "COM2=", "/dev/ttyUSB0"}) {
        const CliResult r = runCaptionctl({"--dir", dir.path(), "ports", "--set", bad});
        EXPECT_EQ(r.exitCode, 2) << bad;
    }
    EXPECT_EQ(fileBytes(dir.path() + "/savefiles/portmap.txt"), QByteArray("COM2=/dev/ttyUSB7\r\n"));
}

// --version answers without a display; the simulator's "--version N" still
// sets the machines' version (its own option is now --machine-version).
TEST(FolderCli, EveryProgramAnswersVersion)
{
    const QStringList programs{CAPTIONCTL_PATH, CAPTIONSIM_PATH, CAPTIONDESK_PATH};
    for (const QString& program : programs) {
        QProcess p;
        // DISPLAY and QT_QPA_PLATFORM are removed so that --version must be answered with no
        // display available.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        p.setProcessEnvironment(env);
        p.start(program, {"--version"});
        ASSERT_TRUE(p.waitForFinished(30000)) << program.toStdString();
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_EQ(p.exitCode(), 0) << program.toStdString();
        const QString name = QFileInfo(program).fileName();
        // stdout must begin with the executable's file name, a space and a three-part numeric
        // version.
        EXPECT_TRUE(QRegularExpression("^" + name + " \\d+\\.\\d+\\.\\d+").match(out).hasMatch()) << out.toStdString();
    }
}

} // namespace
