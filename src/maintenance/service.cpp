/*
 * Builds and sends the service frames: single-glyph replacement from a text file, diagnostic and
 * caption-data reads, the video test, and the saved product model. Glyph text goes from a file in
 * the program folder through GlyphFromListing or GlyphFromDigits into 288 bytes. PrepareGlyph then
 * pairs those bytes with a header carrying the character's two-byte code, and ReplaceGlyph sends
 * only what PrepareGlyph accepted. The reads close the port before they report an unrecognised
 * answer. Startup reads the product model back from a save file and rewrites that file.
 */
#include "maintenance/service.h"

#include <QRegularExpression>

#include "text/captioncode.h"
#include "link/addressing.h"
#include "link/seriallink.h"
#include "maintenance/answercheck.h"
#include "operator/operator.h"
#include "protocol/framebuilder.h"
#include "settings/settingsfolder.h"

namespace {

const QString kErrorTitle = QStringLiteral("错误");

// Both letter cases are accepted, and QByteArray::fromHex decodes both.
bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

// Blanks and tabs are named in words because they would be invisible between quotation marks.
QString describe(QChar c)
{
    if (c == u' ')
        return QStringLiteral("空格");
    if (c == u'\t')
        return QStringLiteral("制表符");
    return QStringLiteral("“") + c + QStringLiteral("”");
}

QString notEnoughDigits(const QString& file, qsizetype found)
{
    return QStringLiteral("%1 中只有%2个十六进制数字，一个字模需要%3个，未发送。")
        .arg(file)
        .arg(found)
        .arg(kGlyphDigits);
}

QString badCharacter(const QString& file, QChar c, const QString& where)
{
    return QStringLiteral("%1 中有不能识别的字符%2（%3），未发送。").arg(file, describe(c), where);
}

// left() trims a listing whose last word carried past 576 digits. For example, 574 digits plus the
// word "ABCD" make 578, which are cut to 576 and give 288 bytes.
GlyphData toBytes(const QString& digits)
{
    GlyphData d;
    d.bytes = QByteArray::fromHex(digits.left(kGlyphDigits).toLatin1());
    return d;
}

} // namespace

QString DefaultGlyphCharacter()
{
    return QStringLiteral("湾");
}

QString GlyphFileName(GlyphSource source)
{
    return source == GlyphSource::Listing ? QStringLiteral("gai.txt") : QStringLiteral("backup_char.txt");
}

GlyphData GlyphFromListing(const QString& text)
{
    const QString file = GlyphFileName(GlyphSource::Listing);
    // The first occurrence of "DB" marks the start of the data. Its two characters are skipped,
    // and everything after them is split into words.
    const qsizetype start = text.indexOf(QStringLiteral("DB"));
    if (start < 0)
        return {{}, file + QStringLiteral(" 中没有“DB”数据行，未发送。")};
    // "DB" counts only as a word of its own: dropped from inside a word it
    // would eat a glyph byte DB.
    static const QRegularExpression separators(QStringLiteral("[ ;\\r\\n]+"));
    QString digits;
    for (const QString& word : text.mid(start + 2).split(separators, Qt::SkipEmptyParts)) {
        // Collection stops once enough digits are in, so later text, valid or not, is never
        // checked.
        if (digits.size() >= kGlyphDigits)
            break;
        if (word == QStringLiteral("DB"))
            continue;
        QString w = word;
        // Only one trailing "H" is removed. A word that was just "H" becomes empty and is refused
        // below.
        if (w.endsWith(u'H'))
            w.chop(1);
        // Characters are checked before the length, so "0FGH" reports the G, not the digit count.
        for (QChar c : w) {
            if (!isHexDigit(c))
                return {{}, badCharacter(file, c, word)};
        }
        if (w.isEmpty() || w.size() % 2 != 0)
            return {{}, QStringLiteral("%1 中的“%2”不是整字节的十六进制数，未发送。").arg(file, word)};
        digits += w;
    }
    if (digits.size() < kGlyphDigits)
        return {{}, notEnoughDigits(file, digits.size())};
    return toBytes(digits);
}

