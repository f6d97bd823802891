#include "app/window/sendhistory.h"
#include "plan/history.h"
#include "window_fixture.h"

namespace {

// The window's sends go into the history where every device action ends, whatever button started it.
class SendHistoryGui : public CaptionsGui {
protected:
    QList<HistoryRecord> history() { return History(History::folderFor(folder.saveDir())).read(); }
};

TEST_F(SendHistoryGui, EveryDeviceActionThatWritesIsKeptOnceWithItsFrameAndTarget)
{
    start();
    // The startup's look at the port wrote nothing: no record.
    EXPECT_TRUE(history().isEmpty());
    find<QRadioButton>("Option2_1")->click();
    find<QLineEdit>("Text1")->setText("7");
    editor()->setPlainText("AB");
    find<QLineEdit>("Text18")->setText("0");
    click("SendButton0");
    const QByteArray written = line(13);
    // The top buttons go the same way.
    peer.clearReceived();
    find<QPushButton>("Command11_1")->click();
    window->waitDeviceIdle();

    const QList<HistoryRecord> records = history();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].source, "window");
    EXPECT_EQ(records[0].item, "滚动字幕");
    EXPECT_EQ(records[0].target, "7");
    EXPECT_EQ(records[0].line, "COM1");
    EXPECT_EQ(records[0].bytes, written.size() / 2);
    EXPECT_EQ(records[0].result, "written");
    EXPECT_EQ(records[1].source, "window");
    EXPECT_EQ(records[1].target, "7");
    EXPECT_GT(records[1].bytes, 0);
}

TEST(WindowSendRecord, NamesTheFirstFrameAndTellsWhyItFailed)
{
    struct Case {
        const char* name;
        QByteArray frame;
        const char* problem;
        const char* item;
        const char* target;
        const char* result;
    };
    const Case cases[] = {
        {"broadcast", QByteArray::fromHex("5A5BFF220000000002A3C1"), "", "滚动字幕", "all", "written"},
        {"queue", QByteArray::fromHex("5A5BFF2302000503009610000200000003C8A3C1"), "", "静止字幕", "3,200", "written"},
        {"failed", QByteArray::fromHex("5A5B07220000000002A3C1"), "端口出错", "滚动字幕", "7", "failed"},
        {"nothing", QByteArray(), "端口不存在", "", "", "failed"},
    };
    for (const Case& c : cases) {
        SendTally tally;
        if (!c.frame.isEmpty())
            tally.add(c.frame);
        RecordingOperator inner;
        HistoryWitness witness(inner);
        if (*c.problem)
            witness.message(QString::fromUtf8(c.problem), "错误", Operator::Icon::Critical);
        const auto r = WindowSendRecord(tally, witness, "COM1", 1000);
        ASSERT_TRUE(r) << c.name;
        EXPECT_EQ(r->item, QString::fromUtf8(c.item)) << c.name;
        EXPECT_EQ(r->target, QString::fromUtf8(c.target)) << c.name;
        EXPECT_EQ(r->result, QString::fromUtf8(c.result)) << c.name;
        EXPECT_EQ(r->bytes, c.frame.size()) << c.name;
        EXPECT_EQ(r->detail.contains(QString::fromUtf8(c.problem)), true) << c.name;
        EXPECT_EQ(inner.messages().size(), *c.problem ? 1 : 0) << c.name; // still shown
    }
    // A look at the port that wrote nothing and failed at nothing is no send.
    RecordingOperator inner;
    HistoryWitness quiet(inner);
    EXPECT_FALSE(WindowSendRecord(SendTally{}, quiet, "COM1", 1000));
}

} // namespace
