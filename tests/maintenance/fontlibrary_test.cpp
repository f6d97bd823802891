#include <future>
#include <map>
#include <memory>

#include <gtest/gtest.h>

#include <QFile>

#include "support/fakeclock.h"
#include "support/linefixture.h"
#include "support/memoryline.h"
#include "link/porterrors.h"
#include "maintenance/fontlibrary.h"

namespace {

constexpr qsizetype kStartBytes = 5;
constexpr qsizetype kBlockFrame = 5 + fontlib::kBlockBytes;

// A font image whose every block differs from its neighbours.
QByteArray fontBytes(qint64 size)
{
    QByteArray b(size, '\0');
    for (qint64 i = 0; i < size; ++i)
        b[i] = static_cast<char>((i * 7 + i / fontlib::kBlockBytes) & 0xFF);
    return b;
}

class FontDownloadTest : public LineTest {
protected:
    void SetUp() override
    {
        LineTest::SetUp();
        // Each acknowledgement must beat the wait for it (5.5 s on a real line), so that wait is not cut
        // as short as elsewhere: a busy test machine may take over 100 ms to pass a block on and answer it.
        timing::setScale(0.2);
    }

    // The peer answers the ready request (step -1) and each complete block k
    // with 55, unless replies says otherwise (empty: silence). watch sees
    // everything received, after every piece.
    void machine(std::map<int, QByteArray> replies = {}, bool withStart = true,
                 std::function<void(const QByteArray& rx)> watch = {})
    {
        auto answered = std::make_shared<int>(withStart ? -2 : -1);
        peer.setRule([=](const QByteArray& rx) -> QList<ScriptedPeer::Send> {
            if (watch)
                watch(rx);
            const qsizetype start = withStart ? kStartBytes : 0;
            if (rx.size() < start)
                return {};
            const int step = static_cast<int>((rx.size() - start) / kBlockFrame) - 1;
            if (step <= *answered)
                return {};
            *answered = step;
            const QByteArray reply = replies.count(step) ? replies.at(step) : QByteArray(1, fontlib::kAck);
            if (reply.isEmpty())
                return {};
            return {{0, reply}};
        });
    }

    FontDownloadInput input() const { return {image, cancel}; }
    // What the peer received once n bytes are there (for tests that clear it between cases).
    QByteArray lineOf(qsizetype n)
    {
        peer.waitForBytes(static_cast<int>(n), 5000);
        return peer.received();
    }

    // Headers of the blocks that went out, in order.
    QList<int> blockHeaders(const QByteArray& line, qsizetype start) const
    {
        QList<int> blocks;
        for (qsizetype at = start; at + 5 <= line.size(); at += kBlockFrame) {
            if (line.mid(at, 4) != hex("5A5BFF91"))
                break;
            blocks << static_cast<quint8>(line.at(at + 4));
        }
        return blocks;
    }

