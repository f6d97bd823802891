#pragma once

#include <vector>

#include <QString>
#include <QStringList>

#include "graphics/raster.h"

// A font as the editors choose it. pixelHeight is the em height (the
// character height without internal leading).
struct FontChoice {
    QString family;
    int pixelHeight = 32;
    bool bold = false;
};

// Lines of one font on one white sheet, each with its character cell's
// top-left corner at (0, top).
struct TextSheet {
    struct Line {
        QString text;
        int top = 0;
    };
    int width = 0;
    int height = 0;
    FontChoice font;
    std::vector<Line> lines;
};

// Where a drawn sheet is cut: after its rightmost column holding ink under
// `edge`, rounded up to a multiple of `step`; `blank` columns wide when it
// holds none. The rows stay the sheet's.
struct SheetCut {
    InkRule edge;
    int step = 1;
    int blank = 0;
    int widthFor(std::optional<int> rightInk) const { return rightInk ? (*rightInk + step) / step * step : blank; }
};

// Where text becomes pixels. The renderers only ask for widths, the line
// pitch and black glyphs on a raster, so their geometry is testable without a font.
class GlyphPainter {
public:
    virtual ~GlyphPainter() = default;
    // Advance width of the line in pixels.
    virtual int lineWidth(const QString& line, const FontChoice& font) const = 0;
    // Distance from one message line to the next.
    virtual int linePitch(const FontChoice& font) const = 0;
    // Draws the line in black with its character cell's top-left corner at
    // (x, y); whatever falls outside the raster is cut off.
    virtual void draw(Raster& r, int x, int y, const QString& line, const FontChoice& font) const = 0;
    // The sheet's lines drawn one after another as draw() draws them, then
    // cut. This one draws on a raster of the whole sheet; a painter may do
    // the same with less memory, as long as every dot comes out the same.
    virtual Raster drawSheet(const TextSheet& sheet, const SheetCut& cut) const;
    // The visible characters of the text that no font at hand can draw (the
    // font itself or the ones the system falls back to), each once, in the
    // order they come. A painter that draws every character returns nothing.
    virtual QString missingCharacters(const QString& text, const FontChoice& font) const;
};

// The refusal for text whose characters no installed font can draw: a box or
// a blank in their place is not what the operator typed.
QString MissingCharactersRefusal(const QString& missing);

// The installed fonts, drawn without anti-aliasing so that every rule sees
// the same ink. Needs a QGuiApplication (captionctl makes an offscreen one).
const GlyphPainter& SystemGlyphs();

// Installed font families in the order the system reports them.
QStringList InstalledFontFamilies();
// The picture editor's "字体": non-ASCII names, then ASCII names but "@...",
// then the "@" names, each group in the given order.
QStringList PictureEditorFontOrder(const QStringList& families);
// The message editor's "字体": the same names sorted alphabetically.
QStringList MessageEditorFontOrder(const QStringList& families);
// The entry of a "字体" list to start on: the first family that holds Chinese
// glyphs (where family names are Latin, the first one is often a Latin font);
// the first entry when none does, -1 for an empty list.
int DefaultChineseFontIndex(const QStringList& families);
