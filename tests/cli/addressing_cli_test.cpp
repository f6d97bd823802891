/*
 * Runs the command-line tool against a scripted peer at the port it is given and checks
 * addressing. That covers a single machine with --to, a broadcast without it, and the address book
 * whose checked entries form the queue. Scan reports come as text or JSON. Exit codes are 0 when
 * every chosen machine answers, 1 when some are silent or nothing is checked, and 2 for usage
 * errors.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "support/cliprocess.h"
#include "support/files.h"
#include "support/scriptedpeer.h"
#include "text/codepage.h"

namespace {

class AddressingCli : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    void writeFile(const QString& relative, const QByteArray& bytes)
    {
        ASSERT_TRUE(writeFileBytes(dir.path() + "/" + relative, bytes));
    }
    // data.txt with entries 1, 2, 3 and 4, checked by the flags text.
    void writeBook(const QByteArray& flags)
    {
        // Each entry is a number line followed by a name line, all separated by CR LF, and the
        // third name is in code-page bytes. Lv1Checked.TXT holds one flag character per entry, in
        // the same order.
        writeFile("data.txt", "1\r\na\r\n2\r\nb\r\n3\r\n" + cp936::encode("三号") + "\r\n4\r\nd\r\n");
        writeFile("savefiles/Lv1Checked.TXT", flags);
    }
    CliResult run(const QStringList& args)
    {
        // Every run points the tool at the temporary folder and the peer's device, so args only
        // add the command.
        return runCaptionctl(QStringList{"--dir", dir.path(), "--port", peer.device()} + args);
    }

    QTemporaryDir dir;
    ScriptedPeer peer;
};

TEST_F(AddressingCli, SwitchGoesToTheChosenTarget)
{
    struct Case {
        QStringList args;
        QByteArray bytes;
    };
    writeBook("0111");
    const Case cases[] = {
        {{"--to", "5", "switch", "off"}, QByteArray::fromHex("5A5B05190000")},
        {{"switch", "on"}, QByteArray::fromHex("5A5BFF190100")},
        {{"--to", "book", "switch", "on"}, QByteArray::fromHex("5A5BFF190103020304")},
    };
    // Without --to the header has FF and count 00. With the book and flags 0111 it has FF, count
    // 03 and the addresses 02 03 04. On and off become 01 and 00.
    for (const Case& c : cases) {
        peer.clearReceived();
        const CliResult r = run(c.args);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("操作完成"));
        ASSERT_TRUE(peer.waitForBytes(c.bytes.size(), 2000));
        EXPECT_EQ(peer.received().toHex(' '), c.bytes.toHex(' ')) << c.args.join(' ').toStdString();
    }
}

TEST_F(AddressingCli, BookWithNothingCheckedSendsNothing)
{
    writeBook("0000");
    for (const QStringList& args : {QStringList{"--to", "book", "switch", "off"}, QStringList{"scan"}}) {
        const CliResult r = run(args);
        EXPECT_EQ(r.exitCode, 1);
        // Both commands stop before writing anything when no book entry is checked.
        EXPECT_TRUE(r.err.contains("你选择了“按地址队列”发送方式")) << r.err.toStdString();
    }
    EXPECT_TRUE(peer.received().isEmpty());
}

TEST_F(AddressingCli, ScanPrintsTheReport)
{
    writeBook("1110");
    // Only machine 2 answers its query. Flags 1110 choose machines 1 to 3, so 1 and 3 are reported
    // silent.
    peer.answer(QByteArray::fromHex("5A5B02120000"), {{5, "\x02"}});
    const CliResult r = run({"scan"});
    EXPECT_EQ(r.exitCode, 1); // two machines are silent: the report says so, and so does the exit code
    EXPECT_TRUE(r.out.startsWith("您共选择了3个设备\n已连接设备：1个\n未连接设备：2个\n")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("已连接设备地址码包括：[2]、\n"));
    EXPECT_TRUE(r.out.contains("未连接设备地址码包括：[1]、[3]、\n"));
    EXPECT_TRUE(r.err.contains("3/3"));
}

// A script reads the scan as JSON; -q leaves out the progress, the JSON and
// the exit code stay; every machine answering is exit 0.
TEST_F(AddressingCli, ScanAsJsonAndQuiet)
{
    struct Case {
        QByteArray flags;
        QStringList args;
        int exitCode;
        QString json;
        bool progress;
    };
    const Case cases[] = {
        {"1110",
         {"scan", "--json"},
         1,
         R"({"connected":[2],"lineLost":false,"silent":[1,3],"total":3,"unasked":[]})",
         true},
        {"0100",
         {"-q", "scan", "--json"},
         0,
         R"({"connected":[2],"lineLost":false,"silent":[],"total":1,"unasked":[]})",
         false},
    };
    for (const Case& c : cases) {
        peer.answer(QByteArray::fromHex("5A5B02120000"), {{5, "\x02"}}); // answered once per run
        writeBook(c.flags);
        const CliResult r = run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        QString compact = r.out;
        // Whitespace is removed so only JSON content and key order are compared. A '/' on stderr
        // marks the progress lines that -q leaves out.
        compact.remove(QRegularExpression("\\s"));
        EXPECT_EQ(compact, c.json);
        EXPECT_EQ(r.err.contains("/"), c.progress) << r.err.toStdString();
    }
}

TEST_F(AddressingCli, UsageErrors)
{
    // These are refused: a missing or unknown switch state, address 256, and an argument that scan
    // does not take. Each exits 2 and nothing reaches the port.
    for (const QStringList& args : {QStringList{"switch"}, QStringList{"switch", "maybe"},
                                    QStringList{"--to", "256", "switch", "off"}, QStringList{"scan", "5"}}) {
        const CliResult r = run(args);
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
    }
    EXPECT_TRUE(peer.received().isEmpty());
}

} // namespace
