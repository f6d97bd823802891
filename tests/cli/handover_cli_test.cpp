// On Linux the commands that draw run in captionctl-draw, which captionctl
// starts in its place: found beside it or in the installed layout, deciding
// the program folder as captionctl would, and failing plainly when missing.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "support/files.h"
#include "support/scriptedpeer.h"

namespace {

struct Layout {
    const char* name;
    const char* drawAt; // relative to the copy's root; nullptr: no captionctl-draw at all
    bool sends;
};

class HandOver : public ::testing::TestWithParam<Layout> {};

bool copyProgram(const QString& from, const QString& to)
{
    return QDir().mkpath(QFileInfo(to).path()) && QFile::copy(from, to) &&
           QFile::setPermissions(to, QFile::permissions(to) | QFile::ExeOwner);
}

TEST_P(HandOver, DrawingCommandRunsWithCaptionctlsFolder)
{
    const Layout layout = GetParam();
    QTemporaryDir root;
    const QString bin = root.path() + "/bin";
    const QString built = QFileInfo(QStringLiteral(CAPTIONCTL_PATH)).path();
    ASSERT_TRUE(copyProgram(built + "/captionctl", bin + "/captionctl"));
    if (layout.drawAt) {
        ASSERT_TRUE(copyProgram(built + "/captionctl-draw", root.path() + "/" + layout.drawAt));
    }

    ScriptedPeer peer;
    QProcess ctl;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("CAPTIONDESK_DIR");
    ctl.setProcessEnvironment(env);
    // No --dir: a copy in a folder of its own keeps its settings beside it.
    ctl.start(bin + "/captionctl", {"--port", peer.device(), "message", QStringLiteral("中"), "--slot", "2"});
    ASSERT_TRUE(ctl.waitForFinished(60000));
    const QString err = QString::fromUtf8(ctl.readAllStandardError());
    if (!layout.sends) {
        EXPECT_EQ(ctl.exitCode(), 1);
        EXPECT_TRUE(err.contains("captionctl-draw")) << err.toStdString();
        EXPECT_TRUE(peer.received().isEmpty());
        return;
    }
    ASSERT_EQ(ctl.exitCode(), 0) << err.toStdString();
    peer.waitForBytes(11 + 288 + 7, 3000);
    EXPECT_EQ(peer.received().size(), 11 + 288 + 7);
    // Recorded in captionctl's folder, not in the one captionctl-draw sits in.
    EXPECT_TRUE(fileBytes(bin + "/savefiles/DXD.TXT").contains("[02]:"));
    const QString drawFolder = QFileInfo(root.path() + "/" + layout.drawAt).path();
    if (drawFolder != bin) {
        EXPECT_FALSE(QFileInfo::exists(drawFolder + "/savefiles"));
    }
}

INSTANTIATE_TEST_SUITE_P(Every, HandOver,
                         ::testing::Values(Layout{"Beside", "bin/captionctl-draw", true},
                                           Layout{"Installed", "libexec/captiondesk/captionctl-draw", true},
                                           Layout{"Missing", nullptr, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
