#include <gtest/gtest.h>

#include "sim/screen.h"

namespace {

QRgb pixel(const MachineState& s, int x, int y)
{
    return screen::render(s).pixel(x, y) & 0xFFFFFF;
}

MachineState withScrollText()
{
    MachineState s;
    s.videoSource = 2; // blue
    s.scrollText = QByteArray::fromHex("B0A1B0A2");
    s.scroll.verticalPosition = 300;
    s.scroll.barEffect = 15; // black cover
    return s;
}

TEST(Screen, ShowsVideoColourBarAndItsSwitches)
{
    MachineState s = withScrollText();
    EXPECT_EQ(pixel(s, 5, 5), 0x0000C8u);
    EXPECT_EQ(pixel(s, screen::kWidth - 2, 310), 0x000000u); // the bar across the screen

    s.captionsOn = false;
    EXPECT_EQ(pixel(s, screen::kWidth - 2, 310), 0x0000C8u);
    s.captionsOn = true;
    s.displayItems = 6; // scrolling off
    EXPECT_EQ(pixel(s, screen::kWidth - 2, 310), 0x0000C8u);
}

TEST(Screen, DrawsStaticPictureDotsAtTheirPlace)
{
    MachineState s;
    s.videoSource = 1; // black
    s.staticCaption.kind = StaticCaption::Kind::Picture;
    PictureContent& pic = s.staticCaption.picture;
    pic.widthBytes = 1;
    pic.height = 2;
    pic.rows = QByteArray::fromHex("8001"); // row 0: leftmost dot; row 1: rightmost dot
    pic.place = {100, 200, 0x10};           // brightest, no background
    EXPECT_EQ(pixel(s, 100, 200), 0xFFFFFFu);
    EXPECT_EQ(pixel(s, 101, 200), 0x000000u);
    EXPECT_EQ(pixel(s, 107, 201), 0xFFFFFFu);
}

TEST(Screen, StaticTextStandsOnItsBackground)
{
    MachineState s;
    s.videoSource = 1;
    s.staticCaption.kind = StaticCaption::Kind::Text;
    s.staticCaption.text.code = QByteArray::fromHex("A1A1"); // a full-width blank: only the background shows
    s.staticCaption.text.place = {2, 100, 0x0C};             // blue cover, offset 2 steps of 8 dots
    EXPECT_EQ(pixel(s, 2 * 8 + 10, 110), 0x0000C8u);
    EXPECT_EQ(pixel(s, 2 * 8 + 60, 110), 0x000000u);
}

} // namespace
