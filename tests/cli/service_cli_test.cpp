// captionctl's service subcommands against the real captionsim.
#include <csignal>

#include <signal.h>

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "support/cliprocess.h"
#include "support/files.h"
#include "support/simprocess.h"

namespace {

// 51 blocks of 4096 bytes (51 x 4096 = 208896). --check reports blocks: 51 for a font this size or
// larger, and a larger file is cut to this length.
constexpr qint64 kImageBytes = 208896;

// Fixed content that the same size always reproduces. For i = 4096 the value is (126976 + 1) &
// 0xFF = 1, so block k begins with byte k, and a block landing in the wrong place changes the
// compared bytes.
QByteArray fontBytes(qint64 size)
{
    QByteArray b(size, '\0');
    for (qint64 i = 0; i < size; ++i)
        b[i] = static_cast<char>((i * 31 + i / 4096) & 0xFF);
    return b;
}

class ServiceCliTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& name) const { return dir.filePath(name); }
    // Every service call goes through the pseudo-terminal that the simulator links at tty in the
    // same folder.
    QStringList base() const { return {"--dir", dir.path(), "--port", path("tty")}; }
    // Writes a font file named after its size and returns its path. The write is only EXPECTed, so
    // a failed write is reported and the test goes on.
    QString writeFont(qint64 size)
    {
        const QString file = path(QStringLiteral("font%1.bin").arg(size));
        EXPECT_TRUE(writeFileBytes(file, fontBytes(size)));
        return file;
    }
    QTemporaryDir dir;
};

TEST_F(ServiceCliTest, CheckReportsWithoutSending)
{
    // One byte short of kImageBytes is refused with exit 1; exactly kImageBytes and a larger file
    // both pass. All three report their full size.
    struct {
        qint64 size;
        int exitCode;
        bool refused;
    } cases[] = {{kImageBytes - 1, 1, true}, {kImageBytes, 0, false}, {300000, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const QString file = writeFont(c.size);
        // No line at all: --check must not open one.
        const CliResult r =
            runCaptionctl({"--dir", dir.path(), "--port", path("absent"), "font-download", file, "--check"});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("size: %1\n").arg(c.size))) << r.out.toStdString();
        EXPECT_EQ(r.out.contains("refused: no\n"), !c.refused) << r.out.toStdString();
        // The digest covers only the first kImageBytes, so for the 300000-byte file it matches the
        // bytes a download would send, not the whole file.
        const QByteArray digest =
            QCryptographicHash::hash(fontBytes(c.size).left(kImageBytes), QCryptographicHash::Sha256).toHex();
        EXPECT_EQ(r.out.contains("sha256: " + QString::fromLatin1(digest)), !c.refused) << r.out.toStdString();
        EXPECT_EQ(r.out.contains("blocks: 51\n"), !c.refused);
    }
}

TEST_F(ServiceCliTest, DownloadLandsInTheMachineByteForByte)
{
    SimProcess sim({"--link", path("tty"), "--font-out", path("out.bin")});
    ASSERT_TRUE(sim.ready());
    const QString file = writeFont(300000);

    const CliResult refused = runCaptionctl(base() + QStringList{"font-download", file});
    EXPECT_EQ(refused.exitCode, 3) << "no --yes: the question is answered No, and the code says so";

    // With --yes the same file goes out, and standard error must report completion and that only
    // the first 208896 bytes were downloaded.
    const CliResult r = runCaptionctl(base() + QStringList{"--yes", "font-download", file});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("下载完成"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("只下载前208896字节"))) << r.err.toStdString();
    // Not a terminal: a line as the download starts and one at its end, not one per block.
    EXPECT_TRUE(r.err.contains("] 51/51\n")) << r.err.toStdString();
    EXPECT_LE(r.err.count("/51\n"), 2) << r.err.toStdString();
    // The simulator writes what it took to out.bin, which must equal the file's first kImageBytes.
    EXPECT_EQ(fileBytes(path("out.bin")), fontBytes(300000).left(kImageBytes));
    const QString log = sim.stop();
    EXPECT_EQ(log.count("FontDownloadStart"), 1) << "the refused run sent nothing";
}

