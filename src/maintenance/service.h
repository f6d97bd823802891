#pragma once

#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>

class Operator;
class SerialLink;
class SettingsFolder;

// The service functions beside the font download: single glyphs of the
// built-in font, diagnostic and caption-data reads, the video test and the
// product model. All of them address every machine except the caption-data read.

// ---- Glyphs ----
inline constexpr int kGlyphBytes = 288; // 48 x 48 dots
inline constexpr int kGlyphDigits = 2 * kGlyphBytes;
QString DefaultGlyphCharacter(); // "湾"

// "修改" takes gai.txt (an assembler listing), "恢复" backup_char.txt (bare digits).
enum class GlyphSource { Listing, Backup };
QString GlyphFileName(GlyphSource source); // "gai.txt" / "backup_char.txt"

// The 288 glyph bytes, or why none can be made.
struct GlyphData {
    QByteArray bytes;
    QString refusal;
};
// gai.txt as read (line ends included): everything before the first "DB" is
// skipped, then blanks, ";", line ends, a closing "H" and the "DB" words are
// dropped and the first 576 digits taken. Every number must give whole bytes
// ("0FFH" has three digits), and nothing else may stand among them.
GlyphData GlyphFromListing(const QString& text);
// backup_char.txt, its lines joined: the first 576 characters, all digits.
GlyphData GlyphFromDigits(const QString& text);

struct GlyphInput {
    QString character = DefaultGlyphCharacter(); // the glyph box
    GlyphSource source = GlyphSource::Listing;
};
// 5A 5B FF 48 c1 c2 and the 288 bytes, or the refusal.
struct GlyphFrames {
    QByteArray header;
    QByteArray glyph;
    QString refusal;
};
GlyphFrames PrepareGlyph(const SettingsFolder& folder, const GlyphInput& in);
// ReplaceGlyph: the two frames, drained, port closed. A refusal is shown and
// nothing is sent. True when both frames went out.
bool ReplaceGlyph(SerialLink& link, Operator& op, const SettingsFolder& folder, const GlyphInput& in);

// ---- Reads ----
inline constexpr int kServiceReadTimeoutMs = 250;
inline constexpr int kDiagnosticSelectors = 5;
// Reply length of diagnostic selector 0..4: 11, 6, 4096, 4096, 1.
int DiagnosticReplyLength(int selector);
// 5A 5B FF 89 s: the reply as ReplyText, or "Err". The answer must be
// followed by silence; a one-byte answer is asked twice and must agree.
// nullopt when the port could not be opened (already reported), the
// selector is outside 0..4, or the line sent noise ("应答无法识别", shown).
std::optional<QString> ReadDiagnostic(SerialLink& link, Operator& op, int selector);

inline constexpr int kCaptionDataBytes = 4096;
QString CaptionDataTitle(); // "字幕信息"
// 5A 5B a 1A 00 3F E0 00 10 00 with a from the address field: the 4096-byte
// reply as ReplyText, or "Err". An empty or unusable address sends nothing
// (the operator is told) and gives nullopt, as do a port failure and noise
// (more than 4096 bytes, or bytes too slow for an answer: "应答无法识别").
std::optional<QString> ReadCaptionData(SerialLink& link, Operator& op, const QString& addressText);

// ---- Video test ----
// "外屏", "内黑" ... "描边": the eleven sources and outline switches of 0x14.
QStringList VideoTestEntries();
// 5A 5B FF 14 v (five bytes, no queue byte), drained. False when nothing went out.
bool SendVideoTest(SerialLink& link, Operator& op, int entry);

// ---- Product model ----
inline const char* const kProductModelFile = "xinghao.txt";
QStringList ProductModelNames(); // "VR-201", "VR-202", "VR-203"
inline constexpr int kDesignProductModel = 1;
// Model 0 enables the address book's "地址说明" label and the picture
// message editor's vertical-adjust and zoom lists; 1 and 2 disable them.
inline bool ProductModelEnablesControls(int model)
{
    return model == 0;
}
// The model a saved file selects: "0" and "1" themselves, anything else 2;
// nullopt without the file.
std::optional<int> SavedProductModel(const SettingsFolder& folder);
// Rewrites xinghao.txt with the model's number, no line end. False on a write failure.
bool SaveProductModel(const SettingsFolder& folder, int model);
// Startup: the saved model, with the file rewritten to the same value; nullopt
// (nothing applied) without the file.
std::optional<int> RestoreProductModel(const SettingsFolder& folder);
