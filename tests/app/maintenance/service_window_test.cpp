// The service window on its own, offscreen, against a scripted peer.
#include <memory>

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "app/common/appcontext.h"
#include "app/common/devicerunner.h"
#include "app/common/noticebox.h"
#include "app/common/twipsscale.h"
#include "app/maintenance/servicewindow.h"
#include "link/timing.h"
#include "maintenance/fontlibrary.h"
#include "maintenance/service.h"
#include "support/files.h"
#include "support/recordingoperator.h"
#include "support/scriptedpeer.h"

namespace {

// Runs jobs on the context's device thread, as the window does.
class WorkerRunner : public DeviceRunner {
public:
    // Holds references only, so the context and the operator must outlive the runner; the fixture
    // declares both before it and so destroys them after it.
    WorkerRunner(AppContext& ctx, Operator& op)
        : m_ctx(ctx)
        , m_op(op)
    {
    }
    using DeviceRunner::runDevice;
    // Hands the job to the context's worker with the link and operator captured by reference, and
    // returns whatever submit returns; done is passed through unchanged to the worker.
    bool runDevice(Job job, std::function<void()> done) override
    {
        SerialLink& link = m_ctx.link;
        Operator& op = m_op;
        // Takes the link and operator as locals so the lambda captures plain references rather
        // than this; they stay valid because TearDown waits for the worker before the context
        // goes.
        return m_ctx.worker.submit([&link, &op, job = std::move(job)] { job(link, op); }, std::move(done));
    }

private:
    AppContext& m_ctx;
    Operator& m_op;
};

// One block on the line is five bytes besides its kBlockBytes of data; the download test expects
// one five-byte opening frame followed by 51 of these.
constexpr qsizetype kBlockFrame = 5 + fontlib::kBlockBytes;

class ServiceWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The acknowledgement wait becomes 1.1 s, longer than the peer's pause before it.
        timing::setScale(0.2);
        ASSERT_TRUE(dir.isValid());
        // The context is created only after the scale is set, so anything it reads from timing
        // sees the shortened waits.
        ctx = std::make_unique<AppContext>(dir.path());
        // Every write then reaches the scripted peer, so peer.received() is the whole line
        // traffic.
        ctx->link.setDevice(peer.device());
        runner = std::make_unique<WorkerRunner>(*ctx, op);
        window = std::make_unique<ServiceWindow>(AreaServices{*ctx, op, scale, *runner, notice});
        window->show();
    }
    void TearDown() override
    {
        // The window goes first so it can queue no more jobs; waitIdle then keeps any running job
        // from touching the peer or operator after they are destroyed; the scale is restored last
        // for the tests that follow.
        window.reset();
        ctx->worker.waitIdle();
        timing::setScale(1.0);
    }

    // The machine acknowledges 90 00 and every block after ackDelayMs.
    void acknowledgeAll(int ackDelayMs)
    {
        // Starts at -2 so the opening frame, whose step works out to -1, is answered too.
        auto answered = std::make_shared<int>(-2);
        // rx grows with every byte received, so the rule may run several times per frame. With 5
        // bytes step is 0/kBlockFrame - 1 = -1; with 5 + kBlockFrame bytes it is 0; a partly
        // received block divides down to the previous step and is not answered again. Each step
        // gets exactly one acknowledgement.
        peer.setRule([answered, ackDelayMs](const QByteArray& rx) -> QList<ScriptedPeer::Send> {
            // The opening frame is not complete yet.
            if (rx.size() < 5)
                return {};
            const int step = static_cast<int>((rx.size() - 5) / kBlockFrame) - 1;
            if (step <= *answered)
                return {};
            *answered = step;
            return {{ackDelayMs, QByteArray(1, fontlib::kAck)}};
        });
    }
    QString writeFont(qint64 size)
    {
        // The same path each call, so a later call overwrites the earlier file.
        const QString path = dir.filePath("font.bin");
        EXPECT_TRUE(writeFileBytes(path, QByteArray(size, 'F')));
        return path;
    }
    template <class T> T* child(const char* name) { return window->findChild<T*>(QString::fromLatin1(name)); }
    void click(const char* name) { QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton); }
    bool waitFor(const std::function<bool()>& condition, int ms = 30000) { return QTest::qWaitFor(condition, ms); }
    bool finished()
    {
        // Both must hold: the window has left its downloading state and the worker thread has
        // returned, so nothing more can reach the peer or the operator.
        return waitFor([this] { return !window->downloading() && !ctx->worker.busy(); });
    }

    QTemporaryDir dir;
    ScriptedPeer peer;
    RecordingOperator op;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<DeviceRunner> runner;
    TwipsScale scale;
    // Declared before notice so the box's parent outlives it.
    QWidget host;
    NoticeBox notice{&host};
    std::unique_ptr<ServiceWindow> window;
};

