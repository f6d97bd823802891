// The runner against three simulated lines (captionsim on three ptys): a group
// spanning them receives each item as a single send would put it on the line,
// and a dead line neither holds up the others nor goes unrecorded.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <QDateTime>
#include <QElapsedTimer>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "plan/runner.h"
#include "support/cliprocess.h"
#include "support/scriptedpeer.h"
#include "support/simprocess.h"

namespace {

// What the simulator saw, without the time and speed columns of each line.
QStringList frames(const QString& log)
{
    static const QRegularExpression stamp(QStringLiteral("^\\s*[0-9.]+ @[0-9]+ "));
    QStringList out;
    for (const QString& line : log.split('\n', Qt::SkipEmptyParts))
        if (stamp.match(line).hasMatch())
            out << line.mid(stamp.match(line).capturedLength()).trimmed();
    return out;
}

bool waitFor(const std::function<bool()>& done, int ms = 60000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.hasExpired(ms))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Three sites, one machine each, and a group of all three.
struct ThreeLines {
    QTemporaryDir dir;
    std::unique_ptr<SimProcess> sims[3];
    const int addresses[3] = {3, 5, 7};
    const char* names[3] = {"一号厅总线", "二号厅", "分店"};

    ThreeLines()
    {
        for (int i = 0; i < 3; ++i)
            sims[i] = std::make_unique<SimProcess>(
                QStringList{"--machines", QString::number(addresses[i]), "--link", tty(i)});
    }
    QString tty(int i) const { return dir.filePath(QStringLiteral("tty%1").arg(i)); }
    bool ready() const { return sims[0]->ready() && sims[1]->ready() && sims[2]->ready(); }

