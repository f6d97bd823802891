// captionctl plan check / plan run / history, the real binaries end to end.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "support/cliprocess.h"
#include "support/simprocess.h"

namespace {

// True only when the file opened and every byte was written. WriteOnly truncates any earlier
// content.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QList<QJsonObject> historyJson(const QString& dir)
{
    // The history command prints one JSON object per output line with --json. A nonzero exit also
    // fails the calling test.
    const CliResult r = runCaptionctl({"--dir", dir, "history", "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    QList<QJsonObject> out;
    for (const QString& line : r.out.split('\n', Qt::SkipEmptyParts))
        out << QJsonDocument::fromJson(line.toUtf8()).object();
    return out;
}

TEST(PlanCli, CheckListsTheNextSendsWithoutSendingAndRefusesABadPlan)
{
    QTemporaryDir dir;
    // day.json is written under savefiles/plans and then named bare, while the other plans are
    // passed by full path.
    ASSERT_TRUE(QDir(dir.path()).mkpath("savefiles/plans"));
    ASSERT_TRUE(writeFile(dir.filePath("savefiles/plans/day.json"), R"({"version": 1,
        "lines": [{"name": "A", "port": "/nonexistent/a"}, {"name": "B", "port": "tcp://127.0.0.1:1"}],
        "groups": [{"name": "G", "members": [{"line": "A", "address": 3}, {"line": "B", "address": 4}]}],
        "items": [
          {"name": "films", "op": "scroll", "params": {"text": "x"}, "target": {"group": "G"}, "trigger": {"at": "09:00"}},
          {"name": "notice", "op": "video", "params": {"source": 1}, "target": "all", "trigger": {"every": 30, "from": "08:00", "to": "09:00"}},
          {"name": "go", "op": "switch", "params": {"state": "close"}, "target": {"line": "B", "address": 4}, "trigger": "cue"}
        ]})"));
    // --from fixes the start at 08:10. The every-30 item from 08:00 to 09:00 next fires at 08:30
    // and 09:00, then at 08:00 the next day, and the cue item is listed last with no time.
    const CliResult r = runCaptionctl({"--dir", dir.path(), "plan", "check", "day.json", "--from", "2026-12-17T08:10"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    const QStringList want = {
        "2026-12-17 08:30:00  notice  video -> all [A,B]",
        "2026-12-17 09:00:00  films  scroll -> group G [A,B]",
        "2026-12-17 09:00:00  notice  video -> all [A,B]",
        "2026-12-18 08:00:00  notice  video -> all [A,B]",
        "cue  go  switch -> 4 on B [B]",
    };
    ASSERT_FALSE(lines.isEmpty());
    // The first output line sums the plan: 2 lines, 1 group, 3 items.
    EXPECT_TRUE(lines[0].contains(QStringLiteral("2 条线路，1 个组，3 项"))) << lines[0].toStdString();
    EXPECT_EQ(lines.mid(1), want) << r.out.toStdString();
    // Nothing was sent, so nothing was kept.
    EXPECT_TRUE(historyJson(dir.path()).isEmpty());

    // Source 9 is outside 0 to 7, so check exits 1 with the item number and the allowed range on
    // standard error and prints nothing on standard output.
    ASSERT_TRUE(writeFile(dir.filePath("bad.json"), R"({"version": 1, "lines": [{"name": "A", "port": "x"}],
        "items": [{"op": "video", "params": {"source": 9}, "target": "all", "trigger": "cue"}]})"));
    const CliResult bad = runCaptionctl({"--dir", dir.path(), "plan", "check", dir.filePath("bad.json")});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_TRUE(bad.err.contains(QStringLiteral("第1项：参数 \"source\" 为 9：取 0 到 7 的整数")))
        << bad.err.toStdString();
    EXPECT_TRUE(bad.out.isEmpty()) << bad.out.toStdString();
}

// The exit status and --json tell a script what an operator reads: refused
// (1) with every problem, accepted with warnings (0), accepted (0).
TEST(PlanCli, CheckSaysWhatTheReadBackOfAVerifiedItemCosts)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeFile(dir.filePath("verify.json"), R"({"version": 1,
        "lines": [{"name": "A", "port": "/nonexistent/a", "baud": 9600}],
        "items": [
          {"name": "checked", "op": "scroll", "params": {"text": "x"}, "target": {"line": "A", "address": 3}, "trigger": "cue", "verify": true},
          {"name": "plain", "op": "scroll", "params": {"text": "y"}, "target": {"line": "A", "address": 3}, "trigger": "cue"}
        ]})"));
    const CliResult r = runCaptionctl({"--dir", dir.path(), "plan", "check", dir.filePath("verify.json")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Only the verified item gets a line containing 核对, and its estimated extra line time must not
    // print as 0.0 seconds.
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts).filter(QStringLiteral("核对"));
    ASSERT_EQ(lines.size(), 1) << r.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("核对  checked：每次发送后回读核对，线路多占约 ")))
        << r.out.toStdString();
    EXPECT_FALSE(lines[0].contains(QStringLiteral("约 0.0 秒"))) << r.out.toStdString();
}

TEST(PlanCli, CheckTellsScriptsTheProblemsAndWarningsAndRunRefusesWhatCheckRefuses)
{
    QTemporaryDir dir;
    const QString head = R"({"version": 1, "lines": [{"name": "A", "port": "/nonexistent/a"}], "items": [)";
    // A misspelt key and a missing picture file are both reported, so check must collect every
    // problem and not stop at the first.
    ASSERT_TRUE(writeFile(dir.filePath("refused.json"), (head + R"(
        {"name": "早间通知", "op": "video", "params": {"source": 1}, "tagret": "all", "trigger": "cue"},
        {"name": "台标", "op": "picture", "params": {"file": "nologo.bmp"}, "target": "all", "trigger": "cue"}]})")
                                                            .toUtf8()));
    // 9:00 and 09:00 are the same time for the same address. This gives one warning, placed on
    // item 2 and naming item 1.
    ASSERT_TRUE(writeFile(dir.filePath("warned.json"), (head + R"(
        {"name": "甲", "op": "video", "params": {"source": 1}, "target": {"address": 3}, "trigger": {"at": "9:00"}},
        {"name": "乙", "op": "video", "params": {"source": 2}, "target": {"address": 3}, "trigger": {"at": "09:00"}}]})")
                                                           .toUtf8()));
    ASSERT_TRUE(writeFile(dir.filePath("clean.json"), (head + R"(
        {"name": "甲", "op": "video", "params": {"source": 1}, "target": "all", "trigger": "cue"}]})")
                                                          .toUtf8()));
    // The comma after the lines array is missing, so the problem is placed by line and column and
    // carries no item fields.
    ASSERT_TRUE(writeFile(dir.filePath("broken.json"), "{\"version\": 1,\n  \"lines\": []\n  \"items\": []}"));
    struct Case {
        const char* file;
        int status;
        // Problems are compared as whole JSON objects, so an extra or missing key fails the case.
        QList<QJsonObject> problems;
        int warnings;
    };
    const Case cases[] = {
        {"refused.json",
         1,
         {QJsonObject{{"message", QStringLiteral("第1项「早间通知」：未知的键 \"tagret\"，是否应为 \"target\"？")},
                      {"text", QStringLiteral("未知的键 \"tagret\"，是否应为 \"target\"？")},
                      {"place", QStringLiteral("第1项「早间通知」")},
                      {"item", 1},
                      {"name", QStringLiteral("早间通知")}},
          QJsonObject{
              {"message",
               QStringLiteral(
                   "第2项「台标」：\"file\" 的文件 \"nologo.bmp\" 不存在（相对的路径从计划所在的文件夹找起）")},
              {"text", QStringLiteral("\"file\" 的文件 \"nologo.bmp\" 不存在（相对的路径从计划所在的文件夹找起）")},
              {"place", QStringLiteral("第2项「台标」")},
              {"item", 2},
              {"name", QStringLiteral("台标")}}},
         0},
        {"broken.json",
         1,
         {QJsonObject{{"message", QStringLiteral("第3行第4列：JSON 格式错误：对象没有结束，缺少 \"}\" 或逗号")},
                      {"text", QStringLiteral("JSON 格式错误：对象没有结束，缺少 \"}\" 或逗号")},
                      {"place", QStringLiteral("第3行第4列")},
                      {"line", 3},
                      {"column", 4}}},
         0},
        {"warned.json", 0, {}, 1},
        {"clean.json", 0, {}, 0},
    };
    for (const Case& c : cases) {
        const QString file = dir.filePath(QString::fromUtf8(c.file));
        const CliResult json = runCaptionctl({"--dir", dir.path(), "plan", "check", file, "--json"});
        EXPECT_EQ(json.exitCode, c.status) << c.file << json.err.toStdString();
        const QJsonObject got = QJsonDocument::fromJson(json.out.toUtf8()).object();
        // ok mirrors the exit status, and file echoes the path exactly as passed.
        EXPECT_EQ(got.value("ok").toBool(), c.status == 0) << c.file;
        EXPECT_EQ(got.value("file").toString(), file) << c.file;
        QList<QJsonObject> problems;
        for (const QJsonValue& p : got.value("problems").toArray())
            problems << p.toObject();
        EXPECT_EQ(problems, c.problems) << c.file << json.out.toStdString();
        const QJsonArray warnings = got.value("warnings").toArray();
        ASSERT_EQ(warnings.size(), c.warnings) << c.file << json.out.toStdString();
        if (c.warnings) {
            const QJsonObject w = warnings.at(0).toObject();
            EXPECT_EQ(w.value("item").toInt(), 2);
            EXPECT_EQ(w.value("other_item").toInt(), 1);
            EXPECT_EQ(w.value("other_name").toString(), QStringLiteral("甲"));
        }

        // The same as text: problems and warnings on standard error, the status alike.
        const CliResult text = runCaptionctl({"--dir", dir.path(), "plan", "check", file});
        EXPECT_EQ(text.exitCode, c.status) << c.file;
        // In text mode each JSON message appears verbatim on standard error, and each warning is
        // prefixed once with 警告：.
        for (const QJsonObject& p : c.problems)
            EXPECT_TRUE(text.err.contains(p.value("message").toString())) << text.err.toStdString();
        EXPECT_EQ(text.err.count(QStringLiteral("警告：")), c.warnings) << text.err.toStdString();

        // A refused plan never starts: run ends at once with the same messages.
        if (c.status == 1) {
            const CliResult run = runCaptionctl({"--dir", dir.path(), "plan", "run", file});
            EXPECT_EQ(run.exitCode, 1) << c.file;
            for (const QJsonObject& p : c.problems)
                EXPECT_TRUE(run.err.contains(p.value("message").toString())) << run.err.toStdString();
        }
    }
}

