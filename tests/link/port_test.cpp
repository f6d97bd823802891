/*
 * Covers the port failure numbers: their classic texts from textFor, the operator's wording from
 * operatorText chosen by the kind of device, and numberFor's mapping of QSerialPort errors.
 * SerialLink tests use RecordingOperator to capture what the operator is shown when an open fails,
 * when a device is missing, held elsewhere or unplugged mid-operation. MemoryPeer records each
 * write with its time, which checks the 64-byte pacing of writeFrame. The last test resolves COM
 * numbers through the port map in a temporary settings folder.
 */
#include <gtest/gtest.h>

#include <chrono>

#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "link/porterrors.h"
#include "link/portnames.h"
#include "link/seriallink.h"
#include "link/timing.h"
#include "settings/settingsfolder.h"
#include "support/files.h"
#include "support/memoryline.h"
#include "support/recordingoperator.h"
#include "support/scriptedpeer.h"

namespace {

TEST(PortErrors, EveryRowOfTheTable)
{
    // The port text is put into the text for 8005. Numbers with no row, such as 8017 or 42, come
    // back as their decimal digits.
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
    // Zero means no failure, so it has no text.
    EXPECT_TRUE(porterrors::textFor(0, "COM3").isEmpty());
}

// Counts only characters in the CJK Unified Ideographs block, U+4E00 to U+9FFF. Full-width
// punctuation alone does not count.
bool hasChinese(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF)
            return true;
    }
    return false;
}

