// The real captionctl against the real captionsim on a pseudo-terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QImage>
#include <QTemporaryDir>

#include "support/cliprocess.h"
#include "support/simprocess.h"

namespace {

struct RawCase {
    const char* baud;
    const char* frame;
    const char* reply;
    int exitCode;
};

TEST(SimEndToEnd, ReadsAddressAndVersionAtTheMachinesSpeedOnly)
{
    QTemporaryDir dir;
    const QString tty = dir.filePath("sim-tty");
    SimProcess sim({"--machines", "3,7@9600", "--version", "21", "--link", tty, "--screen", dir.filePath("s.png")});
    ASSERT_TRUE(sim.ready());

    const RawCase cases[] = {
        {"115200", "5A5B03120000", "03", 0},  {"9600", "5A5B03120000", "Err", 1},  {"9600", "5A5B07120000", "07", 0},
        {"115200", "5A5B07120000", "Err", 1}, {"115200", "5A5BFF100102", "15", 0},
    };
    for (const RawCase& c : cases) {
        const CliResult r = runCaptionctl(
            {"--dir", dir.path(), "--port", tty, "--baud", c.baud, "raw", c.frame, "--reply", "1", "--timeout", "300"});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.frame << " at " << c.baud << ": " << r.err.toStdString();
        EXPECT_EQ(r.out.trimmed(), QString::fromLatin1(c.reply)) << c.frame << " at " << c.baud;
    }

    // A scrolling caption: the machine takes it and shows it.
    const CliResult r =
        runCaptionctl({"--dir", dir.path(), "--port", tty, "raw", "5A5BFF220000", "000004", "C4E3BAC3"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    sim.waitForLog({QStringLiteral("ScrollText to all: refresh large 4 bytes \"你好\" -> machine 3")});
    const QString log = sim.stop();
    EXPECT_TRUE(log.contains(QStringLiteral("ScrollText to all: refresh large 4 bytes \"你好\" -> machine 3")))
        << log.toStdString();
    EXPECT_TRUE(log.contains("@9600 ReadAddress to 3 -> nobody")) << log.toStdString();
    QImage shot(dir.filePath("s.png"));
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.width(), 896);
}

TEST(SimEndToEnd, PicturesReachTheScreenAndOddMessagesAreNoted)
{
    QTemporaryDir dir;
    const QString tty = dir.filePath("sim-tty");
    SimProcess sim({"--machines", "1", "--link", tty, "--screen", dir.filePath("s.png")});
    ASSERT_TRUE(sim.ready());

    QImage picture(20, 2, QImage::Format_RGB32);
    picture.fill(Qt::black);
    ASSERT_TRUE(picture.save(dir.filePath("p.bmp")));
    CliResult r = runCaptionctl({"--dir", dir.path(), "--port", tty, "picture", dir.filePath("p.bmp"), "--offset", "50",
                                 "--position", "100", "--brightness", "0", "--background", "16"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // A small message whose cell text counts two cells for one.
    r = runCaptionctl(
        {"--dir", dir.path(), "--port", tty, "raw", "5A5BFF8101010100010001", QString(256, u'0') + "010202A1F2A1EE"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    sim.waitForLog({QStringLiteral("temporary 32x2 at 50,100"), QStringLiteral("note: message cell text malformed")});
    const QString log = sim.stop();
    EXPECT_TRUE(log.contains(QStringLiteral("temporary 32x2 at 50,100"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("note: message cell text malformed"))) << log.toStdString();
    QImage shot(dir.filePath("s.png"));
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.pixel(50, 100) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(shot.pixel(81, 101) & 0xFFFFFF, 0xFFFFFFu);
}

// Serving a serial device: the machine hears frames, and Qt has nothing to
// complain about (the port lives on a thread with an event dispatcher).
TEST(SimEndToEnd, ServesASerialDeviceWithoutQtWarnings)
{
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const QString device = QString::fromLocal8Bit(::ptsname(master));

    QProcess sim;
    sim.setProcessChannelMode(QProcess::MergedChannels);
    sim.start(QStringLiteral(CAPTIONSIM_PATH), {"--port", device});
    ASSERT_TRUE(sim.waitForStarted(10000));
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    // The frame goes out only once the simulator holds the port: opening it drops waiting input.
    while (!out.contains("captionsim: line") && !clock.hasExpired(10000)) {
        if (sim.waitForReadyRead(200))
            out += sim.readAll();
    }
    ASSERT_TRUE(out.contains("captionsim: line")) << out.toStdString();
    const QByteArray frame = QByteArray::fromHex("5A5BFF150500");
    ASSERT_EQ(::write(master, frame.constData(), size_t(frame.size())), frame.size());
    while (!out.contains("DeviceControl") && !clock.hasExpired(20000))
        if (sim.waitForReadyRead(200))
            out += sim.readAll();
    sim.terminate();
    sim.waitForFinished(5000);
    out += sim.readAll();
    ::close(master);
    EXPECT_TRUE(out.contains("DeviceControl to all: restart")) << out.toStdString();
    EXPECT_FALSE(out.contains("QSocketNotifier")) << out.toStdString();
}

} // namespace
