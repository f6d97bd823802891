// While a device action runs, the controls that would start another are
// disabled and come back as they were; a start that gets through anyway says
// why it was refused; a close waits for the action's end.
#include "window_fixture.h"

#include <functional>

#include <QLabel>
#include <QStatusBar>
#include <QTextEdit>

#include "app/common/busystate.h"
#include "app/common/form2.h"
#include "link/deviceworker.h"
#include "link/porterrors.h"

namespace {

// The gate on its own: what an area wanted while the action ran is what it gets afterwards.
TEST(BusyGateTest, StartersComeBackAsTheirAreaLastSetThem)
{
    DeviceWorker worker;
    BusyGate gate(worker);
    QPushButton enabled, disabled, enabledMeanwhile;
    disabled.setEnabled(false);
    enabledMeanwhile.setEnabled(false);
    gate.add({&enabled, &disabled, &enabledMeanwhile});

    ASSERT_TRUE(worker.submit([] {}));
    EXPECT_TRUE(gate.busy());
    EXPECT_FALSE(enabled.isEnabled());
    EXPECT_FALSE(disabled.isEnabled());
    enabledMeanwhile.setEnabled(true); // an area's own change while the action runs
    EXPECT_FALSE(enabledMeanwhile.isEnabled());

    worker.waitIdle();
    EXPECT_FALSE(gate.busy());
    EXPECT_TRUE(enabled.isEnabled());
    EXPECT_FALSE(disabled.isEnabled());
    EXPECT_TRUE(enabledMeanwhile.isEnabled());
}

class WindowBusy : public CaptionsGui {
protected:
    // Three checked machines that never answer: the scan runs until the event loop sees its end.
    void startWithSilentBus()
    {
        writeFile("data.txt", "1\r\na\r\n2\r\nb\r\n3\r\nc\r\n");
        writeFile("savefiles/Lv1Checked.TXT", "111");
        start();
    }
    // Clicks without letting the event loop run, so the action is still running afterwards.
    void press(const char* name) { find<QPushButton>(name)->click(); }
    bool enabled(const char* name) { return find<QWidget>(name)->isEnabledTo(window.get()); }
    QString busyLine() { return find<QLabel>("BusyLine")->text(); }
};

TEST_F(WindowBusy, StartersAreDisabledWhileAnActionRunsAndComeBackAfter)
{
    startWithSilentBus();
    const char* const starters[] = {"Command11_0", "Command11_1", "Command11_2", "Command11_3", "Combo2",
                                    "ScanButton",  "SendButton0", "SendButton1", "Label2_7"};
    const char* const others[] = {"CaptionEditor", "Text1", "Command4", "Option2_2", "ModeSelectButton"};
    editor()->setPlainText("A");
    const std::pair<const char*, std::function<void()>> actions[] = {
        {"scan", [this] { press("ScanButton"); }},
        {"refresh send", [this] { press("SendButton0"); }},
        {"caption switch", [this] { press("Command11_1"); }},
    };
    for (const auto& [action, run] : actions) {
        run();
        ASSERT_TRUE(ctx->worker.busy()) << action;
        for (const char* name : starters)
            EXPECT_FALSE(enabled(name)) << action << ": " << name;
        for (const char* name : others)
            EXPECT_TRUE(enabled(name)) << action << ": " << name;

        settle();
        window->form2()->close(); // the scan's report
        QApplication::processEvents();
        for (const char* name : starters)
            EXPECT_TRUE(enabled(name)) << action << " ended: " << name;
        // Enabled only while its drop-down is open: the end of an action does not enable it.
        EXPECT_FALSE(enabled("Combo20")) << action;
    }
}

TEST_F(WindowBusy, ARefusedStartKeepsItsHintBesideTheProgress)
{
    startWithSilentBus();
    editor()->setPlainText("A");
    press("ScanButton");
    QTest::keyClick(editor(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(busyLine(), BusyLine::refusedText());
    EXPECT_FALSE(window->runDevice([](SerialLink&, Operator&) {}));

    // The scan's progress goes to its own place and leaves the hint alone.
    QSignalSpy gateChanged(&ctx->busy, &BusyGate::busyChanged);
    EXPECT_TRUE(gateChanged.wait(5000));
    EXPECT_EQ(busyLine(), BusyLine::refusedText());
    window->form2()->close();
    EXPECT_TRUE(peer.received().startsWith(QByteArray::fromHex("5A5B01120000")));
    EXPECT_FALSE(peer.received().contains(QByteArray::fromHex("5A5BFF22"))); // the send did not go out
}

TEST_F(WindowBusy, CloseDuringAScanSaysItWaitsAndClosesWhenTheScanEnds)
{
    startWithSilentBus();
    QFile::remove(path("savefiles/end_fs_mode.txt"));
    press("ScanButton");
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(busyLine(), BusyLine::closePendingText());
    EXPECT_FALSE(QFile::exists(path("savefiles/end_fs_mode.txt"))); // shutdown has not run yet

    EXPECT_TRUE(QTest::qWaitFor([this] { return !window->isVisible(); }, 5000));
    EXPECT_FALSE(ctx->worker.busy());
    EXPECT_EQ(fileBytes("savefiles/end_fs_mode.txt"), "0"); // the shutdown steps ran
}

// A line that floods ends the scan with the failure said, instead of keeping
// it at its first address for good.
TEST_F(WindowBusy, ScanOfAFloodingLineEndsWithTheFailureSaid)
{
    startWithSilentBus();
    timing::setScale(0.5); // a silence of 150 ms: the flood's gaps never reach it
    peer.answer(QByteArray::fromHex("5A5B01120000"), ScriptedPeer::stream(QByteArray(512, '\x55'), 8000, 5));
    press("ScanButton");
    ASSERT_TRUE(QTest::qWaitFor([this] { return !ctx->worker.busy(); }, 20000)) << "the scan did not end";
    EXPECT_EQ(shownTexts(), QStringList{porterrors::textFor(porterrors::kUnexpectedData, "COM1")});
    // The report tells what was scanned, and that the rest was never asked.
    ASSERT_TRUE(window->form2()->isVisible());
    EXPECT_TRUE(window->form2()->findChild<QTextEdit*>() == nullptr ||
                window->form2()->findChild<QTextEdit*>()->toPlainText().contains(QStringLiteral("没有扫描")));
    window->form2()->close();
}

// Thirty machines that never answer, on a clock ten times slow: the scan
// would take minutes; the operator's stop or a close ends it at once.
class WindowStop : public WindowBusy {
protected:
    void startWithLongScan()
    {
        QByteArray book;
        for (int a = 1; a <= 30; ++a)
            book += QByteArray::number(a) + "\r\nm\r\n";
        writeFile("data.txt", book);
        writeFile("savefiles/Lv1Checked.TXT", QByteArray(30, '1'));
        start();
        timing::setScale(10);
        press("ScanButton");
        ASSERT_TRUE(peer.waitForBytes(6, 10000));
    }
};

TEST_F(WindowStop, StopControlEndsTheRunningActionQuietly)
{
    startWithLongScan();
    auto* stop = find<QPushButton>("StopButton");
    ASSERT_NE(stop, nullptr);
    ASSERT_TRUE(stop->isVisible());
    ASSERT_TRUE(stop->isEnabled());
    stop->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !ctx->worker.busy(); }, 20000)) << "the stop did not end the scan";
    EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join('\n').toStdString();
    EXPECT_FALSE(window->form2()->isVisible());
    EXPECT_FALSE(stop->isVisible());
    EXPECT_LT(peer.received().size(), 30 * 6);

    // The stop was that action's: the next one runs to its end.
    timing::setScale(0.02);
    peer.clearReceived();
    find<QPushButton>("ScanButton")->click();
    settle();
    EXPECT_EQ(peer.received().size(), 30 * 6);
    EXPECT_TRUE(window->form2()->isVisible());
    window->form2()->close();
}

TEST_F(WindowStop, CloseEndsTheRunningActionAndTheWindowGoes)
{
    startWithLongScan();
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(QTest::qWaitFor([this] { return !window->isVisible(); }, 20000)) << "the close waited for the scan";
    EXPECT_FALSE(ctx->worker.busy());
    EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join('\n').toStdString();
}

} // namespace
