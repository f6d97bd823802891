#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>

#include "window_fixture.h"

#include "app/common/appcontext.h"
#include "app/common/guioperator.h"
#include "app/monitor/linemonitor.h"
#include "app/shell/mainwindow.h"
#include "app/monitor/monitorcontroller.h"
#include "app/monitor/simpreview.h"
#include "link/portnames.h"
#include "settings/settingsfolder.h"
#include "sim/screen.h"
#include "sim/simrunner.h"

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// The window on COM1, which leads to a simulated machine with address 12.
class MonitorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim = std::make_unique<SimRunner>(std::make_unique<PtyIo>(), QList<MachineSetup>{{12, 115200, 15}});
        ASSERT_TRUE(sim->start());
        SettingsFolder folder(dir.path());
        ASSERT_TRUE(folder.ensureSaveDir());
        ASSERT_TRUE(portnames::setMapping(folder, 1, sim->device()));
        ctx = std::make_unique<AppContext>(dir.path());
        window = std::make_unique<MainWindow>(*ctx);
        window->guiOperator().setInterceptor(
            [](const QString&, const QString&, Operator::Icon, bool) { return false; });
        StartWindow(*window);
    }

    // Runs the writes (and a read) on the device thread as an operation would.
    void exchange(const QList<QByteArray>& writes, int replyBytes)
    {
        ASSERT_TRUE(window->runDevice([writes, replyBytes](SerialLink& link, Operator& op) {
            if (!link.openPort(op))
                return;
            for (const QByteArray& w : writes)
                link.writeFrame(w);
            if (replyBytes > 0)
                link.readReply(replyBytes, 300);
            link.closePort();
        }));
        window->waitDeviceIdle();
        QApplication::processEvents();
    }

    QTemporaryDir dir;
    std::unique_ptr<SimRunner> sim;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<MainWindow> window;
};

TEST_F(MonitorTest, OffUntilOpenedThenShowsFramesAndReplies)
{
    exchange({hex("5A5B0C120000")}, 1);
    EXPECT_EQ(window->monitor().lineMonitor(), nullptr);

    window->findChild<QToolButton*>("MonitorButton")->click();
    LineMonitor* monitor = window->monitor().lineMonitor();
    ASSERT_NE(monitor, nullptr);
    EXPECT_TRUE(monitor->isVisible());

    exchange({hex("5A5B0C120000")}, 1);
    // A scrolling caption in its three writes.
    exchange({hex("5A5BFF220000"), hex("000004"), hex("C4E3BAC3")}, 0);
    const QStringList lines = monitor->text().split('\n');
    ASSERT_EQ(lines.size(), 5) << monitor->text().toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("-> 读地址码 → 12    5A 5B 0C 12 00 00")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("<- 读地址码的应答，1 字节 = 12    0C")));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("-> 滚动字幕（第1段，共3段）    5A 5B FF 22 00 00")));
    EXPECT_TRUE(lines[4].endsWith(
        QStringLiteral("-> 滚动字幕（第3段，共3段） → 全部：刷新，大号，4 字节 \"你好\"    C4 E3 BA C3")));

    // Closed: the line is no longer watched.
    monitor->close();
    exchange({hex("5A5B0C120000")}, 1);
    EXPECT_EQ(monitor->text().split('\n').size(), 5);

    const QString path = dir.filePath("log.txt");
    ASSERT_TRUE(monitor->saveTo(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray saved = f.readAll();
    // UTF-8 with a byte-order mark, so that a Linux editor shows the Chinese as it is.
    EXPECT_TRUE(saved.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(saved.count("\r\n"), 5);
    EXPECT_TRUE(saved.contains(QStringLiteral("滚动字幕（第3段，共3段） → 全部").toUtf8()));
    EXPECT_EQ(QString::fromUtf8(saved.mid(3)).replace("\r\n", "\n"), monitor->text() + "\n");
}

// The monitor's log and the simulated screen are saved as every other file
// is: a disk that runs full leaves the last saved file whole and the save says so.
TEST_F(MonitorTest, AFullDiskKeepsTheLastSavedLogAndScreen)
{
    window->monitor().openLineMonitor();
    LineMonitor* monitor = window->monitor().lineMonitor();
    struct Case {
        const char* label;
        const char* file;
        std::function<bool(const QString&)> save;
    };
    MachineState shown;
    const Case cases[] = {
        {"line monitor", "log.txt", [monitor](const QString& path) { return monitor->saveTo(path); }},
        {"simulated screen", "screen.png", [&shown](const QString& path) { return screen::save(shown, path); }},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        ASSERT_TRUE(c.save(path)) << c.label;
        const QByteArray before = readAll(path);
        ASSERT_FALSE(before.isEmpty()) << c.label;

        monitor->record(QDateTime::currentDateTime(), true, hex("5A5B0C120000"));
        shown.videoSource = 2;
        for (const SaveStep failing : {SaveStep::Write, SaveStep::Sync, SaveStep::Rename}) {
            SetSaveFaultForTests([failing](SaveStep step, const QString&) { return step == failing; });
            const bool saved = c.save(path);
            SetSaveFaultForTests({});
            EXPECT_FALSE(saved) << c.label << " step " << int(failing);
            EXPECT_EQ(readAll(path), before) << c.label << " step " << int(failing);
        }
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Hidden | QDir::Files).filter(QStringLiteral(".tmp")), QStringList())
            << c.label;
    }
}