TEST(PlanCli, RunSendsToThreeSimulatedLinesUntilStoppedAndKeepsTheHistory)
{
    QTemporaryDir dir;
    QStringList ttys;
    std::vector<std::unique_ptr<SimProcess>> sims;
    for (int i = 0; i < 3; ++i) {
        ttys << dir.filePath(QStringLiteral("sim-line%1").arg(i));
        // Each simulator runs on its own link path with --machines i + 1, the address the group
        // uses on that line.
        sims.push_back(
            std::make_unique<SimProcess>(QStringList{"--machines", QString::number(i + 1), "--link", ttys.last()}));
        ASSERT_TRUE(sims.back()->ready());
    }
    // GO on standard input sends the cued scroll, and the video select follows a second later;
    // the run ends by SIGTERM once all three lines have both.
    const QString plan = QStringLiteral(R"({"version": 1,
        "lines": [{"name": "L1", "port": "%1"}, {"name": "L2", "port": "%2"}, {"name": "L3", "port": "%3"}],
        "groups": [{"name": "G", "members": [{"line": "L1", "address": 1}, {"line": "L2", "address": 2}, {"line": "L3", "address": 3}]}],
        "items": [{"name": "公告", "op": "scroll", "params": {"text": "公告"}, "target": {"group": "G"}, "trigger": "cue"},
                  {"name": "视频", "op": "video", "params": {"source": 2}, "target": {"group": "G"}, "trigger": {"after": 1}}]})")
                             // L1 by its bare name: the terminal beside the plan, as the demo plan names its lines.
                             .arg(QStringLiteral("sim-line0"), ttys[1], ttys[2]);
    ASSERT_TRUE(writeFile(dir.filePath("p.json"), plan.toUtf8()));

    QProcess run;
    run.start(QStringLiteral(CAPTIONCTL_PATH),
              {"--dir", dir.path(), "plan", "run", dir.filePath("p.json"), "--cue-stdin"});
    ASSERT_TRUE(run.waitForStarted(10000));
    run.write("go\n");
    ASSERT_TRUE(run.waitForBytesWritten(10000));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(sims[i]->waitForLog(
            {QStringLiteral("ScrollText to %1").arg(i + 1), QStringLiteral("VideoSource to %1").arg(i + 1)}, 60000))
            << sims[i]->log().toStdString();
    // The history is written after each send; wait for the sixth record.
    for (int k = 0; k < 600 && historyJson(dir.path()).size() < 6; ++k)
        QThread::msleep(100);
    // The run is stopped from outside; a normal exit with status 0 and the stop message is what a
    // stopped run must give.
    run.terminate();
    ASSERT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 0);
    const QString err = QString::fromLocal8Bit(run.readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("已停止"))) << err.toStdString();
    // Each send is logged with its line, item, target and address, then its result.
    EXPECT_TRUE(err.contains(QStringLiteral("[L2] 公告 -> group G (2)：已发送"))) << err.toStdString();

    const QList<QJsonObject> records = historyJson(dir.path());
    ASSERT_EQ(records.size(), 6);
    QStringList lines;
    for (const QJsonObject& r : records) {
        EXPECT_EQ(r.value("source").toString(), "plan");
        EXPECT_EQ(r.value("result").toString(), "written");
        lines << r.value("item").toString() + " " + r.value("line").toString();
    }
    // The scrolls all went before the first video select.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(lines[i].startsWith(QStringLiteral("公告"))) << lines.join(',').toStdString();
    // Sorted after the order check, because the sends may complete in any order across the three
    // lines.
    lines.sort();
    EXPECT_EQ(lines, (QStringList{"公告 L1", "公告 L2", "公告 L3", "视频 L1", "视频 L2", "视频 L3"}));
}

