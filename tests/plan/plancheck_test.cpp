// What `plan check` finds beyond the file's own words: files that are not
// there or do not decode, texts the machine cannot hold, and sends to one
// machine that would overlap. Nothing is sent.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QImage>
#include <QTemporaryDir>

#include "plan/plancheck.h"
#include "support/files.h"

namespace {

// Milliseconds since the epoch for the given time on one fixed day. The check window and every
// expected due time come from this function, so they agree with one another.
qint64 at(int hour, int minute = 0)
{
    // QDateTime is built without a zone here, so it uses local time. The message test compares the
    // due time as it is printed, which is on the same local clock.
    return QDateTime(QDate(2026, 12, 17), QTime(hour, minute)).toMSecsSinceEpoch();
}

// A plan in dir with one line of the given rate, group G = machines 3 and 4 on it.
PlanCheck check(const QTemporaryDir& dir, const QString& items, int baud = 115200)
{
    // %1 takes the rate and %2 takes the item objects as raw JSON, so callers pass objects joined
    // by commas. Address 5 is on L1 but not in G, which is what the other-machines case relies on.
    const QString json = QStringLiteral(R"({"version": 1, "lines": [{"name": "L1", "port": "/dev/null", "baud": %1}],
        "groups": [{"name": "G", "members": [{"line": "L1", "address": 3}, {"line": "L1", "address": 4}]}],
        "items": [%2]})")
                             .arg(baud)
                             .arg(items);
    // The plan is read with dir as its folder, so relative picture names resolve in the temporary
    // directory. The window from 8:00 to 12:00 covers every 09:00 send in the tables below.
    return CheckPlan(ParsePlan(json.toUtf8(), dir.path()), at(8), at(12));
}

// Full messages carry the place prefix, such as 第1项 or 第1项「name」, so the tables compare whole
// strings.
QStringList messagesOf(const QList<PlanProblem>& list)
{
    QStringList out;
    for (const PlanProblem& p : list)
        out << p.message();
    return out;
}

// Returns what QImage::save returns, so callers can ASSERT that the picture was written before
// checking it.
bool writePicture(const QString& path, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    // Every other pixel of the middle row is black, so the picture is not a single colour.
    for (int x = 0; x < width; x += 2)
        image.setPixel(x, height / 2, qRgb(0, 0, 0));
    // The format is named outright rather than taken from the suffix.
    return image.save(path, "BMP");
}

// One item and what checking it alone must yield. The name becomes the test's name.
struct ContentCase {
    const char* name;
    const char* item;
    const char* problem; // the whole message, empty: none
    // The same rule as problem, for the one warning expected.
    const char* warning;
};

class ItemContents : public testing::TestWithParam<ContentCase> {};

TEST_P(ItemContents, AreCheckedByTheSendsOwnSteps)
{
    QTemporaryDir dir;
    // At 900 pixels wide, this picture is just past the 896-pixel width the wide case's message
    // names.
    ASSERT_TRUE(writePicture(dir.filePath("wide.bmp"), 900, 10));
    // At 60 pixels high, this picture is over the 48 pixels allowed for a message picture with
    // large characters.
    ASSERT_TRUE(writePicture(dir.filePath("tall.bmp"), 20, 60));
    ASSERT_TRUE(writePicture(dir.filePath("fine.bmp"), 64, 32));
    // The file exists but holds no picture, so it fails at decoding, not at the existence check.
    ASSERT_TRUE(writeFileBytes(dir.filePath("garbage.bmp"), "not a picture at all"));
    const ContentCase& c = GetParam();
    const PlanCheck got = check(dir, QString::fromUtf8(c.item));
    const QStringList none;
    // An empty string expects no messages at all. Anything else expects exactly that one message.
    EXPECT_EQ(messagesOf(got.problems), *c.problem ? QStringList{QString::fromUtf8(c.problem)} : none);
    EXPECT_EQ(messagesOf(got.warnings), *c.warning ? QStringList{QString::fromUtf8(c.warning)} : none);
    // A plan comes back exactly when there are no problems. Warnings, such as the
    // taller-than-the-screen one, still leave a plan.
    EXPECT_EQ(got.plan.has_value(), got.problems.isEmpty());
}

