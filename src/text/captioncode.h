#pragma once

#include <QByteArray>
#include <QString>

// Caption code: the byte form of a text for the machine's built-in fonts.
// Every visible character becomes one two-byte GB2312 full-width code.
//
// Characters without a full-width form of their own (tab and the other
// control characters 0x00-0x10 apart from CR and LF, and the euro sign, the
// one single-byte character of code page 936 above 0x7F) become the
// full-width blank A1 A1, so that every character still takes two bytes and
// keeps its place in a wrapped static line.

// Trailing spaces, CRs and LFs are dropped (unless the text is nothing else);
// a CR and an LF each give A1, so an inner line break reads as one blank.
QByteArray EncodeCaptionText(const QString& text);

// As EncodeCaptionText, but every CR LF pair becomes the single byte FF, the
// line break of a static text.
QByteArray EncodeCaptionTextWithBreaks(const QString& text);

// The fewest bytes EncodeCaptionText gives for text, found without encoding:
// every UTF-16 unit but the trailing blanks gives at least one byte. Lets a
// length check refuse a huge text in linear time.
qsizetype CaptionLengthLowerBound(const QString& text);