    // extraLine: one more line, its machine 3 in the group too.
    Plan plan(const QString& items, const QString& extraLine = {}) const
    {
        QString lines, members;
        if (!extraLine.isEmpty()) {
            lines = QStringLiteral(R"({"name": "旁听", "port": "%1"},)").arg(extraLine);
            members = QStringLiteral(R"({"line": "旁听", "address": 3},)");
        }
        for (int i = 0; i < 3; ++i) {
            lines += QStringLiteral(R"(%1{"name": "%2", "port": "%3"})").arg(i ? "," : "", names[i], tty(i));
            members +=
                QStringLiteral(R"(%1{"line": "%2", "address": %3})").arg(i ? "," : "", names[i]).arg(addresses[i]);
        }
        const QString json =
            QStringLiteral(
                R"({"version": 1, "lines": [%1], "groups": [{"name": "三地", "members": [%2]}], "items": [%3]})")
                .arg(lines, members, items);
        const PlanLoad load = ParsePlan(json.toUtf8(), dir.path());
        EXPECT_TRUE(load.plan) << load.errors.join('\n').toStdString();
        return load.plan.value_or(Plan{});
    }
};

QStringList results(const History& history, const QString& result)
{
    QStringList lines;
    for (const HistoryRecord& r : history.read())
        if (r.result == result)
            lines << r.line;
    return lines;
}

TEST(PlanRunner, AGroupOnThreeLinesGetsWhatASingleSendWouldWrite)
{
    ThreeLines sites;
    ASSERT_TRUE(sites.ready());
    QTemporaryDir refDir;
    const QString refTty = refDir.filePath("tty");
    SimProcess reference({"--machines", "3", "--link", refTty});
    ASSERT_TRUE(reference.ready());
    // The raw bytes: a fourth line of the plan and the single send, each to a recording peer.
    ScriptedPeer planPeer;
    ScriptedPeer singlePeer;
    // Every grey, so that the grey adjustment shows in the packed rows.
    QImage picture(256, 8, QImage::Format_RGB32);
    for (int x = 0; x < 256; ++x)
        for (int y = 0; y < 8; ++y)
            picture.setPixel(x, y, qRgb(x, x, x));
    ASSERT_TRUE(picture.save(sites.dir.filePath("logo.bmp")));

    // Each item next to the captionctl command that sends the same from the editors.
    struct Item {
        const char* json;
        QStringList command;
    };
    const QList<Item> items = {
        {R"({"op": "scroll", "params": {"text": "今日影片\n九点开场", "small": true}})",
         {"scroll", "--small", "今日影片\\n九点开场"}},
        {R"({"op": "static", "params": {"text": "票价 40 元", "position": 200, "brightness": 3}})",
         {"static", "--position", "200", "--brightness", "3", "票价 40 元"}},
        {R"({"op": "picture", "params": {"file": "logo.bmp", "offset": 50, "position": 100, "brightness": 1, "background": 16}})",
         {"picture", sites.dir.filePath("logo.bmp"), "--offset", "50", "--position", "100", "--brightness", "1",
          "--background", "16", "--grey", "50"}},
        {R"({"op": "switch", "params": {"state": "close"}})", {"switch", "off"}},
        {R"({"op": "video", "params": {"source": 2}})", {"video", "2"}},
        {R"({"op": "display", "params": {"function": "logo-off"}})", {"display", "logo-off"}},
    };
    QString json;
    for (const Item& item : items) {
        QString one = QString::fromUtf8(item.json);
        one.insert(one.size() - 1, QStringLiteral(R"(, "target": {"group": "三地"}, "trigger": "cue")"));
        json += (json.isEmpty() ? "" : ",") + one;
    }
    History history(sites.dir.filePath("history"));
    std::atomic<qint64> now{QDateTime::currentMSecsSinceEpoch()};
    PlanRunner runner(
        sites.plan(json, planPeer.device()), SettingsFolder(sites.dir.path()), &history, [&] { return now.load(); },
        [](const QString&) {});
    for (const Item& item : items) {
        ASSERT_TRUE(runner.cue());
        ASSERT_TRUE(waitFor([&] { return runner.idle(); })) << item.json;
        const QStringList single = QStringList{"--dir", refDir.path(), "--to", "3"} + item.command;
        CliResult r = runCaptionctl(QStringList{"--port", refTty} + single);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        r = runCaptionctl(QStringList{"--port", singlePeer.device()} + single);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        planPeer.waitForBytes(int(singlePeer.received().size()), 10000);
        EXPECT_EQ(planPeer.received().toHex(' '), singlePeer.received().toHex(' ')) << item.json;
        EXPECT_FALSE(planPeer.received().isEmpty());
        planPeer.clearReceived();
        singlePeer.clearReceived();
    }
    runner.stop();
    ASSERT_EQ(results(history, kResultWritten).size(), 4 * items.size());

    const QStringList sent = frames(reference.stop());
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_EQ(frames(sites.sims[0]->stop()), sent);
    // The other sites see the same frames, addressed to their own machine.
    for (int i : {1, 2}) {
        QStringList own = sent;
        own.replaceInStrings(" to 3", QStringLiteral(" to %1").arg(sites.addresses[i]))
            .replaceInStrings("machine 3", QStringLiteral("machine %1").arg(sites.addresses[i]));
        EXPECT_EQ(frames(sites.sims[i]->stop()), own) << sites.names[i];
    }
    // Each item wrote as many bytes on every line.
    const QList<HistoryRecord> records = history.read();
    for (qsizetype k = 0; k + 3 < records.size(); k += 4) {
        for (int j = 1; j < 4; ++j)
            EXPECT_EQ(records[k].bytes, records[k + j].bytes) << records[k].item.toStdString();
        EXPECT_GT(records[k].bytes, 0);
    }
}

TEST(PlanRunner, ADeadLineLeavesTheOthersOnTimeAndIsRecorded)
{
    ThreeLines sites;
    ASSERT_TRUE(sites.ready());
    sites.sims[1]->stop(); // its pty and link are gone
    History history(sites.dir.filePath("history"));
    std::atomic<qint64> now{QDateTime::currentMSecsSinceEpoch() + 3600 * 1000};
    const QString at = QDateTime::fromMSecsSinceEpoch(now + 60 * 1000).toString(QStringLiteral("HH:mm:ss"));
    // The dead line waits an hour before its retry: the others must not wait with it.
    PlanRunner runner(
        sites.plan(
            QStringLiteral(
                R"({"name": "公告", "op": "scroll", "params": {"text": "公告"}, "target": {"group": "三地"}, "trigger": {"at": "%1"}})")
                .arg(at)),
        SettingsFolder(sites.dir.path()), &history, [&] { return now.load(); }, [](const QString&) {},
        RetryPolicy{3, 3600 * 1000});
    runner.tick();
    EXPECT_TRUE(history.read().isEmpty());
    now += 60 * 1000;
    runner.tick();
    ASSERT_TRUE(waitFor([&] {
        return results(history, kResultWritten).size() == 2 && results(history, kResultFailed).size() == 1;
    })) << results(history, kResultWritten).join(',').toStdString();
    EXPECT_FALSE(runner.idle()); // the dead line is in its pause
    const QList<HistoryRecord> records = history.read();
    QStringList written = results(history, kResultWritten);
    written.sort();
    QStringList live{QString::fromUtf8(sites.names[0]), QString::fromUtf8(sites.names[2])};
    live.sort();
    EXPECT_EQ(written, live);
    for (const HistoryRecord& r : records) {
        if (r.result == kResultFailed) {
            EXPECT_EQ(r.line, QString::fromUtf8(sites.names[1]));
            EXPECT_TRUE(r.detail.startsWith(QStringLiteral("第1次尝试失败："))) << r.detail.toStdString();
            EXPECT_TRUE(r.detail.endsWith(QStringLiteral("，3600 秒后重试"))) << r.detail.toStdString();
            EXPECT_EQ(r.attempt, 1);
            EXPECT_EQ(r.attempts, 3);
            EXPECT_EQ(r.bytes, 0);
        } else {
            EXPECT_NE(r.line, QString::fromUtf8(sites.names[1]));
            EXPECT_EQ(r.target,
                      QStringLiteral("group 三地 (%1)").arg(r.line == QString::fromUtf8(sites.names[0]) ? 3 : 7));
        }
    }
    // Stopping ends the pause at once: the plan does not hang on its dead line.
    runner.stop();
    EXPECT_TRUE(runner.idle());
    EXPECT_TRUE(sites.sims[0]->waitForLog({QStringLiteral("ScrollText to 3")}));
    EXPECT_TRUE(sites.sims[2]->waitForLog({QStringLiteral("ScrollText to 7")}));
}

} // namespace