// Every case is the plan's only item, so its place is 第1项. Only the first case has a name, which
// is why its place shows 「台标」.
const ContentCase kContents[] = {
    {"PictureThatIsNotThere",
     R"({"name": "台标", "op": "picture", "params": {"file": "nologo.bmp"}, "target": "all", "trigger": "cue"})",
     R"(第1项「台标」："file" 的文件 "nologo.bmp" 不存在（相对的路径从计划所在的文件夹找起）)", ""},
    {"PictureThatDoesNotDecode",
     R"({"op": "picture", "params": {"file": "garbage.bmp"}, "target": "all", "trigger": "cue"})",
     "第1项：无法识别这个图片文件：garbage.bmp", ""},
    {"PictureWiderThanTheMachine",
     R"({"op": "picture", "params": {"file": "wide.bmp"}, "target": "all", "trigger": "cue"})",
     "第1项：图片的宽度不能大于896像素", ""},
    {"MessagePictureTallerThanItsRow",
     R"({"op": "message-picture", "params": {"file": "tall.bmp"}, "target": "all", "trigger": "cue"})",
     "第1项：选择大号字符时图片的高度不能大于48像素，当前图片高度为60像素", ""},
    {"PictureThatFits", R"({"op": "picture", "params": {"file": "fine.bmp"}, "target": "all", "trigger": "cue"})", "",
     ""},
    {"StaticTextBeyondTheBuffer",
     R"({"op": "static", "params": {"text": "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八"}, "target": "all", "trigger": "cue"})",
     "第1项：输入的字符加上行距所占的点阵数据超出设备缓存容量，请调整输入字符或行距", ""},
    // Taller than the screen is what the editor warns of and sends anyway.
    {"StaticTextTallerThanTheScreen",
     R"({"op": "static", "params": {"text": "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl\nm\nn\no", "small": true}, "target": "all", "trigger": "cue"})",
     "", "第1项：输入的字符加上行距结果扫描线大于480，请调整输入字符行数或行距"},
};

// Case names become test names, so they must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(PlanCheck, ItemContents, testing::ValuesIn(kContents),
                         [](const auto& info) { return std::string(info.param.name); });

// The boundary is 2000 characters: 2001 is refused and 2000 passes.
TEST(PlanCheck, LongTextsAreMeasuredAsTheEditorMeasuresThem)
{
    // Built here: texts too long to write out in the table.
    QTemporaryDir dir;
    const PlanCheck scroll =
        check(dir, QStringLiteral(R"({"op": "scroll", "params": {"text": "%1"}, "target": "all", "trigger": "cue"})")
                       .arg(QString(2001, u'x')));
    EXPECT_EQ(messagesOf(scroll.problems), QStringList{"第1项：超出范围，最多能发送2000个字符"});
    const PlanCheck fits =
        check(dir, QStringLiteral(R"({"op": "scroll", "params": {"text": "%1"}, "target": "all", "trigger": "cue"})")
                       .arg(QString(2000, u'x')));
    // On failure, the problems that were not expected are printed.
    EXPECT_TRUE(fits.problems.isEmpty()) << messagesOf(fits.problems).join('\n').toStdString();
}

// A missing file, found while reading contents, and a source out of range, found while reading the
// file, land in one list.
TEST(PlanCheck, ProblemsOfTheFileAndOfTheContentsComeTogether)
{
    QTemporaryDir dir;
    const PlanCheck got = check(
        dir, R"({"name": "甲", "op": "picture", "params": {"file": "nologo.bmp"}, "target": "all", "trigger": "cue"},
        {"name": "乙", "op": "video", "params": {"source": 9}, "target": "all", "trigger": "cue"})");
    // In the order of the items, whichever check found them.
    EXPECT_EQ(messagesOf(got.problems),
              (QStringList{R"(第1项「甲」："file" 的文件 "nologo.bmp" 不存在（相对的路径从计划所在的文件夹找起）)",
                           R"(第2项「乙」：参数 "source" 为 9：取 0 到 7 的整数)"}));
    // Either problem alone is enough to withhold the plan.
    EXPECT_FALSE(got.plan);
}

