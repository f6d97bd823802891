#include "app/common/sendhistory.h"
#include "captions/textsend.h"
#include "history/history.h"
#include "support/memoryline.h"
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

// The window's send is in the history while its done notice is still up: a
// program killed during the notice has kept the send it made.
TEST(WindowSendHistory, ASendIsRecordedBeforeItsDoneNoticeEnds)
{
    QTemporaryDir tmp;
    History history(tmp.filePath("history"));
    MemoryPeer peer;
    SerialLink link;
    link.setLineMaker(peer.maker());
    link.setPortText("COM3");

    class LookAtNotice : public RecordingOperator {
    public:
        explicit LookAtNotice(History& h)
            : m_history(h)
        {
        }
        void timedNotice(const QString& text, int ms) override
        {
            atNotice = m_history.read();
            RecordingOperator::timedNotice(text, ms);
        }
        QList<HistoryRecord> atNotice;

    private:
        History& m_history;
    } op(history);

    RunWithSendHistory(history, link, op, [](SerialLink& l, Operator& o) {
        ASSERT_TRUE(SendScrollText(l, o, ScrollTextSend{TargetSelection{7, {}}, QStringLiteral("AB")}));
    });
    ASSERT_EQ(op.atNotice.size(), 1);
    EXPECT_EQ(op.atNotice[0].item, "滚动字幕");
    EXPECT_EQ(op.atNotice[0].target, "7");
    EXPECT_EQ(op.atNotice[0].line, "COM3");
    EXPECT_EQ(op.atNotice[0].result, "written");
    EXPECT_EQ(op.atNotice[0].bytes, peer.written().size());
    // And nothing twice once the action has ended.
    EXPECT_EQ(history.read().size(), 1);
}

// A window send whose record cannot be written still happens; the window says
// why the history lacks it, in Chinese, once.
TEST(WindowSendHistory, ARecordThatCannotBeWrittenIsSaidAndTheSendStands)
{
    QTemporaryDir tmp, outside;
    ASSERT_TRUE(QFile::link(outside.path(), tmp.filePath("history")));
    History history(tmp.filePath("history"));
    MemoryPeer peer;
    SerialLink link;
    link.setLineMaker(peer.maker());
    RecordingOperator op;
    bool sent = false;
    RunWithSendHistory(history, link, op, [&sent](SerialLink& l, Operator& o) {
        sent = SendScrollText(l, o, ScrollTextSend{TargetSelection{}, QStringLiteral("AB")});
    });
    EXPECT_TRUE(sent);
    EXPECT_FALSE(peer.written().isEmpty());
    EXPECT_TRUE(QDir(outside.path()).isEmpty());
    const QStringList said = op.messageTexts();
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].startsWith(QStringLiteral("发送记录未能写入历史："))) << said[0].toStdString();
}

} // namespace
