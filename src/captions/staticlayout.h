#pragma once

#include <QString>

class Operator;

// A static built-in-font text wrapped into screen lines (mode 2 large, 3 small).
struct StaticLayout {
    QString wrapped; // lines joined by CR LF
    int lines = 0;
    int longestLine = 0;  // characters
    int scanLines = 0;    // glyph rows plus spacing rows
    qint64 dotBytes = 0;  // dot data the machine has to hold
    bool tooTall = false; // more than the screen's 480 scan lines: a warning only
    bool tooBig = false;  // more than the 33152-byte dot buffer: refused
};

inline constexpr int kStaticScreenLines = 480;
inline constexpr int kStaticBufferBytes = 33152;

// Pure wrapping and measuring.
StaticLayout WrapStaticText(const QString& text, int mode, int lineSpacing);

// Wraps and tells the operator about the screen height and the buffer; returns
// the wrapped text, or the empty text when it does not fit the buffer.
QString LayoutStaticText(const QString& text, int mode, int lineSpacing, Operator& op);
