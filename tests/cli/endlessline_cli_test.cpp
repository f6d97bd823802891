// captionctl against a line that never stops sending: one byte now and then
// (a drip) or as fast as it goes (a flood). Every command that waits for an
// answer ends and exits 1: the read-backs, which check what a machine can
// answer, with "应答无法识别"; the others saying that the line sends
// unexpected data.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "link/porterrors.h"
#include "support/cliprocess.h"
#include "support/scriptedpeer.h"

namespace {

struct EndlessCase {
    const char* name;
    QStringList args;
    bool flood;            // else a drip
    bool readBack = false; // told as an unrecognised answer
};

void PrintTo(const EndlessCase& c, std::ostream* os)
{
    *os << c.name;
}

class EndlessLineCli : public ::testing::TestWithParam<EndlessCase> {};

TEST_P(EndlessLineCli, EndsWithTheUnexpectedDataMessage)
{
    const EndlessCase& c = GetParam();
    QTemporaryDir dir;
    QFile font(dir.filePath("font.bin"));
    ASSERT_TRUE(font.open(QIODevice::WriteOnly));
    font.write(QByteArray(208896, '\x11'));
    font.close();
    QStringList args = c.args;
    args.replaceInStrings("FONT", font.fileName());

    ScriptedPeer peer;
    // 40 s of it, longer than the run may take. The drip's byte makes every
    // header ask for more: a static caption of 257 bytes, a status body of 296.
    // The flood's zeros ask for the shortest bodies, so the answer's ceiling
    // comes first. A flood can hit a long answer's count exactly (diag 2's
    // 4096 bytes are eight of its pieces) and pass for it: floods go to short answers.
    peer.answer(QByteArray::fromHex("5A5B"),
                c.flood ? ScriptedPeer::stream(QByteArray(512, '\0'), 8000, 5) : ScriptedPeer::stream("\x01", 800, 50));
    const CliResult r = runCaptionctl(
        QStringList{"--dir", dir.path(), "--port", peer.device(), "--to", "1", "--yes"} + args, {}, 30000);
    ASSERT_NE(r.exitCode, -1) << "the command did not end";
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    const QString unexpected = porterrors::textFor(porterrors::kUnexpectedData, {});
    if (c.readBack) {
        EXPECT_EQ(r.err.count(QStringLiteral("应答无法识别")), 1) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(unexpected)) << r.err.toStdString();
    } else {
        EXPECT_EQ(r.err.count(unexpected), 1) << r.err.toStdString();
    }
    EXPECT_FALSE(r.err.contains(QStringLiteral("操作完成")) || r.out.contains(QStringLiteral("操作完成")));
}

INSTANTIATE_TEST_SUITE_P(Commands, EndlessLineCli,
                         ::testing::Values(EndlessCase{"statusFlood", {"status"}, true, true},
                                           EndlessCase{"statusDrip", {"status"}, false, true},
                                           EndlessCase{"diagFlood", {"diag", "0"}, true, true},
                                           EndlessCase{"diagDrip", {"diag", "2"}, false, true},
                                           EndlessCase{"rawFlood", {"raw", "5A5B01120000", "--reply", "1"}, true},
                                           EndlessCase{"rawDrip", {"raw", "5A5B01120000", "--reply", "128"}, false},
                                           EndlessCase{"deviceParamsFlood", {"device-params"}, true, true},
                                           EndlessCase{"staticCaptionFlood", {"static-caption"}, true},
                                           EndlessCase{"staticCaptionDrip", {"static-caption"}, false},
                                           EndlessCase{"fontDownloadFlood", {"font-download", "FONT"}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
