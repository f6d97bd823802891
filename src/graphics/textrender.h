#pragma once

#include <QString>
#include <QStringList>

#include "graphics/glyphs.h"
#include "graphics/raster.h"

// Text drawn as a static picture or logo.
struct TextPictureInput {
    QString text;                // lines separated by CR LF
    FontChoice font;             // pixelHeight: "字符点阵" D
    int extraHeight = 0;         // "增高" E
    int shift = 0;               // "字符垂直调整" V, pixels, minus = up
    int spacing = 5;             // "行距" S
    double twipsPerPixel = 15.0; // 96 dots per inch unless the screen says otherwise
};

// Text drawn as one scrolling message strip.
struct MessageStripInput {
    QString text;
    QString family;
    int stripHeight = 48; // H: 48 large, 32 small
    int zoom = 0;         // "缩放" Z
    int shift = 0;        // "字符垂直调整" V
    bool bold = false;
};

// Drawing surfaces are never made larger than this; anything that large is
// refused by the size limits anyway. A strip's refusal names its cell count,
// so the strip reaches far beyond the 94 cells a message may have.
inline constexpr int kMaxSurfaceSide = 2048;
inline constexpr int kMaxStripCells = 1000;

struct WidestLine {
    int width = 0;
    int index = 0;
};
WidestLine MeasureWidestLine(const QStringList& lines, const FontChoice& font, const GlyphPainter& glyphs);

// Width: the rightmost ink column + 1, rounded up to a multiple of 16; 0
// without ink (a dot size of 0 or less draws nothing).
Raster RenderTextPicture(const TextPictureInput& in, const GlyphPainter& glyphs = SystemGlyphs());
// Always whole H x H cells; one blank cell when nothing pure black was drawn.
Raster RenderMessageStrip(const MessageStripInput& in, const GlyphPainter& glyphs = SystemGlyphs());
// Character height of a strip: H / lines + Z.
int MessageCharacterHeight(const QString& text, int stripHeight, int zoom);

// Text turned into columns read from right to left (the editor's "文字纵排").
QString ToVerticalText(const QString& text);

// The list entries behind the renderers' parameters.
int TextPictureShift(int index);  // 121 entries: 2k - 120
int MessageShift(int index);      // 41 entries: k - 20
QStringList ExtraHeightEntries(); // "原形", "+1" ... "+60"
QStringList TextPictureShiftEntries();
QStringList MessageShiftEntries();
QStringList ZoomEntries();