struct OverlapCase {
    const char* name;
    // The line's rate, which decides how long a send keeps the line busy.
    int baud;
    const char* items;
    QList<PlanOverlap> want; // line time left out: it is an estimate
};

class Overlaps : public testing::TestWithParam<OverlapCase> {};

TEST_P(Overlaps, AreFoundPerMachineByTheLinesTime)
{
    QTemporaryDir dir;
    // 896 × 200 pixels at one bit each is 179 200 bits, or 22 400 bytes. At 115200 the line is 96
    // times faster, so the same picture is done well inside half a minute.
    ASSERT_TRUE(writePicture(dir.filePath("big.bmp"), 896, 200)); // 22 400 bytes: over 3 minutes at 1200
    const OverlapCase& c = GetParam();
    const PlanCheck got = check(dir, QString::fromUtf8(c.items), c.baud);
    // Overlaps are only warnings, so the plan must still come back.
    ASSERT_TRUE(got.plan) << messagesOf(got.problems).join('\n').toStdString();
    // Contents are worked out again in item order, so FindOverlaps can be called directly over the
    // same window that check used.
    QList<ItemContent> contents;
    for (const PlanItem& item : got.plan->items)
        contents << CheckItemContent(item, dir.path());
    const QList<PlanOverlap> found = FindOverlaps(*got.plan, contents, at(8), at(12));
    // Sizes must match before the two lists are indexed side by side.
    ASSERT_EQ(found.size(), c.want.size());
    for (qsizetype i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].first, c.want[i].first);
        EXPECT_EQ(found[i].second, c.want[i].second);
        EXPECT_EQ(found[i].line, c.want[i].line);
        EXPECT_EQ(found[i].address, c.want[i].address);
        EXPECT_EQ(found[i].due, c.want[i].due);
        EXPECT_EQ(found[i].times, c.want[i].times);
    }
    // Each is a warning on the later item that names the earlier one.
    ASSERT_EQ(got.warnings.size(), c.want.size());
    // Warning item numbers count from 1, while overlap indices count from 0, hence the +1.
    // Warnings follow the order of the overlaps found.
    for (qsizetype i = 0; i < found.size(); ++i) {
        EXPECT_EQ(got.warnings[i].item, found[i].second + 1);
        EXPECT_EQ(got.warnings[i].otherItem, found[i].first + 1);
    }
}

