/*
 * Checks the program's start. The fixture makes a program folder in a temporary directory with
 * COM1 mapped onto a scripted peer and COM2 onto a device that does not exist, and leaves the
 * peer's line at 1200 baud. Each test writes the save files it needs, then calls start(), which
 * builds the context and the main window, records their dialogs and runs the startup. The tests
 * then check the save files, the window's title and port label, the link's settings and the line
 * speeds the peer saw after SetUp.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include "window_fixture.h"

#include "app/common/appcontext.h"
#include "app/common/form2.h"
#include "app/common/guioperator.h"
#include "app/shell/mainwindow.h"
#include "link/portnames.h"
#include "support/files.h"
#include "support/recordingoperator.h"
#include "support/scriptedpeer.h"

namespace {

// Opens the device with O_NOCTTY so it does not become the controlling terminal, then sets the
// input and output speed at once (TCSANOW). A failed open ends only this helper, through the fatal
// assertion.
void setSpeed(const QString& device, speed_t speed)
{
    const int fd = ::open(device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
    ::tcsetattr(fd, TCSANOW, &t);
    ::close(fd);
}

// Wraps writeFileBytes so that a failed write is reported as a test failure instead of being
// ignored.
void writeFile(const QString& path, const QByteArray& bytes)
{
    ASSERT_TRUE(writeFileBytes(path, bytes));
}

// A program folder in a temporary directory with COM1 mapped onto a scripted peer.
class StartupTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ScriptedPeer peer;
    RecordingOperator recorder;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<MainWindow> window;
    qsizetype m_speedsBefore = 0;

    // The save folder has to exist before the port mappings are written into it. COM2 points at a
    // missing device so that tests which pick port 2 reach the "port does not exist" path.
    void SetUp() override
    {
        SettingsFolder folder(dir.path());
        ASSERT_TRUE(folder.ensureSaveDir());
        ASSERT_TRUE(portnames::setMapping(folder, 1, peer.device()));
        ASSERT_TRUE(portnames::setMapping(folder, 2, "/dev/does-not-exist-captiondesk"));
        // The line starts slow; a port test by the program sets it to the chosen rate.
        setSpeed(peer.device(), B1200);
        // Wait until the peer has seen the slow line, so that every later
        // change is the program's.
        for (int i = 0; i < 400 && (peer.speedsSeen().isEmpty() || peer.speedsSeen().last() != 1200); ++i)
            QThread::msleep(5);
        // The loop waits at most 400 × 5 ms = 2 s. If the peer never reported 1200, later speed
        // checks would mix the peer's own start with the program's changes.
        ASSERT_EQ(peer.speedsSeen().last(), 1200);
        // Index of the 1200 entry itself. For example, seen speeds {9600, 1200} give 1, so
        // speedsSinceSetUp() begins with that 1200.
        m_speedsBefore = peer.speedsSeen().size() - 1;
    }

    QString save(const QString& name) const { return dir.path() + "/savefiles/" + name; }

    // The context is made first because the window is built on it. Dialogs are recorded before
    // StartWindow so that messages shown during startup reach the recorder.
    void start()
    {
        ctx = std::make_unique<AppContext>(dir.path());
        window = std::make_unique<MainWindow>(*ctx);
        RecordDialogs(*window, recorder);
        StartWindow(*window);
    }

    QString staticCaptionText() const { return window->findChild<QLineEdit*>("StaticCaptionEditor")->text(); }

    QStringList messages() const { return MessageLines(recorder); }

    // Line speeds the peer saw since SetUp made the line slow.
    QList<int> speedsSinceSetUp() const { return peer.speedsSeen().mid(m_speedsBefore); }

    QString portLabel() const { return window->findChild<QLabel*>("Label25")->text(); }

    // The window is closed and dropped before the context it was built on.
    void TearDown() override
    {
        if (window)
            window->close();
        window.reset();
        ctx.reset();
    }
};

// With no save files, startup writes COM "1", BTL "7" and KjSelect "0". BTL "7" appears as 115200
// baud, and the port test at startup adds exactly one speed change.
TEST_F(StartupTest, FirstStartInAnEmptyFolder)
{
    start();
    EXPECT_EQ(fileBytes(save("COM.TXT")), "1");
    EXPECT_EQ(fileBytes(save("BTL.TXT")), "7");
    EXPECT_EQ(fileBytes(save("KjSelect.txt")), "0");
    EXPECT_EQ(window->windowTitle(), "KTX8031视频字幕机信息发布程序RW-V1.51");
    EXPECT_EQ(window->portList()->currentIndex(), 1);
    EXPECT_EQ(window->baudList()->currentText(), "115200");
    EXPECT_EQ(portLabel(), "  串 口：COM1\r\n\r\n  波特率：115200BPS");
    EXPECT_EQ(ctx->link.lineSettings(), "115200,N,8,1");
    EXPECT_FALSE(window->form2()->isVisible());
    EXPECT_TRUE(window->startupDone());
    EXPECT_TRUE(staticCaptionText().isEmpty());
    // COM1 was opened once at the end of startup, at the chosen rate; closing
    // leaves the line at that rate.
    EXPECT_EQ(speedsSinceSetUp(), (QList<int>{1200, 115200}));
    EXPECT_TRUE(messages().isEmpty()) << messages().join("\n").toStdString();
}

// A saved BTL "3" gives 9600 baud. Only the first line of SoFtwareName.TXT and of jznr.TXT is
// used. KjSelect keeps the "1" it was given.
TEST_F(StartupTest, SavedChoicesAreRestoredAndNotRewritten)
{
    writeFile(save("COM.TXT"), "1");
    writeFile(save("BTL.TXT"), "3");
    writeFile(save("KjSelect.txt"), "1");
    writeFile(dir.path() + "/SoFtwareName.TXT", "ABC\r\nsecond line\r\n");
    writeFile(save("jznr.TXT"), "\xBE\xB2\xD6\xB9\r\nnot this");
    start();
    EXPECT_EQ(window->windowTitle(), "ABC");
    EXPECT_EQ(staticCaptionText(), "静止");
    EXPECT_EQ(portLabel(), "  串 口：COM1\r\n\r\n  波特率：9600BPS");
    EXPECT_EQ(ctx->link.lineSettings(), "9600,N,8,1");
    EXPECT_EQ(speedsSinceSetUp(), (QList<int>{1200, 9600}));
    EXPECT_EQ(fileBytes(save("KjSelect.txt")), "1");
}

// A missing file and an empty file both give the built-in title, but a file whose first line is
// empty gives an empty title. Each round closes and drops the window, so the next start() reads
// the file afresh with a new context.
TEST_F(StartupTest, SoftwareNameFileGivesTheTitle)
{
    const struct {
        const char* file; // nullptr: no file
        const char* title;
    } cases[] = {
        {nullptr, "KTX8031视频字幕机信息发布程序RW-V1.51"},
        {"", "KTX8031视频字幕机信息发布程序RW-V1.51"},
        {"\xB1\xEA\xCC\xE2 B\r\n", "标题 B"},
        {"\r\nsecond line", ""},
    };
    for (const auto& c : cases) {
        QFile::remove(dir.path() + "/SoFtwareName.TXT");
        if (c.file)
            writeFile(dir.path() + "/SoFtwareName.TXT", c.file);
        start();
        EXPECT_EQ(window->windowTitle(), QString::fromUtf8(c.title)) << (c.file ? c.file : "no file");
        window->close();
        window.reset();
    }
}

// COM.TXT "0" is the closed entry at list index 0, so no port test runs and the peer sees only the
// 1200 from SetUp.
TEST_F(StartupTest, ClosedPortIsNotTested)
{
    writeFile(save("COM.TXT"), "0");
    start();
    EXPECT_EQ(window->portList()->currentText(), "关闭");
    EXPECT_TRUE(portLabel().startsWith("  串 口：关闭\r\n"));
    EXPECT_EQ(ctx->link.portNumber(), 1); // operations still use COM1
    EXPECT_EQ(speedsSinceSetUp(), QList<int>{1200});
    EXPECT_EQ(fileBytes(save("COM.TXT")), "0");
}

// Values that cannot be read fall back to COM1 and 115200, with no message shown and no file
// rewritten.
TEST_F(StartupTest, MalformedFilesGiveTheDefaultsAndStayAsTheyAre)
{
    writeFile(save("COM.TXT"), "abc");
    writeFile(save("BTL.TXT"), "99");
    start();
    EXPECT_EQ(window->portList()->currentIndex(), 1);
    EXPECT_EQ(window->baudList()->currentText(), "115200");
    EXPECT_EQ(fileBytes(save("COM.TXT")), "abc");
    EXPECT_EQ(fileBytes(save("BTL.TXT")), "99");
    EXPECT_TRUE(messages().isEmpty());
}

// COM2's missing device gives one warning; the list then moves to "关闭" and COM.TXT is rewritten as
// "0".
TEST_F(StartupTest, MissingPortAtStartupIsReportedAndTheListShowsClosed)
{
    writeFile(save("COM.TXT"), "2");
    start();
    QApplication::processEvents();
    EXPECT_EQ(messages(), QStringList{"警告！|该串口不存在！"});
    EXPECT_EQ(window->portList()->currentIndex(), 0);
    EXPECT_EQ(fileBytes(save("COM.TXT")), "0");
    EXPECT_TRUE(portLabel().startsWith("  串 口：关闭"));
}

// setCurrentIndex does not emit activated, so choose() emits it by hand to act like the operator.
// It then waits for the device action and the events it posts before anything is checked.
TEST_F(StartupTest, PortChoiceTestsThePortAndRemembersIt)
{
    writeFile(save("COM.TXT"), "0");
    ScriptedPeer other;
    ASSERT_TRUE(portnames::setMapping(SettingsFolder(dir.path()), 3, other.device()));
    start();
    auto choose = [&](int index) {
        window->portList()->setCurrentIndex(index);
        emit window->portList()->activated(index);
        window->waitDeviceIdle();
        QApplication::processEvents();
    };
    // Choosing COM1 opens it once and then remembers it.
    choose(1);
    EXPECT_EQ(fileBytes(save("COM.TXT")), "1");
    EXPECT_TRUE(messages().isEmpty());
    // COM3 held by another program: the message names it; COM.TXT keeps COM1.
    SerialLink holder;
    holder.setDevice(other.device());
    RecordingOperator quiet;
    ASSERT_TRUE(holder.openPort(quiet));
    choose(3);
    EXPECT_EQ(messages(), QStringList{"警告！|串口COM3已被其它程序占用"});
    EXPECT_EQ(fileBytes(save("COM.TXT")), "1");
    holder.closePort();
    // Cleared so that the next check sees only the message caused by choosing COM2.
    recorder.clear();
    // Choosing a port that does not exist: the message, then "关闭" and COM.TXT "0".
    choose(2);
    EXPECT_EQ(messages(), QStringList{"警告！|该串口不存在！"});
    EXPECT_EQ(window->portList()->currentIndex(), 0);
    EXPECT_EQ(fileBytes(save("COM.TXT")), "0");
}

// The peer answers the frame starting 5A5BFF12 with 0x07 after 400 ms. The 20 ms timer can tick
// only if runDevice leaves the GUI thread free, and five ticks stand for 100 ms of the wait. The
// reply comes back as hex text, so it reads "07".
TEST_F(StartupTest, WindowKeepsPaintingWhileAReplyIsAwaited)
{
    start();
    peer.answer(QByteArray::fromHex("5A5BFF12"), {{400, "\x07"}});
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(20);
    QString reply;
    ASSERT_TRUE(window->runDevice([&reply](SerialLink& link, Operator& op) {
        if (!link.openPort(op))
            return;
        link.writeFrame(QByteArray::fromHex("5A5BFF120000"));
        reply = link.readReply(1, 1000);
        link.closePort();
    }));
    // A second device action while the first runs is refused, not queued behind it.
    EXPECT_FALSE(window->runDevice([](SerialLink&, Operator&) {}));
    window->waitDeviceIdle();
    EXPECT_EQ(reply, "07");
    EXPECT_GE(ticks, 5); // the GUI thread kept running its timers during the 400 ms wait
}

} // namespace