GlyphData GlyphFromDigits(const QString& text)
{
    const QString file = GlyphFileName(GlyphSource::Backup);
    // Anything past the first 576 characters is ignored. Characters are checked first, so a short
    // file with a stray letter reports that letter, numbered from 1.
    const QString digits = text.left(kGlyphDigits);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (!isHexDigit(digits.at(i)))
            return {{}, badCharacter(file, digits.at(i), QStringLiteral("第%1个字符").arg(i + 1))};
    }
    if (digits.size() < kGlyphDigits)
        return {{}, notEnoughDigits(file, digits.size())};
    return toBytes(digits);
}

GlyphFrames PrepareGlyph(const SettingsFolder& folder, const GlyphInput& in)
{
    GlyphFrames f;
    if (in.character.isEmpty()) {
        f.refusal = QStringLiteral("请先输入要修改字模的字符。");
        return f;
    }
    // The first two bytes of the caption encoding are the font code. A character whose encoding is
    // shorter than two bytes cannot address a glyph.
    const QByteArray code = EncodeCaptionText(in.character).left(2);
    const QString name = GlyphFileName(in.source);
    const QString path = folder.programPath(name);
    if (code.size() < 2) {
        f.refusal = QStringLiteral("字符“%1”没有字库编码，未发送。").arg(in.character);
        return f;
    }
    // This is nullopt when the file does not exist or when readLines returns nullopt.
    const auto lines = SettingsFolder::exists(path) ? SettingsFolder::readLines(path) : std::nullopt;
    if (!lines) {
        f.refusal = QStringLiteral("找不到文件 ") + name + QStringLiteral("，未发送。");
        return f;
    }
    // The listing's line ends separate words; the backup's digits simply run on.
    const GlyphData data = in.source == GlyphSource::Listing ? GlyphFromListing(lines->join(u'\n'))
                                                             : GlyphFromDigits(lines->join(QString()));
    if (!data.refusal.isEmpty()) {
        f.refusal = data.refusal;
        return f;
    }
    // Every machine is addressed. The header carries the two code bytes, and the glyph follows as
    // a frame of its own.
    f.header = protocol::FrameBuilder(protocol::kAllMachines, protocol::Command::GlyphWrite).bytes(code).header();
    f.glyph = data.bytes;
    return f;
}

bool ReplaceGlyph(SerialLink& link, Operator& op, const SettingsFolder& folder, const GlyphInput& in)
{
    const GlyphFrames f = PrepareGlyph(folder, in);
    if (!f.refusal.isEmpty()) {
        op.message(f.refusal, kErrorTitle, Operator::Icon::Critical);
        return false;
    }
    // tryOpenPort signals success with 0.
    if (link.tryOpenPort(op) != 0)
        return false;
    // The glyph is written only after the header write succeeded.
    const bool sent = link.writeFrame(f.header) && link.writeFrame(f.glyph);
    // Draining before closePort waits for the written bytes to leave. After a failed write nothing
    // is waited for.
    if (sent)
        link.waitOutputDrained();
    link.closePort();
    return sent;
}

int DiagnosticReplyLength(int selector)
{
    static constexpr int kLengths[kDiagnosticSelectors] = {11, 6, 4096, 4096, 1};
    // -1 marks an unknown selector. ReadDiagnostic checks for it before opening the port, so a bad
    // selector sends nothing.
    return selector >= 0 && selector < kDiagnosticSelectors ? kLengths[selector] : -1;
}

std::optional<QString> ReadDiagnostic(SerialLink& link, Operator& op, int selector)
{
    const int n = DiagnosticReplyLength(selector);
    if (n < 0 || link.tryOpenPort(op) != 0)
        return std::nullopt;
    // A one-byte answer is any byte a line carries: it is asked twice.
    const answercheck::Checked c =
        answercheck::Ask(link,
                         protocol::frameHeader(protocol::kAllMachines, protocol::Command::DiagnosticRead,
                                               {static_cast<quint8>(selector)}),
                         n, kServiceReadTimeoutMs, n == 1);
    // The port is closed before any message box appears.
    link.closePort();
    if (c.unrecognised) {
        answercheck::ShowUnrecognised(op, c.reads);
        return std::nullopt;
    }
    // A recognised but incomplete answer yields the text "Err", not nullopt.
    return c.whole() ? SerialLink::toReplyText(c.bytes) : QStringLiteral("Err");
}

