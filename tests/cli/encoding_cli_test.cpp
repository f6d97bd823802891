#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "support/cliprocess.h"
#include "support/scriptedpeer.h"

namespace {

// Text in another encoding than UTF-8 is read by a stated rule (--encoding) or
// refused with exit 2; it never reaches the machine as question marks. A
// character that GBK cannot hold is refused by name.
struct EncodingCase {
    const char* name;
    QStringList options;
    QByteArray input; // standard input, read with "scroll -"
    int exitCode;
    const char* lineHex; // what the machine receives; empty: nothing
    const char* message; // part of standard error
};

class TextEncodingCli : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(TextEncodingCli, StandardInput)
{
    const EncodingCase& c = GetParam();
    ScriptedPeer peer;
    QTemporaryDir dir;
    const CliResult r = runCaptionctl(
        QStringList{"--dir", dir.path(), "--port", peer.device()} + c.options + QStringList{"scroll", "-"}, c.input);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
    const QByteArray expected = QByteArray::fromHex(c.lineHex);
    if (!expected.isEmpty())
        peer.waitForBytes(int(expected.size()), 3000);
    EXPECT_EQ(peer.received().toHex().toUpper(), expected.toHex().toUpper());
}

const EncodingCase kEncodingCases[] = {
    {"Utf8", {}, "\xE4\xBD\xA0\xE5\xA5\xBD\n", 0, "5A5BFF220000000004C4E3BAC3", "操作完成"},
    {"GbkRefusedAsUtf8", {}, "\xC4\xE3\xBA\xC3\n", 2, "", "--encoding gbk"},
    {"GbkWithEncoding", {"--encoding", "gbk"}, "\xC4\xE3\xBA\xC3\n", 0, "5A5BFF220000000004C4E3BAC3", "操作完成"},
    {"Utf8Explicit", {"--encoding", "UTF-8"}, "\xC4\xE3\xBA\xC3", 2, "", "不是 UTF-8"},
    {"OutsideGbk", {}, "a\xF0\x9F\x98\x80", 2, "", "U+1F600"},
    {"UnknownEncoding", {"--encoding", "latin1"}, "ab", 2, "", "--encoding"},
};
INSTANTIATE_TEST_SUITE_P(Table, TextEncodingCli, ::testing::ValuesIn(kEncodingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An argument is read from its own bytes, not from the locale's reading of them.
TEST(TextEncodingCli, GbkArgumentNeedsTheOption)
{
    ScriptedPeer peer;
    QTemporaryDir dir;
    const QString script =
        QStringLiteral("exec \"$0\" --dir \"$1\" --port \"$2\" $3 scroll \"$(printf '\\304\\343')\"");
    auto run = [&](const QString& options) {
        QProcess p;
        p.start("/bin/sh", {"-c", script, CAPTIONCTL_PATH, dir.path(), peer.device(), options});
        EXPECT_TRUE(p.waitForFinished(60000));
        return p.exitCode();
    };
    EXPECT_EQ(run(""), 2);
    EXPECT_TRUE(peer.received().isEmpty());
    EXPECT_EQ(run("--encoding gbk"), 0);
    const QByteArray expected = QByteArray::fromHex("5A5BFF220000000002C4E3");
    peer.waitForBytes(int(expected.size()), 3000);
    EXPECT_EQ(peer.received().toHex().toUpper(), expected.toHex().toUpper());
}

} // namespace
