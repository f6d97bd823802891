/*
 * Checks the scroll-parameter record in three forms: the 13-byte frame sent to machines, the
 * 22-digit hex GDCS text in the save folder, and values loaded back from that file with fallbacks.
 * A send writes the header first, then the 13 bytes, and only a saving send rewrites GDCS.txt.
 */
#include "captions/scrollparams.h"

#include "support/linefixture.h"

namespace {

// Every case starts from default-constructed ScrollParameters, so changing a member's default
// changes the expected strings throughout this file.
ScrollParameters example()
{
    // The stored example: 不停滚动, 555, then 2, 3, 25, 12, 11, 1, 0, 7.
    return ScrollParameters{};
}

// Offset 63 becomes FC where the default offset of 1 gives 04, i.e. four times the offset. Pause
// 45000 is 0xAFC8, sent high byte first as the last two bytes.
TEST(ScrollParameterBytes, EncodeEachSetting)
{
    struct {
        const char* name;
        ScrollParameters p;
        const char* bytes;
    } cases[] = {
        {"defaults", example(), "1A022B0203190C0B04700F001E"},
        {"firstCountNoSave",
         [] {
             auto p = example();
             p.count = 0;
             p.save = false;
             return p;
         }(),
         "02022B0203190C0B04700E001E"},
        {"yellowIgnoresBackground",
         [] {
             auto p = example();
             p.brightness = 5;
             p.background = 10;
             return p;
         }(),
         "1A022B020D190C0B04700F001E"},
        {"yellowGreen",
         [] {
             auto p = example();
             p.brightness = 4;
             return p;
         }(),
         "1A022B030D190C0B04700F001E"},
        {"cycle10s",
         [] {
             auto p = example();
             p.fallback = 8;
             p.video = 3;
             return p;
         }(),
         "1A022B0203190C0B040311001E"},
        {"yellowScreenFallback",
         [] {
             auto p = example();
             p.fallback = 6;
             p.video = 1;
             return p;
         }(),
         "1A022B0203190C0B04610D001E"},
        {"offset63Pause45000",
         [] {
             auto p = example();
             p.offset = 63;
             p.pause = 45000;
             return p;
         }(),
         "1A022B0203190C0BFC700FAFC8"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScrollParameterBytes(c.p).toHex().toUpper(), QByteArray(c.bytes)) << c.name;
}

TEST(Gdcs, WritesAndReadsTheStoredValues)
{
    EXPECT_EQ(GdcsText(example()), QStringLiteral("18022B0203190C0B010007"));
    ScrollParameters base;
    base.position = 100;
    base.pause = 77;
    auto p = ParseGdcs(QStringLiteral("03012C051000000F3F071200"), base);
    EXPECT_FALSE(p); // 24 digits
    p = ParseGdcs(QStringLiteral("03012C051000000F3F0712"), base);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->count, 3);
    EXPECT_EQ(p->position, 300);
    EXPECT_EQ(p->brightness, 5);
    EXPECT_EQ(p->background, 16);
    EXPECT_EQ(p->speed, 15);
    EXPECT_EQ(p->offset, 63);
    EXPECT_EQ(p->video, 7);
    EXPECT_EQ(p->fallback, 18);
    // Pause has no place in the text, so it comes from base unchanged.
    EXPECT_EQ(p->pause, 77);
    EXPECT_EQ(GdcsText(*p), QStringLiteral("03012C051000000F3F0712"));

    // These are refused: an empty text, 21 digits, a first field of 0x19 (0x18 passes), and
    // position 0x024F = 591, one past the 590 CheckVerticalPosition accepts. So are a last field
    // of 0x13 (0x12 passed above), a non-hex digit and an embedded space.
    for (const char* bad : {"", "18022B0203190C0B01000", "19022B0203190C0B010007", "18024F0203190C0B010007",
                            "18022B0203190C0B010013", "18022B0203190C0B0100G7", "18022B0203190C0B01 007"})
        EXPECT_FALSE(ParseGdcs(QString::fromLatin1(bad), base)) << bad;
}

using ScrollParamsSendTest = LineTest;

TEST_F(ScrollParamsSendTest, HeaderWithQueueThenThirteenBytesAndTheFileWhenSaved)
{
    ScrollParameters p = example();
    ASSERT_TRUE(SendScrollParameters(link, op, folder, p, queueOf({4, 5})));
    // The header carries FF and count 02, then the queue 04 05 goes as a separate write.
    EXPECT_EQ(writes(), (QList<QByteArray>{hex("5A5BFF20020405"), hex("1A022B0203190C0B04700F001E")}));
    onLine();
    EXPECT_EQ(fileBytes(folder.savePath("GDCS.txt")), QByteArray("18022B0203190C0B010007"));
    EXPECT_EQ(op.notices(), QStringList{QStringLiteral("设置完成！")});

    // Without "保存" the file stays as it was and byte 10 has its lowest bit clear.
    peer.clearReceived();
    p.count = 0;
    p.save = false;
    ASSERT_TRUE(SendScrollParameters(link, op, folder, p, one(9)));
    // mid(2) skips the two writes of the first send. A single machine puts its number 09 in the
    // header with count 00 and needs no queue write.
    EXPECT_EQ(writes().mid(2), (QList<QByteArray>{hex("5A5B092000"), hex("02022B0203190C0B04700E001E")}));
    EXPECT_EQ(fileBytes(folder.savePath("GDCS.txt")), QByteArray("18022B0203190C0B010007"));
}

TEST_F(ScrollParamsSendTest, VideoSourceWithAndWithoutQueue)
{
    ASSERT_TRUE(SelectVideoSource(link, op, one(3), 7));
    ASSERT_TRUE(SelectVideoSource(link, op, queueOf({1, 2}), 2));
    // The source number follows command 14. The next byte is 00 for one machine or the count for a
    // queue, and the queue then follows as its own write.
    EXPECT_EQ(writes(), (QList<QByteArray>{hex("5A5B03140700"), hex("5A5BFF140202"), hex("0102")}));
    onLine();
    EXPECT_EQ(op.notices(), (QStringList{QStringLiteral("操作完成"), QStringLiteral("操作完成")}));
}

TEST(ScrollParameters, LoadFallsBackWhenTheFileIsMissingOrMalformed)
{
    QTemporaryDir dir;
    SettingsFolder folder(dir.path());
    ScrollParameters boxes;
    boxes.position = 400;
    EXPECT_FALSE(LoadScrollParameters(folder, boxes));
    folder.writeSaveValue("gdcs.TXT", "18022B02\r\n03190C0B010007\r\n"); // any case, lines joined
    auto p = LoadScrollParameters(folder, boxes);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->position, 555);
    folder.writeSaveValue("GDCS.txt", "nonsense");
    EXPECT_FALSE(LoadScrollParameters(folder, boxes));
    const ScrollParameters d = DefaultScrollLists(boxes);
    EXPECT_EQ(d.position, 400);
    // mid(6) skips the count and position digits. The rest matches the stored example, so the
    // defaults keep the boxes' position (400) and take the default ScrollParameters values for the
    // rest.
    EXPECT_EQ(GdcsText(d).mid(6), QStringLiteral("0203190C0B010007"));
}

} // namespace
