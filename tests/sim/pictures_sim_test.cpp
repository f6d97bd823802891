// Picture frames built by the graphics module, taken by the simulated machine
// and drawn on its screen.
#include <gtest/gtest.h>

#include "graphics/fakeglyphs.h"
#include "graphics/picturemessage.h"
#include "graphics/staticpicture.h"
#include "sim/picturenotes.h"
#include "sim/screen.h"
#include "sim/simline.h"

namespace {

// The brightest ink with the alpha byte masked off, the way pixel() compares.
constexpr QRgb kBrightInk = 0xFFFFFF;

class PictureScreen : public ::testing::Test {
protected:
    void SetUp() override { machine().state().videoSource = 1; } // black: ink stands out
    Machine& machine() { return line.machines().front(); }
    // Renders the whole screen from the machine's state on each call and drops the alpha byte.
    QRgb pixel(int x, int y) { return screen::render(machine().state()).pixel(x, y) & 0xFFFFFF; }
    // All writes are joined and handed to one receive, so every frame in them arrives at the same
    // nowMs.
    void send(const QList<QByteArray>& writes, qint64 nowMs = 0)
    {
        QByteArray all;
        for (const QByteArray& w : writes)
            all += w;
        line.receive(all, 115200, nowMs);
    }
    // A 16 x 2 picture lit only at its top-left dot.
    static PreparedPicture dot()
    {
        // Packed with the not-white ink rule, only the black dot at (0, 0) becomes ink.
        PreparedPicture p;
        p.raster = Raster(16, 2);
        p.raster.set(0, 0, Raster::kBlack);
        p.rule = InkRule::notWhite();
        p.data = PackRows(p.raster, p.rule);
        return p;
    }
    // Builds the look from display fields given as text; a failed read marks the test failed and
    // returns a default look.
    static PictureLook look(int mode, int x, int y, int seconds = 0)
    {
        PictureDisplayFields f;
        f.offset = QString::number(x);
        f.position = QString::number(y);
        f.brightness = 0; // brightest ink, no background
        f.displayTime = QString::number(seconds);
        const auto look = ReadPictureLook(f, mode, nullptr);
        EXPECT_TRUE(look);
        return look.value_or(PictureLook{});
    }

    SimLine line{{{3, 115200, 15}}};
};

TEST_F(PictureScreen, LogoRestartsTheMachineAndStays)
{
    const int restarts = machine().state().restarts;
    // Sent as mode 6, the picture counts as a logo: the download adds one restart, and the dot is
    // still drawn at (100, 200) after it.
    send(StaticPictureWrites({}, dot(), look(6, 100, 200)));
    EXPECT_EQ(machine().state().restarts, restarts + 1);
    EXPECT_EQ(pixel(100, 200), kBrightInk);
    EXPECT_NE(pixel(101, 200), kBrightInk);
}

TEST_F(PictureScreen, TemporaryPictureGoesAfterItsTimeAndMovesWith8B)
{
    // The 2-second display started at 0 ms falls due at tick(2000), even though the picture was
    // moved at 500 ms.
    send(StaticPictureWrites({}, dot(), look(4, 100, 200, 2)), 0);
    EXPECT_EQ(pixel(100, 200), kBrightInk);
    send(PictureDisplayWrites({}, look(4, 200, 100)), 500);
    EXPECT_EQ(pixel(200, 100), kBrightInk);
    EXPECT_NE(pixel(100, 200), kBrightInk);
    EXPECT_TRUE(line.tick(2000));
    EXPECT_NE(pixel(200, 100), kBrightInk);
}

TEST_F(PictureScreen, ShownMessageScrollsInTheBar)
{
    const BlockGlyphs glyphs;
    MessageStripInput strip;
    strip.text = QStringLiteral("#");
    const PreparedMessage m = PrepareTextMessage(strip, MessageSize::Large, glyphs);
    ASSERT_TRUE(m.ok());
    send(PictureMessageWrites({}, m, 2, true));
    const MachineState& s = machine().state();
    EXPECT_EQ(s.shownMessageSlot, 2);
    const int top = s.scroll.verticalPosition;
    const int x = s.scroll.horizontalOffset;
    // A pixel 10 dots into the bar is compared with one 50 dots further right.
    EXPECT_NE(pixel(x + 10, top + 10), pixel(x + 60, top + 10)) << "the cell is lit, the bar beside it is not";
}

TEST(PictureNotes, MalformedTailAndShortBlocks)
{
    PreparedMessage m;
    m.size = MessageSize::Small;
    m.cells = 1;
    // The data is 128 bytes followed by the cell text, so byte 128 is the first byte of that text.
    m.data = QByteArray(128, '\0') + MessageCellText(1, false);
    QList<QByteArray> writes = PictureMessageWrites({}, m, 0, true);
    FrameDecoder decoder;
    // The first two writes together form one whole frame; the decoder is reused, as each feed is
    // taken in full.
    auto items = decoder.feed(writes.at(0) + writes.at(1));
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(PictureFrameNote(items.first()), QString());

    // Changing the first byte of the cell text makes the note report it malformed.
    m.data[128] = 0x02;
    writes = PictureMessageWrites({}, m, 0, true);
    items = decoder.feed(writes.at(0) + writes.at(1));
    ASSERT_EQ(items.size(), 1);
    EXPECT_TRUE(PictureFrameNote(items.first()).startsWith(QStringLiteral("note: message cell text malformed")));

    PreparedPicture p;
    p.raster = Raster(16, 2);
    p.data = QByteArray(4, '\0');
    const QList<QByteArray> pic = StaticPictureWrites({}, p, PictureLook{});
    // Only 2 of the 4 data bytes are fed; flush ends the frame, and the note gives both counts.
    decoder.feed(pic.at(0) + pic.at(1).left(2));
    items = decoder.flush();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(PictureFrameNote(items.first()), QStringLiteral("note: data block short, 2 of 4 bytes"));
}

} // namespace
