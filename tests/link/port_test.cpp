#include <gtest/gtest.h>

#include <chrono>

#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "link/porterrors.h"
#include "link/portnames.h"
#include "link/seriallink.h"
#include "settings/settingsfolder.h"
#include "support/files.h"
#include "support/memoryline.h"
#include "support/recordingoperator.h"
#include "support/scriptedpeer.h"

namespace {

TEST(PortErrors, EveryRowOfTheTable)
{
    const std::pair<int, const char*> rows[] = {
        {1, "发送字符"},
        {7, "EOF"},
        {1006, "端口溢出"},
        {1008, "接收缓冲区溢出"},
        {8000, "Operation not valid while the port is opened"},
        {8001, "Timeout value must be greater than zero"},
        {8002, "该串口不存在！"},
        {8003, "Property available only at run time"},
        {8004, "Property is read only at runtime"},
        {8005, "串口COM3已被其它程序占用"},
        {8006, "The device identifier is invalid or unsupported"},
        {8007, "The Device 's baud rate is unsupported"},
        {8008, "The specified byte size is invalid"},
        {8009, "The default parameters are in error"},
        {8010, "The hardware is not available (locked by another device)"},
        {8011, "The function cannot allocate the queues"},
        {8012, "串口还没打开，先选好波特率！"},
        {8013, "The device is already open"},
        {8014, "Could not enable comm notification"},
        {8015, "Could not set comm state"},
        {8016, "Could not set comm event mask"},
        {8018, "串口尚未打开!"},
        {8019, "Device busy"},
        {8020, "Error reading comm device"},
        {8017, "8017"},
        {42, "42"},
    };
    for (const auto& [number, text] : rows)
        EXPECT_EQ(porterrors::textFor(number, "COM3"), QString::fromUtf8(text)) << number;
    EXPECT_TRUE(porterrors::textFor(0, "COM3").isEmpty());
}

TEST(PortErrors, QtErrorsMapByMeaning)
{
    EXPECT_EQ(porterrors::numberFor(QSerialPort::NoError), 0);
    EXPECT_EQ(porterrors::numberFor(QSerialPort::DeviceNotFoundError), 8002);
    EXPECT_EQ(porterrors::numberFor(QSerialPort::PermissionError), 8005);
    EXPECT_EQ(porterrors::numberFor(QSerialPort::NotOpenError), 8018);
    EXPECT_EQ(porterrors::numberFor(QSerialPort::ResourceError), 8020);
}

TEST(SerialLinkOpen, MissingPortIsReportedAndHandled)
{
    SerialLink link;
    link.setDevice("/dev/does-not-exist-captiondesk");
    link.setPortText("COM7");
    bool handled = false;
    link.setPortMissingHandler([&] { handled = true; });
    RecordingOperator op;
    EXPECT_FALSE(link.openPort(op));
    EXPECT_FALSE(link.isOpen());
    ASSERT_EQ(op.messages().size(), 1);
    EXPECT_EQ(op.messages()[0].text, "该串口不存在！");
    EXPECT_EQ(op.messages()[0].title, "警告！");
    EXPECT_EQ(op.messages()[0].icon, Operator::Icon::Critical);
    EXPECT_TRUE(handled);
    EXPECT_EQ(link.tryOpenPort(op), 8002);
    // A write after a failed open reports nothing new and sends nothing.
    op.clear();
    EXPECT_FALSE(link.writeFrame("\x5A\x5B"));
    EXPECT_EQ(link.readReply(1, 50), "Err");
    link.closePort();
}

// The failure number stays what it was (the window acts on it); the words
// name what is really wrong with the path.
TEST(SerialLinkOpen, TheCauseBehindTheNumberIsNamed)
{
    QTemporaryDir dir;
    const QString directory = dir.path() + "/folder";
    const QString loop = dir.path() + "/loop";
    const QString plain = dir.path() + "/plain";
    ASSERT_TRUE(QDir().mkpath(directory));
    ASSERT_EQ(::symlink(QFile::encodeName(loop + "2").constData(), QFile::encodeName(loop).constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(loop).constData(), QFile::encodeName(loop + "2").constData()), 0);
    ASSERT_TRUE(writeFileBytes(plain, "x"));
    ScriptedPeer locked;
    struct Case {
        const char* name;
        QString device;
        int number; // 0: whatever the serial interface says
        QString text;
        bool needsNonRoot = false;
    };
    const Case cases[] = {
        {"directory", directory, 9000, "9000\r\nCOM7（" + directory + QStringLiteral("） 不是串口设备，是一个文件夹")},
        {"loop", loop, 9000, "9000\r\nCOM7（" + loop + QStringLiteral("） 不是串口设备：符号链接循环")},
        {"plainFile", plain, 0, "\r\nCOM7（" + plain + QStringLiteral("） 不是串口设备")},
        {"noPermission", locked.device(), 8005,
         QStringLiteral("没有权限打开串口COM7（") + locked.device() +
             QStringLiteral("）。\r\n请让管理员给当前用户读写这个设备的权限（通常是把用户加入 dialout 组）。"),
         true},
    };
    ASSERT_TRUE(QFile::setPermissions(locked.device(), QFileDevice::Permissions()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsNonRoot && geteuid() == 0)
            continue; // root opens every device
        SerialLink link;
        link.setDevice(c.device);
        link.setPortText("COM7");
        RecordingOperator op;
        const int number = link.tryOpenPort(op);
        EXPECT_NE(number, 0);
        if (c.number != 0) {
            EXPECT_EQ(number, c.number);
        }
        const QString expected = c.number != 0 ? c.text : porterrors::textFor(number, "COM7") + c.text;
        EXPECT_EQ(op.messageTexts(), QStringList{expected});
        EXPECT_FALSE(link.isOpen());
    }
}

TEST(SerialLinkOpen, PortHeldByAnotherProgramNamesThePort)
{
    ScriptedPeer peer;
    SerialLink holder;
    holder.setDevice(peer.device());
    RecordingOperator op;
    ASSERT_TRUE(holder.openPort(op));

    SerialLink link;
    link.setDevice(peer.device());
    link.setPortText("COM3");
    bool handled = false;
    link.setPortMissingHandler([&] { handled = true; });
    EXPECT_EQ(link.tryOpenPort(op), 8005);
    EXPECT_EQ(op.messageTexts(), QStringList{"串口COM3已被其它程序占用"});
    EXPECT_FALSE(handled);
    holder.closePort();
    EXPECT_EQ(link.tryOpenPort(op), 0);
    link.closePort();
}

TEST(SerialLinkOpen, LineSettingsReachTheLine)
{
    ScriptedPeer peer;
    SerialLink link;
    link.setDevice(peer.device());
    link.setLineSettings(SerialLink::lineSettingsFor(9600));
    EXPECT_EQ(link.lineSettings(), "9600,N,8,1");
    RecordingOperator op;
    ASSERT_TRUE(link.openPort(op));
    EXPECT_EQ(peer.lineSpeed(), 9600);
    link.closePort();
}

TEST(SerialLinkVanish, PortGoneMidOperationIsReportedOnceAndNothingHangs)
{
    auto peer = std::make_unique<ScriptedPeer>();
    SerialLink link;
    link.setDevice(peer->device());
    RecordingOperator op;
    ASSERT_TRUE(link.openPort(op));
    ASSERT_TRUE(link.writeFrame("\x5A\x5B\xFF\x12\x00\x00"));
    peer.reset(); // the adapter is unplugged
    QElapsedTimer t;
    t.start();
    bool anyFailed = false;
    for (int i = 0; i < 3; ++i)
        anyFailed |= !link.writeFrame(QByteArray(100, 'x'));
    EXPECT_EQ(link.readReply(1, 200), "Err");
    link.closePort();
    EXPECT_LT(t.elapsed(), 5000);
    // The loss shows on the next write; the operator hears of it once.
    EXPECT_TRUE(anyFailed);
    ASSERT_EQ(op.messages().size(), 1);
    EXPECT_EQ(op.messages()[0].title, "警告！");
    // It failed while sending, and says so.
    EXPECT_EQ(op.messages()[0].text, "发送字符");
}

TEST(WriteFramePacing, PiecesOf64WithTwoMillisecondPauses)
{
    struct Case {
        int size;
        QList<int> pieces;
    };
    const Case cases[] = {{6, {6}}, {64, {64}}, {65, {64, 1}}, {128, {64, 64}}, {200, {64, 64, 64, 8}}};
    for (const Case& c : cases) {
        // The line records each write as it was handed the bytes, and when.
        MemoryPeer peer;
        SerialLink link;
        link.setLineMaker(peer.maker());
        RecordingOperator op;
        ASSERT_TRUE(link.openPort(op));
        using namespace std::chrono;
        const auto start = steady_clock::now();
        const QByteArray frame(c.size, 'p');
        ASSERT_TRUE(link.writeFrame(frame));
        const qint64 totalUs = duration_cast<microseconds>(steady_clock::now() - start).count();
        link.closePort();
        QList<int> sizes;
        QList<qint64> atUs;
        for (const MemoryPeer::Write& w : peer.writes()) {
            sizes << int(w.bytes.size());
            atUs << duration_cast<microseconds>(w.at - start).count();
        }
        EXPECT_EQ(sizes, c.pieces) << c.size;
        EXPECT_EQ(peer.written(), frame);
        // 2 ms before the first piece, 2 ms after the last, 2 ms between pieces.
        // The pauses run on deadlines from the first piece: a late wake-up is
        // made up by the next pause, so each piece is at least 2 ms per pause
        // behind the first, not each pause 2 ms long.
        ASSERT_FALSE(atUs.isEmpty());
        EXPECT_GE(atUs.first(), 2000);
        for (qsizetype i = 1; i < atUs.size(); ++i)
            EXPECT_GE(atUs[i] - atUs.first(), i * 2000) << c.size;
        EXPECT_GE(totalUs - atUs.last(), 2000);
    }
}

TEST(PortNames, ComNumbersResolveThroughTheMapping)
{
    QTemporaryDir dir;
    SettingsFolder folder(dir.path());
    EXPECT_EQ(portnames::deviceFor(1, folder), "/dev/ttyS0");
    EXPECT_EQ(portnames::deviceFor(12, folder), "/dev/ttyS11");
    ASSERT_TRUE(portnames::setMapping(folder, 3, "/dev/ttyUSB0"));
    ASSERT_TRUE(portnames::setMapping(folder, 1, "/tmp/sim-tty"));
    ASSERT_TRUE(portnames::setMapping(folder, 3, "/dev/ttyUSB1"));
    EXPECT_EQ(portnames::deviceFor(3, folder), "/dev/ttyUSB1");
    EXPECT_EQ(portnames::deviceFor(1, folder), "/tmp/sim-tty");
    EXPECT_EQ(portnames::deviceFor(2, folder), "/dev/ttyS1");
    ASSERT_TRUE(portnames::setMapping(folder, 5, "run/sim-tty"));
    EXPECT_EQ(portnames::deviceFor(5, folder), dir.path() + "/run/sim-tty");
    ASSERT_TRUE(portnames::setMapping(folder, 6, "ttyUSB0"));
    EXPECT_EQ(portnames::deviceFor(6, folder), "ttyUSB0");
    EXPECT_EQ(portnames::comNumber("COM12"), 12);
    EXPECT_EQ(portnames::comNumber("com4"), 4);
    EXPECT_EQ(portnames::comNumber("/dev/ttyS0"), 0);
    EXPECT_EQ(portnames::comNumber("COMx"), 0);
}

} // namespace
