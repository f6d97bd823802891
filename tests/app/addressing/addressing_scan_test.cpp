/*
 * Tests the scan button of the addressing window. The address book and the checked list decide
 * which machines get probed through the scripted peer. The tests check the probes that go out, the
 * report Form2 shows and its layout, and what happens to the saved send mode during and after the
 * scan. Each test writes its files before start(), clicks ScanButton and calls settle() so the
 * device work is done before anything is checked.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QRadioButton>
#include <QTextEdit>

#include "window_fixture.h"
#include "app/common/form2.h"

namespace {

class ScanWindow : public AddressingWindow {
protected:
    // data.txt with 1, 2 and 3 checked; machine 2 answers its probe. The saved
    // mode is captured when the first probe arrives.
    void prepareBus()
    {
        // The address book alternates an address line and a name line with CRLF breaks, which
        // gives four entries with addresses 1 to 4.
        writeFile("data.txt", "1\r\na\r\n2\r\nb\r\n3\r\nc\r\n4\r\nd\r\n");
        // One flag per book entry: "1110" checks the first three, so address 4 never gets a probe,
        // as the expected received bytes show.
        writeFile("savefiles/Lv1Checked.TXT", "1110");
        // The rule captures a copy of the shared pointer, not this, so whatever it writes lands in
        // the same buffer the test reads later.
        auto savedDuringScan = modeDuringScan;
        const QString modeFile = path("savefiles/Gb_Dl_Dz.TXT");
        peer.setRule([savedDuringScan, modeFile](const QByteArray& received) {
            QList<ScriptedPeer::Send> sends;
            // The received buffer is exactly six bytes only after the first probe, so the mode
            // file is read once, and "<missing>" tells an absent file apart from an empty one.
            if (received.size() == 6) {
                QFile f(modeFile);
                *savedDuringScan = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
            }
            // Only the probe for address 2 gets an answer, the single byte 0x02. This makes 2 the
            // one connected machine in the report.
            if (received.endsWith(QByteArray::fromHex("5A5B02120000")))
                sends.append({5, "\x02"});
            return sends;
        });
    }
    // Shared so the rule installed by prepareBus can still fill it after prepareBus returns.
    std::shared_ptr<QByteArray> modeDuringScan = std::make_shared<QByteArray>();
};

TEST_F(ScanWindow, ReportsConnectedMachinesAndRestoresTheMode)
{
    prepareBus();
    start();
    click("ScanButton");
    settle();

    // During the scan the mode file holds "2". Afterwards the previous mode "0" is written back
    // and the first mode button is checked again.
    EXPECT_EQ(*modeDuringScan, "2");
    EXPECT_EQ(fileBytes("savefiles/Gb_Dl_Dz.TXT"), "0");
    EXPECT_TRUE(addressing().modeButtons()[0]->isChecked());
    // One six-byte probe per checked entry, in book order 1, 2, 3, and none for the unchecked
    // address 4.
    EXPECT_EQ(peer.received().toHex(' '), "5a 5b 01 12 00 00 5a 5b 02 12 00 00 5a 5b 03 12 00 00");

    Form2* form2 = window->form2();
    ASSERT_TRUE(form2->isVisible());
    EXPECT_EQ(form2->windowTitle(), "");
    const QString report = form2->textBox()->toPlainText();
    // Three machines chosen: 2 answered, so it is listed as connected; 1 and 3 stayed silent, so
    // they are listed as not connected.
    EXPECT_TRUE(
        report.startsWith("您共选择了3个设备\n已连接设备：1个\n未连接设备：2个\n\n已连接设备地址码包括：[2]、\n\n"
                          "未连接设备地址码包括：[1]、[3]、\n"))
        << report.toStdString();
    EXPECT_TRUE(form2->textBox()->isVisible());
    for (QLabel* label : form2->findChildren<QLabel*>())
        EXPECT_FALSE(label->isVisible());
    // Both sizes go through px(), so they are compared in the window's own pixel scale.
    EXPECT_EQ(form2->size(), QSize(window->px(5300), window->px(5200)));
    EXPECT_EQ(form2->textBox()->size(), QSize(window->px(5000), window->px(4500)));

    // The main window takes no input until the report closes.
    EXPECT_FALSE(window->isEnabled());
    EXPECT_TRUE(form2->isEnabled());
    form2->close();
    // Events are processed after close() so the main window's re-enable has run before it is
    // checked.
    QApplication::processEvents();
    EXPECT_TRUE(window->isEnabled());
    EXPECT_TRUE(messages().isEmpty()) << messages().join('\n').toStdString();
}

// In queue mode (Option2_2, the third mode button) the scan leaves the mode alone.
TEST_F(ScanWindow, QueueModeStaysAndIsNotRewritten)
{
    prepareBus();
    start();
    click("Option2_2");
    // The mode file is removed after the mode is picked, so any write during or after the scan
    // would make it exist again.
    QFile::remove(path("savefiles/Gb_Dl_Dz.TXT"));
    click("ScanButton");
    settle();
    EXPECT_TRUE(addressing().modeButtons()[2]->isChecked());
    // The same marker the rule uses for an absent file is expected here, so neither the scan nor
    // its ending wrote the mode file.
    EXPECT_EQ(fileBytes("savefiles/Gb_Dl_Dz.TXT"), "<missing>");
    window->form2()->close();
}

// One book entry and no checked list: in mode Option2_1 the scan stops before any probe.
TEST_F(ScanWindow, NothingCheckedOnlyShowsTheQueueMessage)
{
    writeFile("data.txt", "1\r\na\r\n");
    start();
    click("Option2_1");
    click("ScanButton");
    settle();
    // The message box has an empty title, so the recorded "title|text" starts with the separator.
    EXPECT_EQ(messages(), QStringList{"|你选择了“按地址队列”发送方式，但尚未编辑设备地址，或没有选择对象地址！"});
    EXPECT_TRUE(addressing().modeButtons()[1]->isChecked());
    // The file still holds the "1" written by picking Option2_1, and no report or disabled window
    // follows the refusal.
    EXPECT_EQ(fileBytes("savefiles/Gb_Dl_Dz.TXT"), "1");
    EXPECT_FALSE(window->form2()->isVisible());
    EXPECT_TRUE(window->isEnabled());
    EXPECT_TRUE(peer.received().isEmpty());
}

} // namespace