TEST(PlanCli, CaptionctlSendsAreKeptWithTheirResult)
{
    QTemporaryDir dir;
    const QString tty = dir.filePath("tty");
    SimProcess sim({"--machines", "3", "--link", tty});
    ASSERT_TRUE(sim.ready());
    // A successful send is recorded with source captionctl, the command as item, the --to value as
    // target and the port path as line.
    CliResult r = runCaptionctl({"--dir", dir.path(), "--port", tty, "--to", "3", "scroll", "你好"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Refused before anything went out: kept as failed, with no bytes.
    r = runCaptionctl({"--dir", dir.path(), "--port", tty, "scroll", QString(2001, u'x')});
    ASSERT_EQ(r.exitCode, 1);
    // A usage error is no send.
    r = runCaptionctl({"--dir", dir.path(), "--port", tty, "video", "9"});
    ASSERT_EQ(r.exitCode, 2);

    const QList<QJsonObject> records = historyJson(dir.path());
    // Only two records exist: the usage error with video 9 was not recorded.
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].value("source").toString(), "captionctl");
    EXPECT_EQ(records[0].value("item").toString(), "scroll");
    EXPECT_EQ(records[0].value("target").toString(), "3");
    EXPECT_EQ(records[0].value("line").toString(), tty);
    EXPECT_EQ(records[0].value("result").toString(), "written");
    // Header, sizes and the four text bytes of "你好".
    EXPECT_GT(records[0].value("bytes").toInt(), 4);
    EXPECT_EQ(records[1].value("result").toString(), "failed");
    EXPECT_EQ(records[1].value("bytes").toInt(), 0);

    // --since takes an ISO date. Tomorrow gives no output; today with --csv gives the header and
    // the two records, three newlines in all. A word such as yesterday is a usage error with
    // status 2.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    r = runCaptionctl(
        {"--dir", dir.path(), "history", "--since", QDate::currentDate().addDays(1).toString(Qt::ISODate)});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    r = runCaptionctl({"--dir", dir.path(), "history", "--since", today, "--csv"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("写入时间,预定时间,准时情况,来源,项,线路,目标,字节,结果,说明\n")))
        << r.out.toStdString();
    EXPECT_EQ(r.out.count('\n'), 3);
    r = runCaptionctl({"--dir", dir.path(), "history", "--since", "yesterday"});
    EXPECT_EQ(r.exitCode, 2);
}

} // namespace
