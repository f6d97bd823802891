// The recorder of a device action: its sends are in the history once their
// frames are out, before the action waits on a notice, a message box or a
// question; whatever comes after is recorded at the end.
#include <gtest/gtest.h>

#include <functional>

#include <QTemporaryDir>

#include "history/sendrecorder.h"
#include "link/timing.h"
#include "support/recordingoperator.h"

namespace {

// Frames handed to the recorder as if written to the port. A record's byte count is the frame
// length: 11 bytes for the first and third, 20 for the second.
const QByteArray kScrollAll = QByteArray::fromHex("5A5BFF220000000002A3C1");
const QByteArray kStaticQueue = QByteArray::fromHex("5A5BFF2302000503009610000200000003C8A3C1");
const QByteArray kScrollTo7 = QByteArray::fromHex("5A5B07220000000002A3C1");

// An operator that looks at the history each time the operation turns to it.
class Watcher : public RecordingOperator {
public:
    // Runs before each operator call is passed on, so it captures the history at the moment the
    // operation would wait.
    std::function<void()> look;
    void message(const QString& text, const QString& title, Icon icon) override
    {
        look();
        RecordingOperator::message(text, title, icon);
    }
    bool confirm(const QString& text, const QString& title, Icon icon, bool defaultYes) override
    {
        look();
        return RecordingOperator::confirm(text, title, icon, defaultYes);
    }
    void timedNotice(const QString& text, int ms) override
    {
        look();
        RecordingOperator::timedNotice(text, ms);
    }
    void report(const QString& title, const QString& text) override
    {
        look();
        RecordingOperator::report(title, text);
    }
};

// One step of an operation as the recorder sees it.
struct Step {
    // Write hands a frame to the recorder. Each other kind makes one operator call through the
    // witness.
    enum Kind { Write, Notice, Error, Info, Question, Report } kind;
    QByteArray frame = {};
};

// One "item target result bytes" entry per record, joined with " | ". An empty history gives an
// empty string, and an empty item and target give leading spaces.
QString summary(const QList<HistoryRecord>& records)
{
    QStringList out;
    for (const HistoryRecord& r : records)
        out << QStringLiteral("%1 %2 %3 %4").arg(r.item, r.target, r.result).arg(r.bytes);
    return out.join(QStringLiteral(" | "));
}

TEST(SendRecorder, RecordsTheFramesBeforeTheOperationWaitsAndTheRestAtTheEnd)
{
    using K = Step::Kind;
    struct Case {
        const char* name;
        QList<Step> steps;
        QStringList seenWhenWaiting; // the history each time the operation turned to the operator
        const char* atEnd;
    };
    // A frame is recorded at the next operator call, and seen holds the history as it stood at
    // each call. An error after no new bytes adds a failed record of 0 bytes with the last item
    // and target, or blank ones if nothing was sent. Frames before an error box are recorded as
    // failed.
    const Case cases[] = {
        {"a text send: recorded at its done notice",
         {{K::Write, kScrollAll}, {K::Notice}},
         {"滚动字幕 all written 11"},
         "滚动字幕 all written 11"},
        {"a frame after the notice (the auto close) gets its own record",
         {{K::Write, kStaticQueue}, {K::Notice}, {K::Write, kScrollTo7}},
         {"静止字幕 3,200 written 20"},
         "静止字幕 3,200 written 20 | 滚动字幕 7 written 11"},
        {"an error box: the frames are recorded failed before it waits",
         {{K::Write, kScrollTo7}, {K::Error}},
         {"滚动字幕 7 failed 11"},
         "滚动字幕 7 failed 11"},
        {"a port that fails before any byte", {{K::Error}}, {"  failed 0"}, "  failed 0"},
        {"a question after a frame",
         {{K::Write, kScrollAll}, {K::Question}, {K::Write, kScrollTo7}, {K::Info}},
         {"滚动字幕 all written 11", "滚动字幕 all written 11 | 滚动字幕 7 written 11"},
         "滚动字幕 all written 11 | 滚动字幕 7 written 11"},
        {"written, then an error with nothing more sent",
         {{K::Write, kScrollAll}, {K::Notice}, {K::Error}},
         {"滚动字幕 all written 11", "滚动字幕 all written 11 | 滚动字幕 all failed 0"},
         "滚动字幕 all written 11 | 滚动字幕 all failed 0"},
        {"a read-back's report",
         {{K::Write, kScrollTo7}, {K::Report}},
         {"滚动字幕 7 written 11"},
         "滚动字幕 7 written 11"},
        {"a look that writes nothing is no send", {{K::Info}}, {""}, ""},
    };
    // The recording operator sleeps its notices on the scaled clock.
    timing::setScale(0.01);
    for (const Case& c : cases) {
        QTemporaryDir tmp;
        History history(tmp.filePath("history"));
        HistoryRecord base;
        base.source = "window";
        base.line = "COM1";
        // A fixed clock gives every record the same time, so only the items, targets, results and
        // byte counts differ.
        SendRecorder recorder(&history, base, [] { return qint64(1'800'000'000'000); });
        Watcher watcher;
        QStringList seen;
        // Reads the history on disk at each look, so seen reflects what was already appended, not
        // what the recorder holds.
        watcher.look = [&] { seen << summary(history.read()); };
        // Operator calls go through the witness, which lets the recorder append first and then
        // passes the call on to the watcher.
        SendWitness op(watcher, recorder);
        for (const Step& s : c.steps) {
            switch (s.kind) {
            case K::Write: recorder.wrote(s.frame); break;
            case K::Notice: op.timedNotice("操作完成", 2000); break;
            case K::Error: op.message("端口不存在", "错误", Operator::Icon::Critical); break;
            case K::Info: op.message("成功", "", Operator::Icon::Information); break;
            case K::Question: op.confirm("确定吗？", "", Operator::Icon::Question, false); break;
            case K::Report: op.report("当前字幕信息", "第一行\r\n第二行"); break;
            }
        }
        // The end of the action: finish records whatever came after the last operator call.
        recorder.finish(recorder.failedSoFar());
        EXPECT_EQ(seen, c.seenWhenWaiting) << c.name;
        EXPECT_EQ(summary(history.read()), QString::fromUtf8(c.atEnd)) << c.name;
        // Empty lost records means every append reached the file.
        EXPECT_TRUE(recorder.lostRecords().isEmpty()) << c.name;
    }
    // Restores the real clock so later tests do not run on the scaled one.
    timing::setScale(1.0);
}

TEST(SendRecorder, GivenItemAndTargetStandAndDetailsAreOneLine)
{
    QTemporaryDir tmp;
    History history(tmp.filePath("history"));
    HistoryRecord base;
    base.source = "captionctl";
    base.item = "scroll";
    base.target = "book";
    // No clock is given here, so the record's time is not checked.
    SendRecorder recorder(&history, base);
    RecordingOperator inner;
    SendWitness op(inner, recorder);
    recorder.wrote(kScrollTo7);
    // The report becomes the detail as one line: the title, a full-width colon, then the text with
    // its CRLF turned into a space.
    op.report("当前字幕信息", "第一行\r\n第二行");
    recorder.finish(false);
    const QList<HistoryRecord> records = history.read();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].item, "scroll");
    EXPECT_EQ(records[0].target, "book");
    EXPECT_EQ(records[0].detail, QStringLiteral("当前字幕信息：第一行 第二行"));
    // Recording does not swallow the report. The inner operator still receives it.
    EXPECT_EQ(inner.reports().size(), 1); // still shown
}

