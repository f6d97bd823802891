/*
 * Checks how caption and picture settings are written to and read from the save folder. It covers
 * per-mode editor texts, the static-text parameter files, the static-text settings file and the
 * 16-slot shortcut record. Files hold code-page bytes separated by CR LF, and names are matched
 * without regard to case. Readers either refuse malformed content or stop at its first bad line.
 */
#include <gtest/gtest.h>

#include <optional>

#include <QDir>
#include <QTemporaryDir>

#include "captions/modetextfiles.h"
#include "captions/modetexts.h"
#include "captions/poweron.h"
#include "captions/statictextsettings.h"
#include "graphics/picturemessage.h"
#include "graphics/picturesettings.h"
#include "support/linefixture.h"
#include "settings/settingsfolder.h"

namespace {

class SettingsFilesTest : public ::testing::Test {
protected:
    // Returns the raw bytes of a save file, so tests see the code-page encoding rather than
    // decoded text.
    QByteArray bytes(const QString& name) { return fileBytes(folder.savePath(name)); }
    QTemporaryDir dir;
    SettingsFolder folder{dir.path()};
};

TEST_F(SettingsFilesTest, SaveModeTextsWritesOnlyTheModesSentThisRun)
{
    ModeTexts texts;
    texts.text = {QStringLiteral("滚动\r\n大"), QStringLiteral("never sent"), QStringLiteral("静止"), QString()};
    // Mode 1 was not sent this run and mode 3's text is empty; neither gets a file.
    texts.sent = {true, false, true, true};
    StaticTextParams large;
    large.brightness = 5;
    large.spacing = 16;
    large.offset = 72;
    large.position = QStringLiteral("590");
    large.background = 3;
    large.bold = false;
    StaticTextParams small;
    small.horizontal = false;
    small.fontIndex = 12;
    ASSERT_TRUE(SaveModeTexts(folder, texts, {large, small}));

    EXPECT_EQ(bytes("Fszk_Gdd.TXT"), QByteArray("\xB9\xF6\xB6\xAF\r\n\xB4\xF3"));
    EXPECT_FALSE(SettingsFolder::exists(folder.savePath("Fszk_Gdx.TXT")));
    EXPECT_EQ(bytes("Fszk_jzd.TXT"), QByteArray("\xBE\xB2\xD6\xB9"));
    EXPECT_FALSE(SettingsFolder::exists(folder.savePath("Fszk_jzx.TXT"))); // empty text: nothing written
    EXPECT_EQ(bytes("jz_zkda_cs.txt"), QByteArray("255\r\n0\r\n5\r\n32\r\n16\r\n72\r\n590\r\n60\r\n0\r\n3\r\n0"));
    EXPECT_EQ(bytes("jz_zkxia_cs.txt"), QByteArray("0\r\n12\r\n0\r\n32\r\n5\r\n3\r\n150\r\n60\r\n0\r\n16\r\n1"));
    EXPECT_EQ(QDir(folder.saveDir()).entryList(QDir::Files).size(), 4);

    // Read back: the two-line text joins with CR LF, and the params file gives its seven settings.
    EXPECT_EQ(folder.loadValueFile("Fszk_Gdd"), QStringLiteral("滚动\r\n大"));
    // Mode 2 reads the large parameter file written above.
    const auto back = LoadStaticTextParams(folder, 2);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->brightness, 5);
    EXPECT_EQ(back->spacing, 16);
    EXPECT_EQ(back->offset, 72);
    EXPECT_EQ(back->position, QStringLiteral("590"));
    EXPECT_EQ(back->background, 3);
    EXPECT_FALSE(back->bold);
}