QString CaptionDataTitle()
{
    return QStringLiteral("字幕信息");
}

std::optional<QString> ReadCaptionData(SerialLink& link, Operator& op, const QString& addressText)
{
    const auto address = AddressFieldValue(addressText);
    if (!address) {
        const FieldCheck verdict = CheckAddressField(addressText);
        // When the check accepts the text but no address value comes out, the operator is asked to
        // type an address. Otherwise the check's own message is shown.
        op.message(verdict.accepted ? QStringLiteral("请先在指定地址框中输入设备地址。") : verdict.message, kErrorTitle,
                   Operator::Icon::Critical);
        return std::nullopt;
    }
    if (!link.openPort(op))
        return std::nullopt;
    // The answer stays default-constructed if the request cannot be written, and the port is
    // closed either way.
    SerialLink::Answer answer;
    if (link.writeFrame(protocol::frameHeader(*address, protocol::Command::CaptionDataRead,
                                              {0x00, 0x3F, 0xE0, 0x00, 0x10, 0x00}))) {
        // Draining first makes the reply timeout count from the request's last byte on the line,
        // not from when the system accepted it.
        link.waitOutputDrained();
        answer = link.readAnswer(kCaptionDataBytes, kServiceReadTimeoutMs);
    }
    link.closePort();
    if (answer.noise) {
        answercheck::ShowUnrecognised(op, {answer.received});
        return std::nullopt;
    }
    return answer.whole() ? SerialLink::toReplyText(answer.bytes) : QStringLiteral("Err");
}

QStringList VideoTestEntries()
{
    return {QStringLiteral("外屏"),   QStringLiteral("内黑"),   QStringLiteral("内蓝"), QStringLiteral("内红"),
            QStringLiteral("内品红"), QStringLiteral("内绿"),   QStringLiteral("内青"), QStringLiteral("内黄"),
            QStringLiteral("内白"),   QStringLiteral("不描边"), QStringLiteral("描边")};
}

bool SendVideoTest(SerialLink& link, Operator& op, int entry)
{
    // The list size bounds the entry, and the entry index itself is the byte sent, so the list
    // order is the wire order: "描边" at index 10 sends 10.
    if (entry < 0 || entry >= VideoTestEntries().size() || !link.openPort(op))
        return false;
    const bool sent = link.writeFrame(
        protocol::frameHeader(protocol::kAllMachines, protocol::Command::VideoSource, {static_cast<quint8>(entry)}));
    if (sent)
        link.waitOutputDrained();
    link.closePort();
    return sent;
}

QStringList ProductModelNames()
{
    return {QStringLiteral("VR-201"), QStringLiteral("VR-202"), QStringLiteral("VR-203")};
}

std::optional<int> SavedProductModel(const SettingsFolder& folder)
{
    // The value is compared exactly as it is read back.
    const auto first = folder.readSaveValue(QString::fromLatin1(kProductModelFile));
    if (!first)
        return std::nullopt;
    if (*first == QStringLiteral("0"))
        return 0;
    if (*first == QStringLiteral("1"))
        return 1;
    // Any other content, such as "2" or "7", selects model 2.
    return 2;
}

bool SaveProductModel(const SettingsFolder& folder, int model)
{
    // The result of ensureSaveDir is not used; only writeText's result is returned.
    folder.ensureSaveDir();
    return SettingsFolder::writeText(folder.savePath(QString::fromLatin1(kProductModelFile)), QString::number(model));
}

std::optional<int> RestoreProductModel(const SettingsFolder& folder)
{
    const auto model = SavedProductModel(folder);
    // Rewriting normalises the file: a saved "7" loads as 2 and is written back as "2".
    if (model)
        SaveProductModel(folder, *model);
    return model;
}
