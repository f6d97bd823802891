#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sys/stat.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "support/cliprocess.h"
#include "support/files.h"
#include "support/scriptedpeer.h"

namespace {

// The files captionctl reads with a device path as --port.
const char* const kReadFiles[] = {"data.txt", "savefiles/Lv1Checked.TXT", "savefiles/BTL.TXT", "savefiles/GDCS.txt"};

struct Damage {
    const char* name;
    bool tooLarge;
    std::function<bool(const QString& path)> make;
};

const Damage kDamages[] = {
    {"empty", false, [](const QString& p) { return writeFileBytes(p, {}); }},
    {"garbage", false, [](const QString& p) { return writeFileBytes(p, QByteArray(3000, '\x9C') + "\x01\x02\r"); }},
    {"badCodePageBytes", false, [](const QString& p) { return writeFileBytes(p, "\x81\x20\xFF\xFE\x80\r\n\xA1"); }},
    {"fiftyMegabytes", true,
     [](const QString& p) {
         QFile f(p);
         return writeFileBytes(p, {}) && f.open(QIODevice::WriteOnly) && f.resize(50 * 1024 * 1024);
     }},
    {"oneHugeLine", true, [](const QString& p) { return writeFileBytes(p, QByteArray(1024 * 1024, '1')); }},
    {"directory", false, [](const QString& p) { return QDir().mkpath(p); }},
    {"fifo", false,
     [](const QString& p) {
         return QDir().mkpath(QFileInfo(p).path()) && mkfifo(QFile::encodeName(p).constData(), 0600) == 0;
     }},
};

QByteArray fingerprint(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return info.exists() ? QByteArray("<not a file>") : QByteArray("<missing>");
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "unreadable";
    return QByteArray::number(info.size()) + " " +
           QCryptographicHash::hash(f.read(1024 * 1024), QCryptographicHash::Sha1).toHex();
}

struct TimedRun {
    CliResult result;
    qint64 ms = 0;
};

TimedRun timedRun(const QStringList& args, const QByteArray& input = {})
{
    QElapsedTimer timer;
    timer.start();
    TimedRun run{runCaptionctl(args, input), 0};
    run.ms = timer.elapsed();
    return run;
}

// A damaged file must not cost more than a few normal starts; the bound is a
// ratio against the same command on a sound folder in this run, so that a
// slow or busy machine moves both sides alike.
constexpr qint64 kRatio = 5;

class DamagedFolderCli : public ::testing::Test {
protected:
    static void writeSoundFolder(const QString& dir)
    {
        ASSERT_TRUE(writeFileBytes(dir + "/data.txt", "1\r\na\r\n2\r\nb"));
        ASSERT_TRUE(writeFileBytes(dir + "/savefiles/Lv1Checked.TXT", "11"));
        ASSERT_TRUE(writeFileBytes(dir + "/savefiles/BTL.TXT", "7"));
        ASSERT_TRUE(writeFileBytes(dir + "/savefiles/GDCS.txt", "18022B0203190C0B010007"));
    }
    QStringList base(const QString& dir) const { return {"--dir", dir, "--port", peer.device()}; }
    // The slowest of three runs on the sound folder.
    qint64 baseline(const QStringList& command, const QByteArray& input = {})
    {
        qint64 slowest = 0;
        for (int i = 0; i < 3; ++i) {
            const TimedRun r = timedRun(base(sound.path()) + command, input);
            EXPECT_EQ(r.result.exitCode, 0) << r.result.err.toStdString();
            slowest = std::max(slowest, r.ms);
        }
        return slowest;
    }
    // A run that takes too long is tried once more before it counts.
    static TimedRun boundedRun(const QStringList& args, qint64 limitMs, const QByteArray& input = {})
    {
        TimedRun r = timedRun(args, input);
        if (r.ms > limitMs)
            r = timedRun(args, input);
        return r;
    }

    void SetUp() override { writeSoundFolder(sound.path()); }

    ScriptedPeer peer;
    QTemporaryDir sound;
};

// Each damage to every file the commands read: the command ends within the
// bound, names an oversize file once, and changes none of them.
TEST_F(DamagedFolderCli, CommandsStartOrRefuseInBoundedTime)
{
    const QStringList commands[] = {{"--to", "book", "switch", "on"}, {"params", "--no-save"}};
    for (const QStringList& command : commands) {
        const qint64 limit = kRatio * baseline(command);
        for (const Damage& d : kDamages) {
            SCOPED_TRACE(command.join(' ').toStdString() + " / " + d.name);
            QTemporaryDir dir;
            QMap<QString, QByteArray> before;
            for (const char* file : kReadFiles) {
                const QString path = dir.path() + "/" + file;
                ASSERT_TRUE(d.make(path));
                before[path] = fingerprint(path);
            }
            const TimedRun r = boundedRun(base(dir.path()) + command, limit);
            EXPECT_LE(r.ms, limit);
            EXPECT_GE(r.result.exitCode, 0) << r.result.err.toStdString(); // ended by itself, no crash
            for (auto it = before.cbegin(); it != before.cend(); ++it)
                EXPECT_EQ(fingerprint(it.key()), it.value()) << it.key().toStdString();
            if (d.tooLarge) {
                const QString file = command.first() == "params" ? "GDCS.txt" : "data.txt";
                EXPECT_EQ(r.result.err.count(QStringLiteral("文件过大，已忽略：") + file), 1)
                    << r.result.err.toStdString();
            } else {
                EXPECT_FALSE(r.result.err.contains(QStringLiteral("文件过大"))) << r.result.err.toStdString();
            }
        }
    }
}

// Fifty megabytes of text on standard input are refused for their length
// without being read whole; nothing reaches the line.
TEST_F(DamagedFolderCli, HugeStandardInputIsRefusedInBoundedTime)
{
    const qint64 limit = kRatio * baseline({"scroll", "-"}, "AB\n");
    peer.clearReceived();
    QByteArray text;
    text.reserve(50 * 1024 * 1024);
    while (text.size() < 50 * 1024 * 1024)
        text += "中文字幕 caption text ";
    const TimedRun r = boundedRun(base(sound.path()) + QStringList{"scroll", "-"}, limit, text);
    EXPECT_LE(r.ms, limit);
    EXPECT_EQ(r.result.exitCode, 1);
    EXPECT_TRUE(r.result.err.contains(QStringLiteral("超出范围，最多能发送2000个字符"))) << r.result.err.toStdString();
    EXPECT_TRUE(peer.received().isEmpty());
}

} // namespace