TEST_F(ServiceWindowTest, DownloadShowsProgressAndEndsWithDone)
{
    acknowledgeAll(0);
    const QString path = writeFont(fontlib::kImageBytes);
    window->setFontFile(path);
    // Answers Yes to the confirmation the download button asks first.
    op.answerNext(true);
    click("FontDownload");
    // The state changes as the click returns, before any acknowledgement arrives.
    EXPECT_TRUE(window->downloading());
    EXPECT_TRUE(child<QPushButton>("FontCancel")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("FontDownload")->isEnabled());
    ASSERT_TRUE(finished());
    // The last progress update can be queued after the worker is idle, so the value is polled.
    EXPECT_TRUE(waitFor([this] { return child<QProgressBar>("FontProgress")->value() == 51; }));
    const auto messages = op.messages();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages.at(0).question);
    EXPECT_TRUE(messages.at(0).text.contains(path));
    EXPECT_EQ(messages.at(1).text, QStringLiteral("下载完成"));
    EXPECT_EQ(peer.received().size(), 5 + 51 * kBlockFrame);
    EXPECT_EQ(window->fontFile(), path);
    EXPECT_FALSE(child<QPushButton>("FontCancel")->isEnabled());
}

TEST_F(ServiceWindowTest, CancelStopsAfterTheCurrentBlock)
{
    // A 100 ms pause per block leaves time to press Cancel while blocks are still going out.
    acknowledgeAll(100);
    window->setFontFile(writeFont(fontlib::kImageBytes));
    op.answerNext(true);
    click("FontDownload");
    ASSERT_TRUE(waitFor([this] { return child<QProgressBar>("FontProgress")->value() >= 3; }));
    click("FontCancel");
    ASSERT_TRUE(finished());
    const int shown = child<QProgressBar>("FontProgress")->value();
    EXPECT_LT(shown, 51);
    const QStringList texts = op.messageTexts();
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_TRUE(texts.last().startsWith(QStringLiteral("字库下载已取消"))) << texts.last().toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("下载完成")));
    // Whole frames only: the line ends with a complete block.
    EXPECT_EQ((peer.received().size() - 5) % kBlockFrame, 0);
    EXPECT_TRUE(child<QPushButton>("FontDownload")->isEnabled());
}

TEST_F(ServiceWindowTest, NothingGoesOutWithoutAUsableFileAndAYes)
{
    struct {
        qint64 size;
        bool asked; // and answered No
    } cases[] = {{fontlib::kImageBytes - 1, false}, {fontlib::kImageBytes, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // Clears the previous case's messages so each case counts only its own.
        op.clear();
        window->setFontFile(writeFont(c.size));
        if (c.asked)
            op.answerNext(false);
        click("FontDownload");
        EXPECT_FALSE(window->downloading());
        ASSERT_EQ(op.messages().size(), 1);
        EXPECT_EQ(op.messages().first().question, c.asked);
    }
    // Gives any queued job time to reach the peer before its buffer is checked.
    QTest::qWait(100);
    EXPECT_TRUE(peer.received().isEmpty());
}

TEST_F(ServiceWindowTest, DiagnosticReplyShowsInTheWindow)
{
    peer.answer(QByteArray::fromHex("5A5BFF8901"), {{0, QByteArray::fromHex("010203040506")}});
    child<QComboBox>("Combo6")->setCurrentIndex(1);
    click("DiagnosticRead");
    // The reply arrives on the device thread, so the text is polled rather than read at once.
    EXPECT_TRUE(waitFor([this] { return !child<QPlainTextEdit>("ServiceResult")->toPlainText().isEmpty(); }));
    EXPECT_EQ(child<QPlainTextEdit>("ServiceResult")->toPlainText(), QStringLiteral("010203040506"));
}

TEST_F(ServiceWindowTest, ModelChoiceRewritesTheFile)
{
    EXPECT_EQ(window->productModel(), 1);
    QSignalSpy chosen(window.get(), &ServiceWindow::productModelChosen);
    child<QRadioButton>("ProductModel0")->click();
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.first().first().toInt(), 0);
    EXPECT_EQ(fileBytes(SettingsFolder(dir.path()).savePath(kProductModelFile)), QByteArray("0"));
    // Updates the radio buttons without emitting productModelChosen.
    window->showProductModel(2);
    EXPECT_EQ(window->productModel(), 2);
    EXPECT_EQ(chosen.size(), 1) << "showing a model does not choose it";
}

} // namespace

// The three download buttons say which part of the download each does, and
// while the machines prepare (up to a minute, no block yet) the bar says so.
TEST_F(ServiceWindowTest, DownloadButtonsNameTheirStepAndTheReadyWaitIsTold)
{
    struct {
        const char* button;
        const char* caption;
        bool waits; // starts with the machines' ready wait
    } cases[] = {{"FontDownload", "下载全部字库", true},
                 {"FontDownloadStart", "第1步：通知准备", true},
                 {"FontDownloadBlocks", "第2步：发送字库", false}};
    const QString path = writeFont(fontlib::kImageBytes);
    window->setFontFile(path);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        EXPECT_EQ(child<QPushButton>(c.button)->text(), QString::fromUtf8(c.caption));
        // The received buffer restarts for each button, so a fresh rule is needed as well: its
        // counter has to begin at -2 again for the sizes it sees.
        peer.clearReceived();
        acknowledgeAll(0);
        op.answerNext(true);
        click(c.button);
        auto* bar = child<QProgressBar>("FontProgress");
        // The answer is posted to this thread: nothing has come in yet.
        EXPECT_EQ(bar->text().contains(QStringLiteral("正在等待字幕机准备接收（最长58.5秒）")), c.waits)
            << bar->text().toStdString();
        ASSERT_TRUE(finished());
        // Lets the last posted update to the bar's text land before it is read.
        QApplication::processEvents();
        EXPECT_FALSE(bar->text().contains(QStringLiteral("等待"))) << bar->text().toStdString();
    }
}
