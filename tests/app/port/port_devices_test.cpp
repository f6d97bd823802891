// The port list names the device behind each COM name, and the serial devices
// dialog writes a chosen device behind a COM name into portmap.txt.
#include "window_fixture.h"

#include <unistd.h>

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

#include "settings/settingsfolder.h"

namespace {

class PortDevices : public CaptionsGui {
protected:
    QDialog* openDialog()
    {
        find<QAction>("PortDevicesAction")->trigger();
        auto* dialog = find<QDialog>("PortDevices");
        EXPECT_TRUE(dialog && dialog->isVisible());
        return dialog;
    }
    // Chooses a COM name and a device in the dialog and presses "写入".
    void writeMapping(int comNumber, const QString& device)
    {
        find<QComboBox>("PortDevicesCom")->setCurrentIndex(comNumber - 1);
        find<QLineEdit>("PortDevicesPath")->setText(device);
        click("PortDevicesWrite");
    }
    QString problem() { return find<QLabel>("PortDevicesProblem")->text(); }
    QByteArray portmap() { return file("portmap.txt"); }
};

TEST_F(PortDevices, TheListNamesTheDeviceAndTheSettingKeepsTheComName)
{
    start();
    const QComboBox* list = find<QComboBox>("Combo1");
    EXPECT_EQ(list->itemText(0), "关闭");
    EXPECT_EQ(list->itemText(1), "COM1 → " + peer.device()); // portmap.txt
    EXPECT_EQ(list->itemText(2), "COM2 → /dev/ttyS1");       // the default
    EXPECT_EQ(list->itemText(12), "COM12 → /dev/ttyS11");

    pick("Combo1", 0);
    pick("Combo1", 1);
    EXPECT_EQ(file("COM.TXT"), "1");
    EXPECT_TRUE(find<QLabel>("Label25")->text().startsWith("  串 口：COM1\r\n"))
        << find<QLabel>("Label25")->text().toStdString();
    editor()->setPlainText("AB");
    click("SendButton0");
    EXPECT_FALSE(line(10).isEmpty());
    for (const QString& text : shownTexts())
        EXPECT_FALSE(text.contains(u'→')) << text.toStdString(); // messages name the port as before
}

TEST_F(PortDevices, TheDialogWritesTheChosenDeviceAndTheLineFollowsIt)
{
    ScriptedPeer other;
    start();
    openDialog();
    EXPECT_EQ(find<QComboBox>("PortDevicesCom")->currentText(), "COM1"); // the port in use
    EXPECT_EQ(find<QLabel>("PortDevicesCurrent")->text(), peer.device());
    EXPECT_GE(find<QTreeWidget>("PortDevicesList")->topLevelItemCount(),
              1); // devices, or the line saying there are none

    writeMapping(3, other.device());
    EXPECT_EQ(portmap(), ("COM1=" + peer.device() + "\r\nCOM3=" + other.device() + "\r\n").toUtf8());
    EXPECT_EQ(find<QComboBox>("Combo1")->itemText(3), "COM3 → " + other.device());
    EXPECT_EQ(problem(), "");

    // The port in use moved: the next caption goes to the new device.
    writeMapping(1, other.device());
    EXPECT_EQ(find<QComboBox>("Combo1")->itemText(1), "COM1 → " + other.device());
    editor()->setPlainText("AB");
    click("SendButton0");
    EXPECT_TRUE(other.waitForBytes(10, 3000));
    EXPECT_TRUE(peer.received().isEmpty());
    EXPECT_TRUE(shown().isEmpty()) << shownTexts().join('|').toStdString();
}

TEST_F(PortDevices, AFullDiskKeepsPortmapAndSaysSo)
{
    start();
    openDialog();
    const QByteArray before = portmap();
    SetSaveFaultForTests([](SaveStep step, const QString&) { return step == SaveStep::Write; });
    writeMapping(2, "/dev/ttyUSB0");
    SetSaveFaultForTests({});
    EXPECT_EQ(portmap(), before);
    ASSERT_EQ(shown().size(), 1);
    EXPECT_TRUE(shownTexts().first().contains("portmap.txt")) << shownTexts().first().toStdString();
    EXPECT_EQ(find<QComboBox>("Combo1")->itemText(2), "COM2 → /dev/ttyS1");
}

TEST_F(PortDevices, ADeviceThatCannotBeOpenedIsNamedBeforeItIsWritten)
{
    start();
    openDialog();
    find<QComboBox>("PortDevicesCom")->setCurrentIndex(1);
    find<QLineEdit>("PortDevicesPath")->setText(path("no-such-tty"));
    EXPECT_EQ(problem(), path("no-such-tty") + " 不存在");
    find<QLineEdit>("PortDevicesPath")->setText(dir.path());
    EXPECT_EQ(problem(), dir.path() + " 不是串口设备");
    find<QLineEdit>("PortDevicesPath")->setText(peer.device());
    EXPECT_EQ(problem(), "");

    if (geteuid() == 0)
        GTEST_SKIP() << "root opens every device";
    // A device this user may not open: the advice a failed open gives, word for word.
    ScriptedPeer locked;
    ASSERT_TRUE(QFile::setPermissions(locked.device(), QFileDevice::Permissions()));
    find<QLineEdit>("PortDevicesPath")->setText(locked.device());
    const QString text = problem();
    QFile::setPermissions(locked.device(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_TRUE(text.startsWith(QStringLiteral("没有权限打开串口COM2（") + locked.device() + "）。\n"))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("请"))) << text.toStdString();
}

} // namespace