TEST_F(SettingsFilesTest, EditorTextOfAModeIsTheRememberedTextThenItsFileThenThePlaceholder)
{
    ASSERT_TRUE(folder.saveValueFile("fszk_gdx", QStringLiteral("小\r\n二"))); // names match without case
    ASSERT_TRUE(folder.saveValueFile("Fszk_jzx", QStringLiteral("静小")));
    struct Case {
        int mode;
        QString remembered;
        std::optional<QString> shown;
    };
    // For each mode the lookup takes the text remembered this run, then the mode's file, then a
    // built-in placeholder for mode 2. nullopt tells the caller to leave the editor as it is.
    const Case cases[] = {
        {0, QString(), std::nullopt}, // nothing anywhere: the editor keeps what it shows
        {0, QStringLiteral("本次"), QStringLiteral("本次")},
        {1, QString(), QStringLiteral("小\r\n二")},
        {1, QStringLiteral("本次"), QStringLiteral("本次")},
        {2, QString(), QStringLiteral("静止内置大号字库")},
        {3, QString(), QStringLiteral("静小")},
        {3, QStringLiteral("本次"), QStringLiteral("本次")},
        {4, QStringLiteral("本次"), std::nullopt}, // picture modes keep no editor text
    };
    for (const Case& c : cases)
        EXPECT_EQ(ModeEditorText(c.mode, c.remembered, folder), c.shown) << c.mode << c.remembered.toStdString();

    // Before Fszk_Gdd exists the startup text is a built-in greeting. Once the file is saved, both
    // the startup text and mode 0's editor text come from it.
    EXPECT_EQ(StartupScrollText(folder), QStringLiteral("欢迎使用多功能彩色滚动字幕机。"));
    ASSERT_TRUE(folder.saveValueFile("Fszk_Gdd", QStringLiteral("上次")));
    EXPECT_EQ(StartupScrollText(folder), QStringLiteral("上次"));
    EXPECT_EQ(ModeEditorText(0, QString(), folder), QStringLiteral("上次"));
}

TEST_F(SettingsFilesTest, StaticTextParamsOfAnotherLengthOrWithBadValuesChangeNothing)
{
    // The default parameters, split into eleven lines, are the known-good base for the malformed
    // variants.
    const QStringList good = CaptureStaticTextParams({}).split("\r\n");
    ASSERT_EQ(good.size(), 11);
    EXPECT_TRUE(ParseStaticTextParams(good));
    EXPECT_FALSE(ParseStaticTextParams(good.mid(0, 10)));
    EXPECT_FALSE(ParseStaticTextParams(QStringList(good) << "x"));
    // 99 is refused on each of these lines and 600 on the position line, while an empty position
    // line reads back as an empty box.
    for (int line : {2, 4, 5, 9, 10}) {
        QStringList bad = good;
        bad[line] = "99";
        EXPECT_FALSE(ParseStaticTextParams(bad)) << line;
    }
    QStringList bad = good;
    bad[6] = "600";
    EXPECT_FALSE(ParseStaticTextParams(bad));

    // An empty vertical position box is saved as an empty line and comes back as one.
    QStringList emptyPosition = good;
    emptyPosition[6].clear();
    emptyPosition[2] = "7";
    const auto read = ParseStaticTextParams(emptyPosition);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->position, QString());
    EXPECT_EQ(read->brightness, 7);
}

TEST_F(SettingsFilesTest, StaticTextSettingsRoundTripAndStopAtTheFirstBadLine)
{
    // The five lines hold spacing, offset, position, brightness and background in that order, as
    // the reads below confirm.
    ASSERT_TRUE(SaveStaticTextSettings(folder, {7, 12, QStringLiteral("200"), 4, 9}));
    EXPECT_EQ(bytes("jz_char_cs.txt"), QByteArray("7\r\n12\r\n200\r\n4\r\n9"));
    auto read = LoadStaticTextSettings(folder);
    EXPECT_EQ(read.spacing, 7);
    EXPECT_EQ(read.position, QStringLiteral("200"));
    EXPECT_EQ(read.background, 9);

    // Reading stops at the bad fourth line. The lines before it are kept, with 0150 read as 150,
    // and the valid fifth line is never read.
    SettingsFolder::writeText(folder.savePath("jz_char_cs.txt"), "3\r\n4\r\n0150\r\nx\r\n1");
    read = LoadStaticTextSettings(folder);
    EXPECT_EQ(read.spacing, 3);
    EXPECT_EQ(read.offset, 4);
    EXPECT_EQ(read.position, QStringLiteral("150"));
    EXPECT_FALSE(read.brightness);
    EXPECT_FALSE(read.background);

    SettingsFolder::writeText(folder.savePath("jz_char_cs.txt"), "3\r\n4\r\n150\r\n1");
    // With four lines instead of five, nothing is read at all.
    EXPECT_FALSE(LoadStaticTextSettings(folder).spacing); // a missing line: nothing is read
}