    QByteArray image = fontBytes(fontlib::kImageBytes);
    CancelFlag cancel = MakeCancelFlag();
};

TEST(FontImageTest, SizesOfTheFile)
{
    QTemporaryDir dir;
    struct {
        qint64 size;
        bool usable;
        bool note;
    } cases[] = {
        {fontlib::kImageBytes - 1, false, false},
        {fontlib::kImageBytes, true, false},
        {300000, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const QString path = dir.filePath(QStringLiteral("font%1.bin").arg(c.size));
        const QByteArray bytes = fontBytes(c.size);
        ASSERT_TRUE(writeFileBytes(path, bytes));
        const FontImage image = ReadFontImage(path);
        EXPECT_EQ(image.usable(), c.usable) << image.refusal.toStdString();
        EXPECT_EQ(image.fileSize, c.size);
        EXPECT_EQ(!image.note.isEmpty(), c.note);
        EXPECT_EQ(image.bytes, c.usable ? bytes.left(fontlib::kImageBytes) : QByteArray());
    }
    EXPECT_FALSE(ReadFontImage(dir.filePath("missing.bin")).usable());
    EXPECT_FALSE(ReadFontImage(QString()).usable());
}

TEST_F(FontDownloadTest, WholeDownloadPutsEveryBlockBehindItsHeader)
{
    machine();
    const FontDownloadResult r = DownloadFontLibrary(link, op, input());
    EXPECT_EQ(r.outcome, FontDownloadResult::Outcome::Done);
    EXPECT_EQ(r.blocksAcknowledged, 51);
    const QByteArray line = onLine();
    ASSERT_EQ(line.size(), kStartBytes + 51 * kBlockFrame);
    EXPECT_EQ(line.left(5), hex("5A5BFF9000"));
    for (int k : {0, 1, 50}) {
        SCOPED_TRACE(k);
        const qsizetype at = kStartBytes + k * kBlockFrame;
        EXPECT_EQ(line.mid(at, 5), hex("5A5BFF91") + char(k));
        EXPECT_EQ(line.mid(at + 5, fontlib::kBlockBytes), image.mid(qsizetype(k) * 4096, 4096));
    }
    ASSERT_EQ(op.messages().size(), 1);
    EXPECT_EQ(op.messages().first().text, QStringLiteral("下载完成"));
    EXPECT_EQ(op.messages().first().title, QStringLiteral("ok"));
    EXPECT_EQ(op.messages().first().icon, Operator::Icon::Critical);
    const auto steps = op.progressSteps();
    ASSERT_FALSE(steps.isEmpty());
    EXPECT_EQ(steps.last(), qMakePair(51, 51));
    EXPECT_EQ(steps.count(qMakePair(10, 51)), 1);
    EXPECT_FALSE(link.isOpen());
}

TEST_F(FontDownloadTest, ReadyReplyDecidesTheStart)
{
    struct {
        const char* name;
        QByteArray reply; // empty: silence for the whole wait
        FontDownloadResult::Outcome outcome;
    } cases[] = {
        {"55", hex("55"), FontDownloadResult::Outcome::Ready},
        {"00", hex("00"), FontDownloadResult::Outcome::NotReady},
        {"silence", {}, FontDownloadResult::Outcome::NotReady},
    };
    timing::setScale(0.02); // no block goes out; the ready wait still lasts over a second
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peer.clearReceived();
        op.clear();
        machine({{-1, c.reply}});
        const FontDownloadResult r = StartFontDownload(link, op, input());
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(lineOf(kStartBytes), hex("5A5BFF9000"));
        EXPECT_FALSE(link.isOpen());
        if (c.outcome == FontDownloadResult::Outcome::Ready) {
            EXPECT_TRUE(op.messages().isEmpty());
        } else {
            ASSERT_EQ(op.messages().size(), 1);
            EXPECT_EQ(op.messages().first().text, QStringLiteral("返回错误1"));
            EXPECT_EQ(op.messages().first().title, QStringLiteral("错误"));
            EXPECT_EQ(op.messages().first().icon, Operator::Icon::Critical);
        }
    }
}

TEST_F(FontDownloadTest, UnacknowledgedBlockStopsTheDownload)
{
    struct {
        int block;
        QByteArray reply;
    } cases[] = {{7, hex("00")}, {0, {}}, {50, hex("56")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.block);
        peer.clearReceived();
        op.clear();
        machine({{c.block, c.reply}}, false);
        const FontDownloadResult r = DownloadFontBlocks(link, op, input());
        EXPECT_EQ(r.outcome, FontDownloadResult::Outcome::BlockFailed);
        EXPECT_EQ(r.blocksAcknowledged, c.block);
        const QByteArray line = lineOf((c.block + 1) * kBlockFrame);
        EXPECT_EQ(line.size(), (c.block + 1) * kBlockFrame) << "no header after the failed block";
        EXPECT_EQ(blockHeaders(line, 0).size(), c.block + 1);
        EXPECT_FALSE(link.isOpen());
        ASSERT_EQ(op.messages().size(), 1);
        const QString text = op.messages().first().text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("返回错误2  ") + QString::number(c.block) + "\r\n"))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("重新完整下载"))) << text.toStdString();
        EXPECT_EQ(op.messages().first().title, QStringLiteral("错误"));
    }
}

TEST_F(FontDownloadTest, CancelDuringTheReadyWaitSendsNoBlock)
{
    machine({{-1, {}}}, true, [this](const QByteArray& rx) {
        if (rx.size() >= kStartBytes)
            cancel->store(true);
    });
    const FontDownloadResult r = DownloadFontLibrary(link, op, input());
    EXPECT_EQ(r.outcome, FontDownloadResult::Outcome::Cancelled);
    EXPECT_EQ(onLine(), hex("5A5BFF9000"));
    EXPECT_FALSE(link.isOpen());
    ASSERT_EQ(op.messages().size(), 1);
    EXPECT_NE(op.messages().first().text, QStringLiteral("下载完成"));
}

