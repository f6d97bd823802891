// Logout or shutdown while a message box, a question or a file dialog is open,
// or while a send is on the line: the window still closes, with its saves, and
// keeps what went to the machines.
#include "window_fixture.h"

#include <atomic>
#include <csignal>

#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>

#include "support/memoryline.h"
#include "text/captioncode.h"
#include "text/codepage.h"

namespace {

// Where the loop the quit has to break is run.
enum class Loop {
    DeviceMessage,      // a message the running device action shows
    DangerousQuestion,  // a question on the GUI thread, No being the default
    QuestionDefaultYes, // a question on the GUI thread, Yes being the default
    FileDialog,         // a file dialog's exec()
    DeviceTimedNotice,  // the "操作完成" wait of a device action
};

struct LoopCase {
    const char* name;
    Loop loop;
};

class QuitClosing : public WindowFixture, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(QuitClosing, ClosesTheLoopWithItsCancelAnswerAndTheWindowWithItsSaves)
{
    start();
    // Real boxes from here on, as the operator sees them.
    window->guiOperator().setInterceptor({});
    const QString modeFile = path("savefiles/end_fs_mode.txt");
    QFile::remove(modeFile);

    std::atomic<bool> loopReturned{false};
    std::optional<bool> answer;
    bool startedAfterwards = true;
    switch (GetParam().loop) {
    case Loop::DeviceMessage:
        ASSERT_TRUE(window->runDevice([&](SerialLink&, Operator& op) {
            op.message(QStringLiteral("无法打开串口"), QStringLiteral("错误"), Operator::Icon::Critical);
            loopReturned = true;
        }));
        break;
    case Loop::DeviceTimedNotice:
        ASSERT_TRUE(window->runDevice([&](SerialLink&, Operator& op) {
            op.timedNotice(QStringLiteral("操作完成"), 600000);
            loopReturned = true;
        }));
        break;
    case Loop::DangerousQuestion:
    case Loop::QuestionDefaultYes:
        QTimer::singleShot(0, window.get(), [&] {
            answer =
                window->guiOperator().confirm(QStringLiteral("确定吗？"), QStringLiteral("警告！"),
                                              Operator::Icon::Question, GetParam().loop == Loop::QuestionDefaultYes);
            loopReturned = true;
            // What the answer would start does not start once the program is ending.
            startedAfterwards = window->runDevice([](SerialLink&, Operator&) {});
        });
        break;
    case Loop::FileDialog:
        QTimer::singleShot(0, window.get(), [&] {
            QFileDialog dialog(window.get());
            dialog.setOption(QFileDialog::DontUseNativeDialog);
            answer = dialog.exec() == QDialog::Accepted;
            loopReturned = true;
        });
        break;
    }
    const bool deviceLoop = GetParam().loop == Loop::DeviceMessage || GetParam().loop == Loop::DeviceTimedNotice;
    // The quit arrives as the signal does: from inside the loop that runs, once the box or notice is up.
    QWidget* notice = find<QWidget>("Text11");
    bool quitSent = false;
    QTimer signal;
    QObject::connect(&signal, &QTimer::timeout, window.get(), [&] {
        const bool up = GetParam().loop == Loop::DeviceTimedNotice ? notice->isVisible()
                                                                   : QApplication::activeModalWidget() != nullptr;
        if (up && !quitSent) {
            quitSent = true;
            window->quit();
        }
    });
    signal.start(10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return loopReturned.load() && !window->isVisible(); }, 20000))
        << "the quit left the window open";
    EXPECT_TRUE(quitSent);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    if (answer) {
        EXPECT_FALSE(*answer) << "a closed question or dialog counts as cancelled";
    }
    if (!deviceLoop && GetParam().loop != Loop::FileDialog) {
        EXPECT_FALSE(startedAfterwards);
    }
    EXPECT_TRUE(QFile::exists(modeFile)) << "the shutdown's saves did not run";
}

