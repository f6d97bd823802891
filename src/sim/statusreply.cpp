// The machine's answers to the status read (0x84) and the static caption query (90 55 09).
#include "link/baudrates.h"
#include "protocol/fontsize.h"
#include "sim/machine.h"

namespace {

// Writes value big-endian into b[at] and b[at+1], keeping only its low 16 bits: 300 gives 0x01
// 0x2C. b must already be large enough, so every caller sizes its array first.
void put16(QByteArray& b, int at, int value)
{
    b[at] = char((value >> 8) & 0xFF);
    b[at + 1] = char(value & 0xFF);
}

// The six looks come in pairs that differ only in bit 5 (0x6D/0x4D, 0x71/0x51, 0x72/0x52).
bool isFixedLook(quint8 look)
{
    switch (look) {
    case 0x6D:
    case 0x4D:
    case 0x71:
    case 0x51:
    case 0x72:
    case 0x52: return true;
    default: return false;
    }
}

// The looks that have no brightness of their own are reported with bit 7 set.
quint8 reportedLook(quint8 look)
{
    // For example 0x4D is reported as 0xCD; any look outside the six passes through unchanged.
    return isFixedLook(look) ? quint8(look | 0x80) : look;
}

// Width in bytes of eight dots each, and height in dots.
struct TextBox {
    int widthBytes = 0;
    int height = 0;
};

// The dot box a static text takes on the screen.
TextBox textBox(const StaticTextContent& t)
{
    const int dots = protocol::FontDots(t.fontSize);
    // Lines are split at FF. A line of n code bytes holds (n+1)/2 characters, since each character
    // takes two bytes. If FontDots gave 16, lines of 4 and 2 bytes would give width 2*16/8 = 4 and
    // height 2*16 + lineSpacing. Empty code still counts as one line: width 0, height one font.
    const QList<QByteArray> lines = t.code.split('\xFF');
    int longest = 0;
    for (const QByteArray& line : lines)
        longest = std::max<int>(longest, int((line.size() + 1) / 2));
    const int count = int(lines.size());
    return {longest * dots / 8, count * dots + (count - 1) * t.lineSpacing};
}

} // namespace

// The scroll text length goes first, big-endian, then the font size; it tells the reader how many
// bytes of scroll text come before statusBody's 39-byte block.
QByteArray Machine::statusHeader() const
{
    QByteArray h(3, '\0');
    put16(h, 0, int(m_state.scrollText.size()));
    h[2] = char(m_state.scrollFontSize);
    return h;
}

QByteArray Machine::statusBody() const
{
    const MachineState& s = m_state;
    // Fields that are not set, such as 28..34 when there is no static caption, stay zero.
    QByteArray b(39, '\0');
    b[0] = char(s.scroll.countCode);
    put16(b, 1, s.scroll.verticalPosition);
    b[3] = char(s.scroll.brightness);
    b[4] = char(s.scroll.barEffect);
    b[5] = char(s.scroll.barAbove);
    b[6] = char(s.scroll.barBelow);
    // displayItems is split: bits 0-1 go to byte 7 and bit 2 to byte 36.
    b[7] = char(s.displayItems & 3);
    b[8] = char(s.scroll.speed);
    b[9] = char(s.scroll.horizontalOffset);
    // 10..12 and 15..18 are the machine's own: video, switch, close time, identity.
    b[10] = char(s.videoSource);
    b[11] = char(s.noVideoFallback);
    b[12] = char(s.captionsOn ? 1 : 0);
    put16(b, 13, s.scroll.pauseSeconds);
    put16(b, 15, s.autoCloseSeconds);
    b[17] = char(s.version);
    // The rate is sent as its index in the baudrates table, not as the rate itself.
    b[18] = char(baudrates::indexOf(s.baud));
    const PictureContent* powerOnPicture =
        s.powerOnStatic.kind == StaticCaption::Kind::Picture ? &s.powerOnStatic.picture : nullptr;
    // Zero unless the power-on static caption is a picture.
    put16(b, 19, powerOnPicture ? powerOnPicture->displaySeconds : 0);
    b[21] = char(s.logo.widthBytes);
    put16(b, 22, s.logo.height);
    b[24] = char(s.logo.place.horizontalOffset);
    put16(b, 25, s.logo.place.verticalPosition);
    b[27] = char(reportedLook(s.logo.place.look));
    const StaticCaption& c = s.staticCaption;
    if (c.kind == StaticCaption::Kind::Picture) {
        b[28] = char(c.picture.widthBytes);
        put16(b, 29, c.picture.height);
        b[31] = char(c.picture.place.horizontalOffset);
        put16(b, 32, c.picture.place.verticalPosition);
        b[34] = char(reportedLook(c.picture.place.look));
    } else if (c.kind == StaticCaption::Kind::Text) {
        // A text caption stores no size, so its box is worked out from its code.
        const TextBox box = textBox(c.text);
        b[28] = char(box.widthBytes);
        put16(b, 29, box.height);
        b[31] = char(c.text.place.horizontalOffset);
        put16(b, 32, c.text.place.verticalPosition);
        b[34] = char(reportedLook(c.text.place.look));
    }
    // Kind codes 1 (text) and 2 (picture) match the first byte of staticCaptionInfo.
    b[35] = char(c.kind == StaticCaption::Kind::Text ? 1 : c.kind == StaticCaption::Kind::Picture ? 2 : 0);
    b[36] = char((s.displayItems >> 2) & 1);
    // Only the low byte of the restart count is sent, so it wraps at 256.
    b[37] = char(s.restarts & 0xFF);
    b[38] = char(s.scroll.intermission ? 1 : 0);
    // The scroll text comes before the fixed block.
    return s.scrollText + b;
}

// A 4-byte head: for text, 1, a font marker, the code length, then the code; for a picture, 2, its
// width and height with no dot data; otherwise four zeros.
QByteArray Machine::staticCaptionInfo() const
{
    const StaticCaption& c = m_state.staticCaption;
    QByteArray info(4, '\0');
    if (c.kind == StaticCaption::Kind::Text) {
        info[0] = 1;
        // Font size 1 gives 0x20; every other size gives 0x30.
        info[1] = char(c.text.fontSize == 1 ? 0x20 : 0x30);
        put16(info, 2, int(c.text.code.size()));
        return info + c.text.code;
    }
    if (c.kind == StaticCaption::Kind::Picture) {
        info[0] = 2;
        info[1] = char(c.picture.widthBytes);
        put16(info, 2, c.picture.height);
    }
    return info;
}