TEST_F(ServiceCliTest, InterruptCancelsBetweenBlocks)
{
    // --block-ms 300 slows each block in the simulator, so the interrupt arrives while the
    // download is still running.
    SimProcess sim({"--link", path("tty"), "--font-out", path("out.bin"), "--block-ms", "300"});
    ASSERT_TRUE(sim.ready());
    const QString file = writeFont(kImageBytes);
    QProcess ctl;
    ctl.start(QStringLiteral(CAPTIONCTL_PATH), base() + QStringList{"--yes", "font-download", file});
    ctl.setReadChannel(QProcess::StandardError);
    ASSERT_TRUE(ctl.waitForStarted(10000));
    // Three blocks taken by the machine: the download is under way.
    QByteArray err;
    QElapsedTimer clock;
    clock.start();
    // Polls the size of out.bin until 3 x 4096 = 12288 bytes have arrived or 30 seconds pass,
    // collecting standard error along the way for the failure message.
    while (QFileInfo(path("out.bin")).size() < 3 * 4096 && !clock.hasExpired(30000)) {
        ctl.waitForReadyRead(50);
        err += ctl.readAllStandardError();
    }
    ASSERT_GE(QFileInfo(path("out.bin")).size(), 3 * 4096) << err.toStdString();
    ::kill(static_cast<pid_t>(ctl.processId()), SIGINT);
    ASSERT_TRUE(ctl.waitForFinished(20000));
    err += ctl.readAllStandardError();
    EXPECT_EQ(ctl.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(ctl.exitCode(), 1);
    const QString text = QString::fromUtf8(err);
    EXPECT_TRUE(text.contains(QStringLiteral("字库下载已取消"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("下载完成")));
    // What reached the machine must be shorter than kImageBytes and equal to the start of the same
    // font bytes.
    const QByteArray written = fileBytes(path("out.bin"));
    EXPECT_LT(written.size(), kImageBytes);
    EXPECT_EQ(written, fontBytes(kImageBytes).left(written.size()));
}

TEST_F(ServiceCliTest, ReadsTestsAndModel)
{
    SimProcess sim({"--link", path("tty"), "--machines", "7"});
    ASSERT_TRUE(sim.ready());
    struct {
        QStringList args;
        int exitCode;
        const char* out; // a regular expression for stdout; nullptr: anything
    } cases[] = {
        {{"diag", "1"}, 0, "^[0-9A-F]{12}\n$"},
        {{"diag", "4"}, 0, "^[0-9A-F]{2}\n$"},
        {{"diag", "5"}, 2, nullptr},
        {{"--to", "7", "caption-data"}, 0, "^[0-9A-F]{8192}\n$"},
        {{"--to", "8", "caption-data"}, 1, "^Err\n$"},
        {{"--to", "book", "caption-data"}, 2, nullptr},
        {{"video-test", "8"}, 0, "^$"},
        {{"video-test", "11"}, 2, nullptr},
        {{"glyph", "modify"}, 1, "^$"},
        {{"glyph", "undo"}, 2, nullptr},
        {{"model"}, 0, "^none\n$"},
        {{"model", "0"}, 0, "^$"},
        {{"model"}, 0, "^0\n$"},
        {{"model", "3"}, 2, nullptr},
    };
    // The cases run in order against one simulator, which matters for model: the first read gives
    // none, setting 0 prints nothing, and the next read gives 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliResult r = runCaptionctl(base() + c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        if (c.out) {
            // Only the first 80 characters are shown on failure, since caption-data prints 8192
            // hex digits.
            EXPECT_TRUE(QRegularExpression(c.out).match(r.out).hasMatch()) << r.out.left(80).toStdString();
        }
    }
    // The model set by model 0 is also kept in the settings folder as the text 0.
    EXPECT_EQ(fileBytes(dir.filePath("savefiles/xinghao.txt")), QByteArray("0"));
    const QString log = sim.stop();
    // video-test 8 must have reached the machine as a video source command naming source 8.
    EXPECT_TRUE(log.contains("VideoSource") && log.contains("source 8")) << log.toStdString();
}

} // namespace
