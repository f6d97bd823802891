// A COM port of the list mapped to a serial device server: the window shows
// where it goes and sends through it.
#include "window_fixture.h"

#include <QLabel>
#include <QRegularExpression>

#include "support/simprocess.h"

namespace {

using RemotePort = CaptionsGui;

TEST_F(RemotePort, MappedServerIsShownAndUsed)
{
    SimProcess sim({"--machines", "3", "--listen", "127.0.0.1:0"});
    ASSERT_TRUE(sim.ready());
    const QString url = QRegularExpression("tcp://127\\.0\\.0\\.1:\\d+").match(sim.log()).captured();
    ASSERT_FALSE(url.isEmpty());
    portnames::setMapping(folder, 3, url);
    folder.writeSaveValue("COM.TXT", "3");
    start();
    // A raw TCP server cannot tell when its line has sent a frame: the status says the end is estimated.
    EXPECT_TRUE(
        find<QLabel>("Label25")->text().startsWith("  串 口：COM3 " + url + "（原始 TCP：发送完成时间为估计值）\r\n"))
        << find<QLabel>("Label25")->text().toStdString();

    editor()->setPlainText("AB");
    click("SendButton0");
    // Choosing another port and back tests the connection once more.
    pick("Combo1", 1);
    pick("Combo1", 3);
    EXPECT_TRUE(find<QLabel>("Label25")->text().contains(url));
    EXPECT_TRUE(shown().isEmpty()) << shownTexts().join('|').toStdString();
    sim.waitForLog({"ScrollText to all: refresh large 4 bytes \"ＡＢ\" -> machine 3"});
    const QString log = sim.stop();
    EXPECT_TRUE(log.contains("ScrollText to all: refresh large 4 bytes \"ＡＢ\" -> machine 3")) << log.toStdString();
}

} // namespace
