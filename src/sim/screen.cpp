/*
 * Renders a MachineState into a kWidth by kHeight image in layers: the video background first,
 * then, only when captions are on, the logo, the static text or picture, and the scrolling
 * caption, each gated by a displayItems bit, so later layers cover earlier ones. Colour helpers
 * turn state bytes into colours, paintDots draws 1-bit dot matrices and paintCode draws two-byte
 * character code with replaced glyphs. save renders, encodes a PNG in memory and writes it through
 * SettingsFolder.
 */
#include "sim/screen.h"

#include <QBuffer>
#include <QFont>
#include <QPainter>

#include "protocol/fontsize.h"
#include "settings/settingsfolder.h"
#include "text/codepage.h"

namespace screen {

namespace {

// Sources 1 to 8 have fixed colours; any other value returns an invalid QColor, which paintVideo
// takes as external video.
QColor videoColour(quint8 source)
{
    switch (source) {
    case 1: return Qt::black;
    case 2: return QColor(0, 0, 200);
    case 3: return QColor(200, 0, 0);
    case 4: return QColor(160, 0, 160);
    case 5: return QColor(0, 160, 0);
    case 6: return QColor(0, 180, 180);
    case 7: return QColor(220, 220, 0);
    case 8: return Qt::white;
    default: return QColor(); // external video
    }
}

// Background index 0..16: blue, green and grey in four transparencies, four
// covering colours, and none.
QColor backgroundColour(int index)
{
    static const int kAlpha[4] = {200, 150, 100, 60};
    // For 0 to 11 the group of four picks the colour and index % 4 the alpha, e.g. 6 gives green
    // at alpha kAlpha[2] = 100.
    if (index >= 0 && index < 12) {
        QColor c = index < 4 ? QColor(0, 0, 255) : index < 8 ? QColor(0, 160, 0) : QColor(128, 128, 128);
        c.setAlpha(kAlpha[index % 4]);
        return c;
    }
    switch (index) {
    case 12: return QColor(0, 0, 200);
    case 13: return QColor(0, 100, 0);
    case 14: return QColor(100, 100, 100);
    case 15: return Qt::black;
    // Index 16 and any out-of-range index give no background.
    default: return Qt::transparent;
    }
}

QColor brightnessColour(int brightness)
{
    static const int kLevel[4] = {255, 215, 170, 125};
    // Clamped so out-of-range brightness cannot index past the table; 0 is full white and 3 is
    // grey 125.
    const int v = kLevel[std::clamp(brightness, 0, 3)];
    return QColor(v, v, v);
}

struct Look {
    QColor ink;
    QColor background;
};

// The brightness / background byte of static texts, pictures and the logo.
Look lookOf(quint8 look)
{
    const QColor lightYellow(255, 255, 140), darkYellow(200, 180, 0);
    // Six listed bytes have fixed yellow looks; any other splits into bits 5-6 for brightness and
    // the low five bits for background, e.g. 0x2C gives brightness 1 (grey 215) on background 12;
    // bit 7 is not used on that path.
    switch (look) {
    case 0x6D: return {lightYellow, Qt::black};
    case 0x4D: return {darkYellow, Qt::black};
    case 0x71: return {lightYellow, QColor(0, 100, 0)};
    case 0x51: return {darkYellow, QColor(0, 100, 0)};
    case 0x72: return {lightYellow, Qt::transparent};
    case 0x52: return {darkYellow, Qt::transparent};
    default: return {brightnessColour((look >> 5) & 3), backgroundColour(look & 0x1F)};
    }
}

void paintVideo(QPainter& p, const MachineState& s)
{
    const QColor c = videoColour(s.videoSource);
    // A valid colour fills the whole screen and nothing more is drawn.
    if (c.isValid()) {
        p.fillRect(0, 0, kWidth, kHeight, c);
        return;
    }
    // External video: a calm picture that is plainly not one of the internal colours.
    QLinearGradient g(0, 0, kWidth, kHeight);
    g.setColorAt(0, QColor(60, 80, 100));
    g.setColorAt(1, QColor(110, 120, 90));
    p.fillRect(0, 0, kWidth, kHeight, g);
    p.setPen(QColor(255, 255, 255, 60));
    QFont f(QStringLiteral("WenQuanYi Micro Hei"));
    f.setPixelSize(28);
    p.setFont(f);
    p.drawText(QRect(0, 0, kWidth, 120), Qt::AlignCenter, QStringLiteral("外部视频"));
}

// Draws a 1-bit dot matrix (rows of widthBytes, leftmost dot in bit 7).
void paintDots(QPainter& p, int x, int y, const QByteArray& rows, int widthBytes, int height, const QColor& ink)
{
    if (widthBytes <= 0 || height <= 0)
        return;
    // Starts transparent so unset dots let the layers below show through.
    QImage img(widthBytes * 8, height, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    const QRgb rgb = ink.rgba();
    for (int row = 0; row < height; ++row) {
        for (int col = 0; col < widthBytes * 8; ++col) {
            const qsizetype i = qsizetype(row) * widthBytes + col / 8;
            // Dot col of a row is bit 0x80 >> (col % 8) of byte col / 8, e.g. col 10 is mask 0x20
            // of byte 1; bytes past the end of rows leave dots unset, so short data draws a
            // partial matrix.
            if (i < rows.size() && (static_cast<quint8>(rows.at(i)) & (0x80 >> (col % 8))))
                img.setPixel(col, row, rgb);
        }
    }
    p.drawImage(x, y, img);
}

// One line of caption code in the built-in font: a replaced glyph where the
// machine was given one, else the character drawn at the font's size.
int paintCode(QPainter& p, int x, int y, const QByteArray& code, int dots, const QColor& ink,
              const std::map<int, QByteArray>& glyphs)
{
    QFont f(QStringLiteral("WenQuanYi Micro Hei"));
    // The font is 7/8 of the cell, e.g. 48-dot cells get 42-pixel characters.
    f.setPixelSize(dots * 7 / 8);
    p.setFont(f);
    p.setPen(ink);
    for (qsizetype i = 0; i < code.size(); i += 2) {
        const QByteArray pair = code.mid(i, 2);
        // Each key is the pair read big-endian; a lone trailing byte gets -1 and so never finds a
        // glyph.
        const int key = pair.size() == 2 ? (quint8(pair.at(0)) << 8) | quint8(pair.at(1)) : -1;
        const auto glyph = glyphs.find(key);
        // Replaced glyphs are used only at 48 dots, as 6 bytes by 48 rows; other sizes always draw
        // the font's character.
        if (dots == 48 && glyph != glyphs.end()) {
            paintDots(p, x, y, glyph->second, 6, 48, ink);
        } else {
            p.drawText(QRect(x, y, dots, dots), Qt::AlignCenter, cp936::decode(pair));
        }
        // Each pair advances one cell; the return is x after the last cell.
        x += dots;
    }
    return x;
}

void paintScroll(QPainter& p, const MachineState& s)
{
    const ScrollSettings& c = s.scroll;
    // A shown message slot takes the place of the scroll text, and its own size sets the dot
    // height.
    const bool message = s.shownMessageSlot >= 0;
    const int dots = protocol::FontDots(message ? s.shownMessageSize : s.scrollFontSize);
    const int top = c.verticalPosition;
    // The bar runs barAbove above the text top and barBelow below the text, e.g. 24 dots with 4
    // and 4 fills 32 rows starting 4 above top.
    p.fillRect(0, top - c.barAbove, kWidth, dots + c.barAbove + c.barBelow, backgroundColour(c.barEffect));
    const QColor ink = brightnessColour(c.brightness);
    int x = c.horizontalOffset;
    if (message) {
        // Size 1 selects the small bank; any other size the large one.
        const auto& bank = s.shownMessageSize == 1 ? s.smallMessages : s.largeMessages;
        const MessageSlot& m = bank[size_t(s.shownMessageSlot)];
        // Each cell is a square dot matrix, e.g. 32 dots give 32 * 32 / 8 = 128 bytes.
        const int cellBytes = dots * dots / 8;
        // Cells stop at the right edge; the scroll offset counts in single dots, unlike static
        // text.
        for (int cell = 0; cell < m.cells && x < kWidth; ++cell, x += dots)
            paintDots(p, x, top, m.data.mid(qsizetype(cell) * cellBytes, cellBytes), dots / 8, dots, ink);
        return;
    }
    paintCode(p, x, top, s.scrollText, dots, ink, s.glyphs);
}

void paintStaticText(QPainter& p, const StaticTextContent& t, const std::map<int, QByteArray>& glyphs)
{
    const int dots = protocol::FontDots(t.fontSize);
    // A 0xFF byte separates lines.
    const QList<QByteArray> lines = t.code.split('\xFF');
    int longest = 0;
    for (const QByteArray& line : lines)
        longest = std::max<int>(longest, int((line.size() + 1) / 2));
    // n lines plus n - 1 gaps of lineSpacing.
    const int height = int(lines.size()) * dots + int(lines.size() - 1) * t.lineSpacing;
    // The horizontal offset counts in steps of 8 dots.
    const int x = t.place.horizontalOffset * 8;
    const Look look = lookOf(t.place.look);
    p.fillRect(x, t.place.verticalPosition, longest * dots, height, look.background);
    int y = t.place.verticalPosition;
    for (const QByteArray& line : lines) {
        paintCode(p, x, y, line, dots, look.ink, glyphs);
        y += dots + t.lineSpacing;
    }
}

void paintPicture(QPainter& p, const PictureContent& pic)
{
    const Look look = lookOf(pic.place.look);
    // The picture's horizontal offset is used in dots directly, not in steps of 8 as for static
    // text.
    p.fillRect(pic.place.horizontalOffset, pic.place.verticalPosition, pic.widthBytes * 8, pic.height, look.background);
    paintDots(p, pic.place.horizontalOffset, pic.place.verticalPosition, pic.rows, pic.widthBytes, pic.height,
              look.ink);
}

} // namespace

QImage render(const MachineState& s)
{
    // The image is opaque, so semi-transparent backgrounds blend onto the video layer.
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    QPainter p(&img);
    paintVideo(p, s);
    // displayItems bit 4 enables the logo, bit 2 the static caption, bit 1 the scroll; painting in
    // this order keeps the scroll on top.
    if (s.captionsOn) {
        if ((s.displayItems & 4) && s.logo.present())
            paintPicture(p, s.logo);
        if (s.displayItems & 2) {
            if (s.staticCaption.kind == StaticCaption::Kind::Text)
                paintStaticText(p, s.staticCaption.text, s.glyphs);
            else if (s.staticCaption.kind == StaticCaption::Kind::Picture)
                paintPicture(p, s.staticCaption.picture);
        }
        // The scroll bar is painted only when there is text or a shown message.
        if ((s.displayItems & 1) && (!s.scrollText.isEmpty() || s.shownMessageSlot >= 0))
            paintScroll(p, s);
    }
    // The painter must finish before the image is returned.
    p.end();
    return img;
}

bool save(const MachineState& state, const QString& path)
{
    const QImage img = render(state);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Encoding to memory first means a failed encode leaves the file untouched.
    if (!img.save(&buffer, "PNG"))
        return false;
    // Replaced whole, so the screen never shows half a picture and a full disk keeps the last one.
    return SettingsFolder::writeBytes(path, png);
}

} // namespace screen