// What the operator reads for every kind of failure: the classic Chinese
// texts as they are, everything else a Chinese explanation naming the port,
// never the classic English text.
TEST(PortErrors, OperatorTextIsChineseAndNamesThePort)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // present exists as a regular file, gone is never created, and server is an RFC 2217 name.
    // operatorText words the same number differently for each of them.
    const QString present = dir.filePath("ttyUSB0");
    ASSERT_TRUE(writeFileBytes(present, "x"));
    const QString gone = dir.filePath("ttyUSB9");
    const QString server = "rfc2217://studio-b.example:4001";
    struct Case {
        const char* name;
        int number;
        QString device;
        QString text; // exact, or empty: only the checks below
        QString contains;
    };
    // text is checked exactly when it is set, and contains as a substring when it is set. For
    // example, number 1 on the missing path keeps the classic write text as its first line, then
    // adds a line naming COM3 and the path. On the server it drops the classic line.
    const Case cases[] = {
        {"writeDeviceGone",
         1,
         gone,
         {},
         QStringLiteral("发送字符\r\n串口COM3（") + gone + QStringLiteral("）已经断开")},
        {"writeDevicePresent", 1, present, {}, QStringLiteral("发送字符\r\n串口COM3（") + present + "）读写失败"},
        {"writeServerDropped", 1, server, {}, QStringLiteral("串口服务器COM3（") + server + "）断开了连接"},
        {"readDeviceGone", 8020, gone, {}, QStringLiteral("已经断开：设备已不存在")},
        {"readServerDropped", 8020, server, {}, QStringLiteral("断开了连接")},
        {"eof", 7, gone, {}, QStringLiteral("已经断开")},
        {"overrun", 1006, present, QStringLiteral("端口溢出"), {}},
        {"bufferOverflow", 1008, present, QStringLiteral("接收缓冲区溢出"), {}},
        {"missing", 8002, present, QStringLiteral("该串口不存在！"), {}},
        {"missingServer", 8002, server, {}, QStringLiteral("该串口不存在！\r\n无法连接串口服务器COM3（")},
        {"busy", 8005, present, QStringLiteral("串口COM3已被其它程序占用"), {}},
        {"notOpenPickRate", 8012, present, QStringLiteral("串口还没打开，先选好波特率！"), {}},
        {"notOpen", 8018, present, QStringLiteral("串口尚未打开!"), {}},
        {"flood", 9001, present, porterrors::textFor(9001, {}), {}},
        {"rateFixedByServer", 8004, "tcp://10.0.0.7:4001", {}, QStringLiteral("波特率由串口服务器决定")},
        {"readOnly", 8004, present, {}, QStringLiteral("只读")},
        {"rateUnsupported", 8007, present, {}, QStringLiteral("不支持这个波特率。（错误代码 8007）")},
        {"settingsRejected", 8015, present, {}, QStringLiteral("拒绝了通信参数")},
        {"serverSilent", 8019, server, {}, QStringLiteral("串口服务器COM3（") + server + "）没有响应"},
        {"deviceBusy", 8019, present, {}, QStringLiteral("忙")},
        {"unknown", 9000, present, {}, QStringLiteral("出错（错误代码 9000）")},
        {"unlisted", 42, present, {}, QStringLiteral("（错误代码 42）")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = porterrors::operatorText(c.number, "COM3", c.device);
        if (!c.text.isEmpty()) {
            EXPECT_EQ(text, c.text);
        }
        if (!c.contains.isEmpty()) {
            EXPECT_TRUE(text.contains(c.contains)) << text.toStdString();
        }
        EXPECT_TRUE(hasChinese(text)) << text.toStdString();
    }
    // No number shows its classic English text, on any kind of line.
    for (int number : {1,    7,    1006, 1008, 8000, 8001, 8002, 8003, 8004, 8005, 8006, 8007, 8008, 8009,
                       8010, 8011, 8012, 8013, 8014, 8015, 8016, 8017, 8018, 8019, 8020, 9000, 9001}) {
        for (const QString& device : {present, gone, server}) {
            const QString text = porterrors::operatorText(number, "COM3", device);
            const QString classic = porterrors::textFor(number, "COM3");
            EXPECT_TRUE(hasChinese(text)) << number << ": " << text.toStdString();
            if (!hasChinese(classic) && classic.contains(QRegularExpression("[A-Za-z]"))) {
                EXPECT_FALSE(text.contains(classic)) << number << ": " << text.toStdString();
            }
        }
    }
    EXPECT_TRUE(porterrors::operatorText(0, "COM3", present).isEmpty());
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
    // The missing-port handler is expected to run on 8002. The test at 870 shows it does not run
    // on 8005.
    link.setPortMissingHandler([&] { handled = true; });
    RecordingOperator op;
    EXPECT_FALSE(link.openPort(op));
    EXPECT_FALSE(link.isOpen());
    ASSERT_EQ(op.messages().size(), 1);
    EXPECT_EQ(op.messages()[0].text, "该串口不存在！");
    EXPECT_EQ(op.messages()[0].title, "警告！");
    EXPECT_EQ(op.messages()[0].icon, Operator::Icon::Critical);
    EXPECT_TRUE(handled);
    // A second attempt reports 8002 again. The message count is not checked after it, because op
    // is cleared next.
    EXPECT_EQ(link.tryOpenPort(op), 8002);
    // A write after a failed open reports nothing new and sends nothing.
    op.clear();
    EXPECT_FALSE(link.writeFrame("\x5A\x5B"));
    // readReply on a link that is not open gives the literal "Err" rather than an empty array.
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
    // Two links that point at each other make a symlink loop.
    ASSERT_EQ(::symlink(QFile::encodeName(loop + "2").constData(), QFile::encodeName(loop).constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(loop).constData(), QFile::encodeName(loop + "2").constData()), 0);
    ASSERT_TRUE(writeFileBytes(plain, "x"));
    // locked supplies a real device path. Its permissions are cleared at 850, after the cases have
    // captured locked.device().
    ScriptedPeer locked;
    struct Case {
        const char* name;
        QString device;
        int number; // 0: whatever the serial interface says
        QString text;
        bool needsNonRoot = false;
    };
    const Case cases[] = {
        {"directory", directory, 9000,
         QStringLiteral("串口COM7（") + directory + QStringLiteral("）出错（错误代码 9000）\r\nCOM7（") + directory +
             QStringLiteral("） 不是串口设备，是一个文件夹")},
        {"loop", loop, 9000,
         QStringLiteral("串口COM7（") + loop + QStringLiteral("）出错（错误代码 9000）\r\nCOM7（") + loop +
             QStringLiteral("） 不是串口设备：符号链接循环")},
        {"plainFile", plain, 0, "\r\nCOM7（" + plain + QStringLiteral("） 不是串口设备")},
        {"noPermission", locked.device(), 8005,
         QStringLiteral("没有权限打开串口COM7（") + locked.device() +
             QStringLiteral("）。\r\n请让管理员给当前用户读写这个设备的权限（通常是把用户加入 dialout 组）。"),
         true},
    };
    ASSERT_TRUE(QFile::setPermissions(locked.device(), QFileDevice::Permissions()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // As root the open would succeed, so a permission case would test nothing.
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
        // For the plain file the number comes from the serial interface. The expected text is that
        // number's operator text followed by the added explanation line.
        const QString expected = c.number != 0 ? c.text : porterrors::operatorText(number, "COM7", c.device) + c.text;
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
    // holder keeps the device open, so the second link's open fails with 8005 until closePort
    // frees it.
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
    // The peer reports the speed the device was really set to, not the text that was stored.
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
    // Destroying the peer removes the device while link still holds it open.
    peer.reset(); // the adapter is unplugged
    QElapsedTimer t;
    t.start();
    bool anyFailed = false;
    for (int i = 0; i < 3; ++i)
        anyFailed |= !link.writeFrame(QByteArray(100, 'x'));
    EXPECT_EQ(link.readReply(1, 200), "Err");
    link.closePort();
    // The open, the writes, the read and the close together must end well within five seconds, so
    // nothing waits forever on the vanished device.
    EXPECT_LT(t.elapsed(), 5000);
    // The loss shows on the next write; the operator hears of it once.
    EXPECT_TRUE(anyFailed);
    ASSERT_EQ(op.messages().size(), 1);
    EXPECT_EQ(op.messages()[0].title, "警告！");
    // It failed while sending, and says so, and that the device has gone.
    const QString text = op.messages()[0].text;
    // No port text was ever set, yet COM1 appears in the message.
    EXPECT_TRUE(text.startsWith(QStringLiteral("发送字符\r\n串口COM1（"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("已经断开"))) << text.toStdString();
}

TEST(WriteFramePacing, PiecesOf64WithTwoMillisecondPauses)
{
    struct Case {
        int size;
        QList<int> pieces;
    };
    // Frames are cut into 64-byte pieces, so 200 bytes go as 64, 64, 64 and 8.
    const Case cases[] = {{6, {6}}, {64, {64}}, {65, {64, 1}}, {128, {64, 64}}, {200, {64, 64, 64, 8}}};
    for (const Case& c : cases) {
        // The line records each write as it was handed the bytes, and when.
        MemoryPeer peer;
        SerialLink link;
        // The line maker puts MemoryPeer's recording line in place of a device.
        link.setLineMaker(peer.maker());
        RecordingOperator op;
        using namespace std::chrono;
        const auto start = steady_clock::now();
        ASSERT_TRUE(link.openPort(op));
        const QByteArray frame(c.size, 'p');
        ASSERT_TRUE(link.writeFrame(frame));
        // Measured before closePort, so the total includes the pause after the last piece but not
        // the close.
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
        // 5 ms after the open, 2 ms before the first piece, 2 ms between
        // pieces, 2 ms after the last. The pauses run on one chain of
        // deadlines from the open on: a late wake-up is made up by the next
        // pause, so each piece is at least the sum of the pauses before it
        // behind the open, not each pause 2 ms long.
        const qint64 settleUs = timing::kOpenSettleMs * 1000;
        ASSERT_FALSE(atUs.isEmpty());
        // For 200 bytes there are four pieces, so the fourth must be at least the settle time plus
        // 8 ms after the open. The total must be at least the settle time plus 10 ms.
        for (qsizetype i = 0; i < atUs.size(); ++i)
            EXPECT_GE(atUs[i], settleUs + (i + 1) * 2000) << c.size;
        EXPECT_GE(totalUs, settleUs + (atUs.size() + 1) * 2000);
    }
}

TEST(PortNames, ComNumbersResolveThroughTheMapping)
{
    QTemporaryDir dir;
    SettingsFolder folder(dir.path());
    // Without a mapping, COMn is /dev/ttyS(n-1).
    EXPECT_EQ(portnames::deviceFor(1, folder), "/dev/ttyS0");
    EXPECT_EQ(portnames::deviceFor(12, folder), "/dev/ttyS11");
    ASSERT_TRUE(portnames::setMapping(folder, 3, "/dev/ttyUSB0"));
    ASSERT_TRUE(portnames::setMapping(folder, 1, "/tmp/sim-tty"));
    // A second mapping for the same number replaces the first.
    ASSERT_TRUE(portnames::setMapping(folder, 3, "/dev/ttyUSB1"));
    EXPECT_EQ(portnames::deviceFor(3, folder), "/dev/ttyUSB1");
    EXPECT_EQ(portnames::deviceFor(1, folder), "/tmp/sim-tty");
    EXPECT_EQ(portnames::deviceFor(2, folder), "/dev/ttyS1");
    ASSERT_TRUE(portnames::setMapping(folder, 5, "run/sim-tty"));
    // A relative mapping is joined to the settings folder's path, while a bare device name such as
    // ttyUSB0 is kept as it is.
    EXPECT_EQ(portnames::deviceFor(5, folder), dir.path() + "/run/sim-tty");
    ASSERT_TRUE(portnames::setMapping(folder, 6, "ttyUSB0"));
    EXPECT_EQ(portnames::deviceFor(6, folder), "ttyUSB0");
    EXPECT_EQ(portnames::comNumber("COM12"), 12);
    EXPECT_EQ(portnames::comNumber("com4"), 4);
    // comNumber ignores case and gives 0 for anything that is not COM followed by digits.
    EXPECT_EQ(portnames::comNumber("/dev/ttyS0"), 0);
    EXPECT_EQ(portnames::comNumber("COMx"), 0);
}

} // namespace