TEST_F(SettingsFilesTest, ShortcutRecordFirstAndLaterSaves)
{
    const QString unknown = QStringLiteral("计算机无信息记录(设备端未知)");
    // PowerOnRecordText joins the text's lines with a space and records font 0 as the large font.
    // The first save fills slots 2 to 16 with the unknown-record placeholder, numbered with two
    // digits.
    auto lines = UpdateShortcutRecord(folder, 1, PowerOnRecordText(QStringLiteral("你好\r\nAB"), 0));
    ASSERT_TRUE(lines);
    QStringList expected{QStringLiteral("[01]:大号>> 你好 AB")};
    for (int k = 2; k <= 16; ++k)
        expected << QStringLiteral("[%1]:").arg(k, 2, 10, QLatin1Char('0')) + unknown;
    EXPECT_EQ(*lines, expected);
    const QByteArray first = bytes("ZhKj16.TXT");
    EXPECT_TRUE(first.startsWith("[01]:\xB4\xF3\xBA\xC5>> \xC4\xE3\xBA\xC3 AB\r\n[02]:"));
    EXPECT_TRUE(first.endsWith("\r\n[16]:\xBC\xC6\xCB\xE3\xBB\xFA\xCE\xDE\xD0\xC5\xCF\xA2\xBC\xC7\xC2\xBC("
                               "\xC9\xE8\xB1\xB8\xB6\xCB\xCE\xB4\xD6\xAA)"));

    // A later save changes its slot only; lines the PC wrote by hand stay.
    QStringList edited = expected;
    edited[4] = QStringLiteral("[05]:kept as is");
    // The record is written under a lower-case name, so the update must find it without regard to
    // case and keep hand-written lines as they are.
    SettingsFolder::writeText(folder.savePath("zhkj16.txt"), edited.join("\r\n"));
    lines = UpdateShortcutRecord(folder, 1, PowerOnRecordText(QStringLiteral("X"), 1));
    ASSERT_TRUE(lines);
    edited[0] = QStringLiteral("[01]:小号>> X");
    EXPECT_EQ(*lines, edited);
    EXPECT_EQ(SettingsFolder::readLines(folder.savePath("ZhKj16.TXT")).value(), edited);
    EXPECT_FALSE(bytes("ZhKj16.TXT").endsWith("\r\n"));

    // ShortcutSummary cuts each line to 35 characters.
    EXPECT_EQ(ShortcutSummary(*lines).split("\r\n").at(1), (QStringLiteral("[02]:") + unknown).left(35));
}

// Records and texts of a length an operator can reach are read back whole, so a
// later save does not put placeholders over them.
TEST_F(SettingsFilesTest, LongOperatorTextsSurviveTheNextSave)
{
    const QString caption(2000, u'字'); // the longest scrolling caption: 4000 bytes a line
    auto records = [&](int count) {
        QStringList lines;
        for (int k = 1; k <= count; ++k)
            lines << QStringLiteral("[%1]:").arg(k, 2, 10, QLatin1Char('0')) + caption;
        return lines;
    };

    // Each file is written straight to disk and then one slot or message is updated. The untouched
    // first and last entries must come back identical.
    ASSERT_TRUE(folder.ensureSaveDir());
    const QStringList shortcuts = records(16);
    SettingsFolder::writeText(folder.savePath("ZhKj16.TXT"), shortcuts.join("\r\n"));
    const auto updated = UpdateShortcutRecord(folder, 2, QStringLiteral("X"));
    ASSERT_TRUE(updated);
    EXPECT_TRUE(updated->at(0) == shortcuts.at(0));
    EXPECT_TRUE(updated->at(15) == shortcuts.at(15));

    const QStringList messages = records(30);
    SettingsFolder::writeText(folder.savePath("DXD.TXT"), messages.join("\r\n"));
    RecordMessage(folder, MessageSize::Large, 1, QStringLiteral("A"));
    EXPECT_TRUE(MessageStoreLines(folder, MessageSize::Large).at(29) == messages.at(29));

    const QString typed = QStringList(10, caption).join("\r\n"); // more than a send takes, still the operator's
    folder.writeSaveValue("Fszk_Gdd.TXT", typed);
    EXPECT_TRUE(StartupScrollText(folder) == typed);
    folder.writeSaveValue("pic_char.txt", typed);
    EXPECT_TRUE(LoadPictureEditorText(folder) == typed);
    // Reading these long files raises no folder notices.
    EXPECT_TRUE(folder.takeNotices().isEmpty());
}

} // namespace