// Each want entry is first, second, line, address, due, the line-time estimate (zero, never
// compared) and then times. RepeatOutrunsItself sends at 9:00, 9:02 and so on up to 9:10, six
// times. Each of the five later sends meets the one before it, giving times 5 with the first at
// 9:02, and first and second are both item 0. In BroadcastMeetsEveryMachine, "all" reaches address
// 4, and B is only on 4, so one overlap is found there.
const OverlapCase kOverlaps[] = {
    {"SameMinuteSameMachine",
     115200,
     R"({"name": "A", "op": "video", "params": {"source": 1}, "target": {"address": 3}, "trigger": {"at": "09:00"}},
        {"name": "B", "op": "scroll", "params": {"text": "x"}, "target": {"group": "G"}, "trigger": {"at": "09:00"}})",
     {{0, 1, "L1", 3, at(9), 0, 1}}},
    {"SameMinuteOtherMachines",
     115200,
     R"({"name": "A", "op": "video", "params": {"source": 1}, "target": {"address": 5}, "trigger": {"at": "09:00"}},
        {"name": "B", "op": "scroll", "params": {"text": "x"}, "target": {"group": "G"}, "trigger": {"at": "09:00"}})",
     {}},
    {"BroadcastMeetsEveryMachine",
     115200,
     R"({"name": "A", "op": "scroll", "params": {"text": "x"}, "target": "all", "trigger": {"at": "09:00"}},
        {"name": "B", "op": "video", "params": {"source": 1}, "target": {"address": 4}, "trigger": {"at": "09:00"}})",
     {{0, 1, "L1", 4, at(9), 0, 1}}},
    // The same two sends half a minute apart: only a slow line is still busy.
    {"SlowLineStillBusy",
     1200,
     R"({"name": "A", "op": "picture", "params": {"file": "big.bmp"}, "target": {"address": 3}, "trigger": {"at": "09:00"}},
        {"name": "B", "op": "video", "params": {"source": 1}, "target": {"address": 3}, "trigger": {"at": "09:00:30"}})",
     {{0, 1, "L1", 3, at(9) + 30000, 0, 1}}},
    {"FastLineDoneInTime",
     115200,
     R"({"name": "A", "op": "picture", "params": {"file": "big.bmp"}, "target": {"address": 3}, "trigger": {"at": "09:00"}},
        {"name": "B", "op": "video", "params": {"source": 1}, "target": {"address": 3}, "trigger": {"at": "09:00:30"}})",
     {}},
    // Every two minutes a send of over three: each occurrence meets the one before it.
    {"RepeatOutrunsItself",
     1200,
     R"({"name": "A", "op": "picture", "params": {"file": "big.bmp"}, "target": {"address": 3}, "trigger": {"every": 2, "from": "09:00", "to": "09:10"}})",
     {{0, 0, "L1", 3, at(9, 2), 0, 5}}},
    {"CuesAreNotTimed",
     115200,
     R"({"name": "A", "op": "video", "params": {"source": 1}, "target": {"address": 3}, "trigger": "cue"},
        {"name": "B", "op": "video", "params": {"source": 1}, "target": {"address": 3}, "trigger": "cue"})",
     {}},
};

// Case names become test names.
INSTANTIATE_TEST_SUITE_P(PlanCheck, Overlaps, testing::ValuesIn(kOverlaps),
                         [](const auto& info) { return std::string(info.param.name); });

// The estimated seconds sit in the middle of the message, so only its start and end are compared.
TEST(PlanCheck, AnOverlapWarningNamesBothItemsTheLineAndTheMachine)
{
    QTemporaryDir dir;
    const PlanCheck got = check(
        dir,
        R"({"name": "早间通知", "op": "video", "params": {"source": 1}, "target": {"address": 3}, "trigger": {"at": "09:00"}},
        {"name": "票价", "op": "video", "params": {"source": 2}, "target": {"address": 3}, "trigger": {"at": "09:00"}})");
    ASSERT_EQ(got.warnings.size(), 1);
    EXPECT_TRUE(got.warnings[0].message().startsWith(
        QStringLiteral("第2项「票价」：在线路「L1」的3号机器上与第1项「早间通知」重叠：2026-12-17 09:00:00 "
                       "这一项到时间时，第1项「早间通知」（约需 ")))
        << got.warnings[0].message().toStdString();
    EXPECT_TRUE(got.warnings[0].message().endsWith(QStringLiteral(" 秒）还没发完")));
}

// Twelve sends at once give 12 × 11 / 2 = 66 pairs. The warnings are then kMaxOverlapsListed
// entries plus one closing summary.
TEST(PlanCheck, APlanThatOverlapsEverywhereSaysSoOnce)
{
    // Twelve sends to one machine at one time: 66 pairs, more than are listed.
    QStringList items;
    // Each item gets its own name, 第1条 to 第12条, because items with the same name are refused.
    for (int i = 0; i < 12; ++i)
        items
            << QStringLiteral(
                   R"({"name": "第%1条", "op": "video", "params": {"source": 1}, "target": {"address": 3}, "trigger": {"at": "09:00"}})")
                   .arg(i + 1);
    QTemporaryDir dir;
    const PlanCheck got = check(dir, items.join(u','));
    ASSERT_TRUE(got.plan);
    ASSERT_EQ(got.warnings.size(), kMaxOverlapsListed + 1);
    // The summary is the last warning, and it names the 50 it stopped at.
    EXPECT_EQ(got.warnings.last().message(), QStringLiteral("重叠的发送太多，只列出了前 50 处"));
}

} // namespace