TEST_F(MonitorTest, LogsTheSilenceOfAMachineThatNeverAnswers)
{
    window->monitor().openLineMonitor();
    LineMonitor* monitor = window->monitor().lineMonitor();
    // Nobody has address 99: the read waits out its silence.
    exchange({hex("5A5B63120000")}, 1);
    const QStringList lines = monitor->text().split('\n');
    ASSERT_EQ(lines.size(), 2) << monitor->text().toStdString();
    const QRegularExpression silence(QStringLiteral("<- +读地址码：无应答（(\\d+) ms）$"));
    const QRegularExpressionMatch m = silence.match(lines[1]);
    ASSERT_TRUE(m.hasMatch()) << lines[1].toStdString();
    // The wait shown is the one the read did: at least its time-out of silence.
    EXPECT_GE(m.captured(1).toInt(), 300);
}

TEST_F(MonitorTest, PreviewShowsTheSimulatedScreen)
{
    const QString png = dir.filePath("screen.png");
    MachineState s;
    s.videoSource = 2;
    ASSERT_TRUE(screen::save(s, png));
    window->monitor().openSimPreview(png);
    SimPreview* preview = window->monitor().preview();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_TRUE(window->findChild<QToolButton*>("PreviewButton")->isVisibleTo(window.get()));
    EXPECT_FALSE(preview->reload()); // already shown, unchanged
}

TEST_F(MonitorTest, TheScreenOpenedAtStartLeavesTheFocusWithTheWindow)
{
    const QString png = dir.filePath("screen.png");
    ASSERT_TRUE(screen::save(MachineState{}, png));
    window->activateWindow();
    window->monitor().openSimPreviewAtStart(png);
    SimPreview* preview = window->monitor().preview();
    ASSERT_TRUE(QTest::qWaitFor([preview] { return preview->isVisible(); }, 10000));
    QApplication::processEvents();
    EXPECT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == window.get(); }, 10000))
        << (QApplication::activeWindow() ? QApplication::activeWindow()->objectName().toStdString() : "none");
    // Opened later from its button, the screen comes to the front as asked.
    preview->close();
    window->monitor().openSimPreview(png);
    EXPECT_TRUE(QTest::qWaitFor([preview] { return QApplication::activeWindow() == preview; }, 10000));
}

TEST_F(MonitorTest, TheScreenSaysWhenNoSimulatorPaintsItAnyMore)
{
    QTemporaryDir here;
    const QString png = here.filePath("painted.png");
    ASSERT_TRUE(screen::save(MachineState{}, png));
    SimPreview preview;
    preview.watch(png);
    // The picture of a simulator that has gone: nothing paints the file.
    EXPECT_TRUE(preview.showsStale());

    QProcess simulator;
    simulator.setWorkingDirectory(here.path());
    simulator.start(QStringLiteral(CAPTIONSIM_PATH), {"--screen", "painted.png"}); // relative to its own folder
    ASSERT_TRUE(simulator.waitForStarted(30000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&preview] {
            preview.checkPainter();
            return !preview.showsStale();
        },
        30000));
    // The note comes back by itself, from the preview's own poll.
    simulator.kill();
    ASSERT_TRUE(simulator.waitForFinished(30000));
    EXPECT_TRUE(QTest::qWaitFor([&preview] { return preview.showsStale(); }, 30000));
    // Another simulator on another file is not this one's painter.
    QProcess other;
    other.setWorkingDirectory(here.path());
    other.start(QStringLiteral(CAPTIONSIM_PATH), {"--screen", here.filePath("other.png")});
    ASSERT_TRUE(other.waitForStarted(30000)); // started: its command line is the simulator's
    preview.checkPainter();
    EXPECT_TRUE(preview.showsStale());
    other.kill();
    other.waitForFinished(30000);
}

// The rate a frame went at is the line's at the moment it was written, read
// on the device thread as the frame goes out.
TEST_F(MonitorTest, RateChangeFramesSayTheLinesRateAtTheirWrite)
{
    window->monitor().openLineMonitor();
    LineMonitor* monitor = window->monitor().lineMonitor();
    ASSERT_TRUE(window->runDevice([](SerialLink& link, Operator& op) {
        const QString remembered = link.lineSettings();
        for (int rate : {1200, 4800}) {
            link.closePort();
            link.setLineSettings(SerialLink::lineSettingsFor(rate));
            if (!link.openPort(op))
                return;
            link.writeFrame(QByteArray::fromHex("5A5BFF177707"));
        }
        link.closePort();
        link.setLineSettings(remembered);
    }));
    window->waitDeviceIdle();
    EXPECT_TRUE(QTest::qWaitFor([monitor] { return monitor->text().split('\n').size() == 2; }, 10000))
        << monitor->text().toStdString();
    const QStringList lines = monitor->text().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("波特率 115200（以 1200 BPS 发出）"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("波特率 115200（以 4800 BPS 发出）"))) << lines[1].toStdString();
}

} // namespace