// A read-back that finds no port is no send; a refused text is. Either way a
// failure after frames already recorded is kept.
TEST(SendRecorder, AFailureWithoutBytesIsKeptOnlyWhenAsked)
{
    // With no bytes sent, a failure is kept only when setKeepsFailuresWithoutBytes is true. The
    // detail then puts the shown error before the no-bytes note.
    for (const bool keep : {true, false}) {
        for (const bool shownFirst : {true, false}) {
            QTemporaryDir tmp;
            History history(tmp.filePath("history"));
            SendRecorder recorder(&history, HistoryRecord{});
            recorder.setKeepsFailuresWithoutBytes(keep);
            RecordingOperator inner;
            SendWitness op(inner, recorder);
            if (shownFirst)
                op.message("端口不存在", "错误", Operator::Icon::Critical);
            recorder.finish(true);
            const QList<HistoryRecord> records = history.read();
            ASSERT_EQ(records.size(), keep ? 1 : 0) << keep << shownFirst;
            if (keep) {
                EXPECT_EQ(records[0].detail, shownFirst ? QStringLiteral("错误：端口不存在；没有发出任何字节")
                                                        : QStringLiteral("没有发出任何字节"));
            }
        }
    }
    QTemporaryDir tmp;
    History history(tmp.filePath("history"));
    SendRecorder recorder(&history, HistoryRecord{});
    recorder.setKeepsFailuresWithoutBytes(false);
    RecordingOperator inner;
    SendWitness op(inner, recorder);
    // Even with that setting off, the error after the notice is kept as a failed record of 0
    // bytes, because a frame of this action was already recorded.
    recorder.wrote(kScrollAll);
    op.timedNotice("操作完成", 0);
    op.message("设备没有应答", "错误", Operator::Icon::Critical);
    recorder.finish(true);
    EXPECT_EQ(summary(history.read()), QStringLiteral("滚动字幕 all written 11 | 滚动字幕 all failed 0"));
}

} // namespace
