/*
 * Runs captionctl's picture commands against a scripted peer standing in for the serial device,
 * with a fresh temporary settings folder for each test. run() puts --dir and --port in front of
 * each argument list, and line() collects what the peer received. Each test then checks the bytes
 * sent, the frames printed by --dry-run, the messages on standard error and the files left in the
 * folder. Refused runs and dry runs must leave the peer with nothing received.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "settings/settingsfolder.h"
#include "support/cliprocess.h"
#include "support/files.h"
#include "support/picturefilekinds.h"
#include "support/scriptedpeer.h"

namespace {

class PicturesCliTest : public ::testing::Test {
protected:
    // The leading --dir and --port go before the command, so each test names only the command and
    // its options.
    CliResult run(QStringList args, const QByteArray& input = {})
    {
        args = QStringList{"--dir", dir.path(), "--port", peer.device()} + args;
        return runCaptionctl(args, input);
    }
    // Only the length of expected is used: the peer is given that byte count and a 3000 ms limit,
    // and everything it has received is returned, so a short or wrong frame shows up in the
    // caller's hex comparison.
    QByteArray line(const QByteArray& expected)
    {
        peer.waitForBytes(static_cast<int>(expected.size()), 3000);
        return peer.received();
    }
    // A 20 x 2 picture with ink at the top-left and bottom-right corners.
    static QByteArray png()
    {
        // White fill leaves a plain field in which only the two set pixels carry ink, so the
        // preview checks can tell where column 0 landed.
        QImage img(20, 2, QImage::Format_RGB32);
        img.fill(Qt::white);
        img.setPixel(0, 0, qRgb(0, 0, 0));
        img.setPixel(19, 1, qRgb(0, 0, 0));
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        return bytes;
    }

    ScriptedPeer peer;
    QTemporaryDir dir;
};

TEST_F(PicturesCliTest, PictureFromStandardInputWithPreview)
{
    // The preview is written into the temporary folder and read back after the second run.
    const QString preview = dir.filePath("p.png");
    const CliResult r = run({"--to", "book", "picture", "-", "--power-on", "--time", "40000", "--brightness", "2",
                             "--background", "15", "--preview", preview},
                            png());
    // No address book: the queue is empty and nothing goes out.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(peer.received().isEmpty());

    // The same picture without --to, and with --offset 3 added, is sent. The peer must receive
    // exactly the expected frame, compared as hex so that a mismatch prints readable bytes.
    const CliResult sent = run({"picture", "-", "--power-on", "--time", "40000", "--brightness", "2", "--background",
                                "15", "--offset", "3", "--preview", preview},
                               png());
    ASSERT_EQ(sent.exitCode, 0) << sent.err.toStdString();
    const QByteArray expected = QByteArray::fromHex("5A5BFF880400020300964F0200019C40"
                                                    "C000000000000001");
    EXPECT_EQ(line(expected).toHex(), expected.toHex());
    const QImage shown(preview);
    // The 20-pixel-wide picture is expected in a 32-wide preview, with the corner ink at column 1
    // and column 2 still white.
    EXPECT_EQ(shown.size(), QSize(32, 2));
    EXPECT_EQ(shown.pixel(1, 0), qRgb(0, 0, 0));
    EXPECT_EQ(shown.pixel(2, 0), qRgb(255, 255, 255));
}

TEST_F(PicturesCliTest, DisplayChangeUsesTheSavedEditorSettings)
{
    // Eleven CRLF-separated values form the saved editor settings. The command line sets no
    // picture options, so the expected frame rests on this file.
    ASSERT_TRUE(writeFileBytes(dir.filePath("savefiles/jz_pic_cs.txt"),
                               "32\r\n5\r\n0\r\n60\r\n0\r\n1\r\n10\r\n300\r\n15\r\n50\r\n2"));
    const CliResult r = run({"--to", "9", "picture-display", "--logo", "--yes"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QByteArray expected = QByteArray::fromHex("5A5B098B0A012C4F000100");
    EXPECT_EQ(line(expected).toHex(), expected.toHex());
}

TEST_F(PicturesCliTest, DryRunPrintsTheWritesAndKeepsNoRecord)
{
    // A 100 x 30 all-black bitmap for the small message picture.
    QImage img(100, 30, QImage::Format_RGB32);
    img.fill(Qt::black);
    ASSERT_TRUE(img.save(dir.filePath("m.bmp")));
    const CliResult r = run(
        {"--to", "4", "message-picture", dir.filePath("m.bmp"), "--small", "--slot", "5", "--no-show", "--dry-run"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // --dry-run prints each write as one line of space-separated hex bytes; this command must
    // produce two.
    const QStringList writes = r.out.trimmed().split('\n');
    ASSERT_EQ(writes.size(), 2);
    EXPECT_EQ(writes.at(0), QStringLiteral("5A 5B 04 81 01 04 01 04 00 00 04"));
    // Each byte prints as two digits and a space, with no space after the last one: 525 bytes give
    // 525 * 3 - 1 = 1574 characters.
    EXPECT_EQ(writes.at(1).size(), (4 * 128 + 5 + 8) * 3 - 1);
    EXPECT_TRUE(writes.at(1).endsWith(QStringLiteral("01 04 04 A1 F2 A1 F5 A1 F5 A1 F5 A1 F5")));
    // DXX.TXT must still be missing afterwards, because a dry run keeps no record.
    EXPECT_EQ(fileBytes(SettingsFolder(dir.path()).savePath("DXX.TXT")), kMissingFile);
    EXPECT_TRUE(peer.received().isEmpty());
}

TEST_F(PicturesCliTest, RefusalsSendNothing)
{
    // This bitmap is 60 pixels tall, over the 48-pixel limit that the refusal message names for
    // the large-character message picture.
    ASSERT_TRUE(writeFileBytes(dir.filePath("tall.bmp"), [] {
        QImage img(10, 60, QImage::Format_RGB32);
        img.fill(Qt::white);
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "BMP");
        return bytes;
    }()));
    // A .bmp name with text inside, which no picture reader accepts.
    ASSERT_TRUE(writeFileBytes(dir.filePath("text.bmp"), "not a picture"));
    struct Case {
        QStringList args;
        int exitCode;
        QString message;
    };
    // Each case pairs arguments with an exit code and a message that standard error must contain.
    // The --logo case names a file that does not exist, yet it expects exit 3 and the mode
    // message, not the unreadable-file message.
    const Case cases[] = {
        {{"picture", dir.filePath("x.png"), "--logo"}, 3, QStringLiteral("您当前选择了静止台标图文模式")},
        {{"picture", dir.filePath("text.bmp")}, 1, QStringLiteral("无法识别这个图片文件：text.bmp")},
        {{"picture", dir.filePath("text.bmp"), "--grey", "700"}, 1, QStringLiteral("数值应在-650～650之间")},
        {{"message-picture", dir.filePath("tall.bmp")},
         1,
         QStringLiteral("选择大号字符时图片的高度不能大于48像素，当前图片高度为60像素")},
        {{"message", "\\n\\n"}, 1, QStringLiteral("输入信息不能为空")},
        {{"picture-text", "A", "--dots", "515"},
         1,
         QStringLiteral("字符原形最大点阵不能超过512*512，最大像素不能超过265216")},
        {{"picture-text", "   "}, 1, QStringLiteral("字符转换成图片后没有可显示的点")},
        {{"picture-display", "--offset", "256"}, 1, QStringLiteral("水平偏移应为0～255之间的整数")},
    };
    // Each case goes through run(), so every case gets the same folder and peer.
    for (const Case& c : cases) {
        const CliResult r = run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
    }
    EXPECT_TRUE(peer.received().isEmpty());
}

// Every command that loads a picture file, with every kind of file: a refused
// one ends with exit 1, its reason and no frame, neither printed nor sent.
TEST_F(PicturesCliTest, EveryKindOfPictureFileIsLoadedOrRefused)
{
    // Each picture file kind is tried with each command. The logo command carries --yes so that
    // the question does not end the run before the file is read.
    const QList<QStringList> commands{{"picture"}, {"picture", "--logo", "--yes"}, {"message-picture", "--small"}};
    for (const PictureFileKind& kind : makePictureFileKinds(dir.path())) {
        for (const QStringList& command : commands) {
            // Built by hand rather than through run(), to give --dry-run last and a 30-second
            // limit, since some kinds take longer to load.
            const QStringList args =
                QStringList{"--dir", dir.path(), "--port", peer.device(), command.first(), kind.path} + command.mid(1) +
                QStringList{"--dry-run"};
            const CliResult r = runCaptionctl(args, {}, 30000);
            const std::string what = std::string(kind.label) + " / " + command.join(' ').toStdString();
            EXPECT_EQ(r.exitCode, kind.loads ? 0 : 1) << what << ": " << r.err.toStdString();
            // With --dry-run a loaded file prints its frame on stdout, and a refused one prints
            // nothing.
            EXPECT_EQ(r.out.isEmpty(), !kind.loads) << what;
            if (!kind.loads) {
                // Either the unrecognised-picture message or a "cannot read" message counts as the
                // refusal.
                EXPECT_TRUE(r.err.contains(QStringLiteral("无法识别这个图片文件：")) || r.err.contains("cannot read"))
                    << what << ": " << r.err.toStdString();
            }
        }
    }
    EXPECT_TRUE(peer.received().isEmpty());
}

TEST_F(PicturesCliTest, TextMessageWithAnInstalledFont)
{
    const CliResult r = run({"message", "中", "--slot", "2"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QByteArray header = QByteArray::fromHex("5A5BFF8101010001010001");
    // The expected size is 11 + 288 + 7 = 306 bytes: the 11-byte header checked below, 288 bytes
    // that must not all be zero, and 7 more bytes.
    const QByteArray got = line(QByteArray(11 + 288 + 7, '\0'));
    EXPECT_EQ(got.left(header.size()).toHex(), header.toHex());
    EXPECT_EQ(got.size(), 11 + 288 + 7);
    EXPECT_NE(got.mid(11, 288), QByteArray(288, '\0')) << "the character left ink";
    EXPECT_TRUE(r.err.contains(QStringLiteral("操作完成！")));
    // A successful send also stores the message in DXD.TXT under a record marked with the slot
    // number.
    const QByteArray store = fileBytes(SettingsFolder(dir.path()).savePath("DXD.TXT"));
    EXPECT_TRUE(store.contains("[02]:"));
}

} // namespace