INSTANTIATE_TEST_SUITE_P(Loops, QuitClosing,
                         ::testing::Values(LoopCase{"DeviceMessage", Loop::DeviceMessage},
                                           LoopCase{"DangerousQuestion", Loop::DangerousQuestion},
                                           LoopCase{"QuestionDefaultYes", Loop::QuestionDefaultYes},
                                           LoopCase{"FileDialog", Loop::FileDialog},
                                           LoopCase{"DeviceTimedNotice", Loop::DeviceTimedNotice}),
                         [](const auto& info) { return std::string(info.param.name); });

// A stop (the quit's) that comes while a scrolling caption is on the line.
struct StopCase {
    const char* name;
    bool afterCaption; // right after the caption's last byte; else right after the 0x22 header
    bool textSaved;
};

class QuitDuringSend : public WindowFixture, public ::testing::WithParamInterface<StopCase> {
protected:
    void SetUp() override
    {
        timing::setScale(0.02);
        WindowFixture::SetUp();
        folder.writeSaveValue("COM.TXT", "1");
    }
};

TEST_P(QuitDuringSend, WhatReachedTheMachineIsSavedAsAfterANormalSend)
{
    start();
    MemoryPeer machine;
    ctx->link.setLineMaker(machine.maker());
    const QString text = QStringLiteral("晚间新闻马上开始");
    const QByteArray caption = EncodeCaptionText(text);
    std::atomic<bool> stopped{false};
    const bool afterCaption = GetParam().afterCaption;
    machine.setRule([&](const QByteArray& written) {
        const bool now = afterCaption ? written.endsWith(caption) : written.size() >= 6;
        if (now && !stopped.exchange(true))
            ctx->link.requestStop();
        return QList<MemoryPeer::Send>{};
    });
    find<QTextEdit>("CaptionEditor")->setPlainText(text);
    find<QPushButton>("SendButton0")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stopped.load(); }, 10000));
    window->quit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 20000));

    EXPECT_EQ(machine.written().endsWith(caption), afterCaption);
    const QString saved = path("savefiles/Fszk_Gdd.TXT");
    if (GetParam().textSaved) {
        EXPECT_EQ(::fileBytes(saved), cp936::encode(text));
    } else {
        EXPECT_FALSE(QFile::exists(saved));
    }
}

INSTANTIATE_TEST_SUITE_P(Stops, QuitDuringSend,
                         ::testing::Values(StopCase{"AfterTheCaptionsLastByte", true, true},
                                           StopCase{"AfterTheHeaderOnly", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The real program: SIGTERM with the error box of a port it cannot open up
// ends it through its saves; what killed saves left behind is gone.
TEST(QuitSignalsBehindABox, SigtermClosesTheErrorBoxAndEndsTheProgram)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("savefiles/history"));
    auto put = [&dir](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        if (name.endsWith(".tmp")) {
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        }
    };
    // COM1 is a folder, which no one can open as a port (root neither): the start's port test shows its error box.
    ASSERT_TRUE(QDir(dir.path()).mkpath("not-a-port"));
    put("savefiles/COM.TXT", "1");
    put("savefiles/portmap.txt", ("COM1=" + dir.filePath("not-a-port")).toUtf8());
    put("savefiles/.COM.TXT.0badc0de.tmp", "1");
    put("savefiles/history/.2024-05.jsonl.1234abcd.tmp", "{");

    QProcess desk;
    desk.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    desk.start(QStringLiteral(CAPTIONDESK_PATH), {"--dir", dir.path()});
    ASSERT_TRUE(desk.waitForStarted(30000));
    ASSERT_TRUE(QTest::qWaitFor([&dir] { return QFile::exists(dir.filePath("savefiles/KjSelect.txt")); }, 60000));
    // The port test follows the end of the start; its box is up soon after.
    QTest::qWait(1500);
    ::kill(pid_t(desk.processId()), SIGTERM);
    ASSERT_TRUE(desk.waitForFinished(60000)) << "the window stayed open behind its message box";
    EXPECT_EQ(desk.exitStatus(), QProcess::NormalExit);
    EXPECT_TRUE(QFile::exists(dir.filePath("savefiles/end_fs_mode.txt")));
    EXPECT_FALSE(QFile::exists(dir.filePath("savefiles/.COM.TXT.0badc0de.tmp")));
    EXPECT_FALSE(QFile::exists(dir.filePath("savefiles/history/.2024-05.jsonl.1234abcd.tmp")));
}

} // namespace