TEST_F(FontDownloadTest, CancelDuringBlockTenFinishesTheBlockOnly)
{
    // The flag goes up as soon as block 10's header has arrived; the block's
    // data still go out whole, and no header follows.
    machine({{10, {}}}, true, [this](const QByteArray& rx) {
        if (rx.size() >= kStartBytes + 10 * kBlockFrame + 5)
            cancel->store(true);
    });
    const FontDownloadResult r = DownloadFontLibrary(link, op, input());
    EXPECT_EQ(r.outcome, FontDownloadResult::Outcome::Cancelled);
    EXPECT_EQ(r.blocksAcknowledged, 10);
    const QByteArray line = onLine();
    EXPECT_EQ(line.size(), kStartBytes + 11 * kBlockFrame);
    EXPECT_EQ(blockHeaders(line, kStartBytes).size(), 11);
    EXPECT_EQ(line.right(fontlib::kBlockBytes), image.mid(10 * 4096, 4096));
    EXPECT_FALSE(line.contains(hex("5A5BFF910B")));
    ASSERT_EQ(op.messages().size(), 1);
    EXPECT_TRUE(op.messages().first().text.contains(QStringLiteral("第0至第9块")));
}

// The pseudo-terminal hangs up in the middle of the download: the operator
// reads, in Chinese, that the port went away, and no English text of the
// serial control at all.
// The pauses of a whole download run on one chain of deadlines: on a clock
// whose every wake-up comes late, the 51 blocks take their prescribed pauses
// and the lateness of a wake-up or two, not that of every sleep of every block.
TEST(FontDownloadPauses, DoNotAddUpTheirOvershoot)
{
    using namespace std::chrono;
    const microseconds lateBy(500);
    FakeClock clock(lateBy);
    MemoryPeer peer;
    const QByteArray image = fontBytes(fontlib::kImageBytes);
    // 55 as soon as the start frame, and then each block, is complete.
    peer.setRule([](const QByteArray& written) -> QList<MemoryPeer::Send> {
        if ((written.size() - kStartBytes) % kBlockFrame != 0)
            return {};
        return {{0, QByteArray(1, fontlib::kAck)}};
    });
    SerialLink link;
    link.setLineMaker(peer.maker());
    RecordingOperator op;

    const FontDownloadResult r = DownloadFontLibrary(link, op, {image, MakeCancelFlag()});
    ASSERT_EQ(r.outcome, FontDownloadResult::Outcome::Done);
    EXPECT_EQ(peer.written().size(), kStartBytes + fontlib::kBlockCount * kBlockFrame);

    // Open; the start frame's two pauses; per block the header's two, the
    // data's two and the 2 ms between its 64 pieces, the gap; close.
    const int pieces = fontlib::kBlockBytes / timing::kFramePieceBytes;
    const milliseconds perBlock((2 + 2 + (pieces - 1)) * timing::kFramePauseMs + fontlib::kBlockGapMs);
    const milliseconds prescribed = milliseconds(timing::kOpenSettleMs + 2 * timing::kFramePauseMs) +
                                    fontlib::kBlockCount * perBlock +
                                    milliseconds(timing::kCloseLeadMs + timing::kCloseSettleMs);
    EXPECT_GE(clock.elapsed(), prescribed);
    EXPECT_LE(clock.elapsed(), prescribed + 3 * lateBy)
        << duration_cast<microseconds>(clock.elapsed() - prescribed).count() << " us over";
}

TEST(FontDownloadHangUp, PortGoneIsToldInChinese)
{
    auto peer = std::make_unique<ScriptedPeer>();
    peer->setRule([](const QByteArray& rx) -> QList<ScriptedPeer::Send> {
        // Blocks 0 and 1 are acknowledged; the machine then says nothing more.
        const qsizetype blocks = rx.size() / kBlockFrame;
        if (rx.size() % kBlockFrame == 0 && blocks >= 1 && blocks <= 2)
            return {{0, QByteArray(1, fontlib::kAck)}};
        return {};
    });
    SerialLink link;
    link.setDevice(peer->device());
    link.setPortText("COM4");
    RecordingOperator op;
    const QByteArray image = fontBytes(fontlib::kImageBytes);
    CancelFlag cancel = MakeCancelFlag();
    auto download = std::async(std::launch::async, [&] { return DownloadFontBlocks(link, op, {image, cancel}); });
    // Block 2 is on the line, waiting for an answer that will not come: the terminal hangs up.
    ASSERT_TRUE(peer->waitForBytes(static_cast<int>(3 * kBlockFrame), 20000));
    peer.reset();
    ASSERT_EQ(download.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    const FontDownloadResult r = download.get();
    EXPECT_NE(r.outcome, FontDownloadResult::Outcome::Done);
    const QStringList texts = op.messageTexts();
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_TRUE(texts.first().startsWith(QStringLiteral("串口COM4（"))) << texts.first().toStdString();
    EXPECT_TRUE(texts.first().contains(QStringLiteral("已经断开"))) << texts.first().toStdString();
    for (const QString& text : texts) {
        EXPECT_FALSE(text.contains(porterrors::textFor(7, "COM4"))) << text.toStdString();
        EXPECT_FALSE(text.contains("Error reading comm device")) << text.toStdString();
    }
}

} // namespace
