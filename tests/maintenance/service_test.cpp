/*
 * Tests the maintenance services that run over the fixture's scripted serial peer, plus the pure
 * glyph parsers and the product-model file. The glyph helpers render one known 288-byte pattern
 * both as an assembler listing and as hex backup lines. Each parse result can therefore be
 * compared with the bytes that produced it, and each replace with the bytes on the line. The
 * diagnostic and caption-memory reads script replies of set lengths and check the request sent and
 * the hex text returned. The product-model tests run on a fresh temporary folder per case and
 * inspect the file left behind.
 */
#include <gtest/gtest.h>

#include "support/linefixture.h"
#include "maintenance/service.h"

namespace {

// 288 glyph bytes that include DB, so that a byte DB is told from the directive.
QByteArray glyphBytes()
{
    // Byte 5 is forced to 0xDB and the others follow (i * 13) & 0xFF. Byte 2, for example, is 26,
    // written 1AH in a listing.
    QByteArray b(kGlyphBytes, '\0');
    for (int i = 0; i < kGlyphBytes; ++i)
        b[i] = static_cast<char>(i == 5 ? 0xDB : (i * 13) & 0xFF);
    return b;
}

// An assembler listing of the glyph: a label line, then "DB" lines of 16 bytes "XXH".
QString listing(const QByteArray& bytes, const QString& lead = QStringLiteral("; 湾 48x48\r\nGLYPH:"))
{
    // Each run of up to 16 bytes becomes one " DB " line of upper-case two-digit values with an H
    // suffix, separated by single spaces and ended by " ;" and CRLF. A 288-byte glyph gives 18
    // such lines after the lead.
    QString text = lead;
    for (qsizetype i = 0; i < bytes.size(); i += 16) {
        QStringList words;
        for (qsizetype j = i; j < std::min(i + 16, bytes.size()); ++j)
            words << QString::fromLatin1(bytes.mid(j, 1).toHex().toUpper()) + "H";
        text += " DB " + words.join(' ') + " ;\r\n";
    }
    return text;
}

QString digitLines(const QByteArray& bytes)
{
    // Upper-case hex, 96 digits (48 bytes) per line, joined by CRLF with none after the last. 288
    // bytes give 576 digits on 6 lines.
    const QString digits = QString::fromLatin1(bytes.toHex().toUpper());
    QStringList lines;
    for (qsizetype i = 0; i < digits.size(); i += 96)
        lines << digits.mid(i, 96);
    return lines.join("\r\n");
}

TEST(GlyphTextTest, ListingAndBackupVariants)
{
    const QByteArray glyph = glyphBytes();
    const QString good = listing(glyph);
    // The refused listings show the parser's rules: it requires the DB directive, all 288 bytes,
    // spaces between values, an upper-case H and exactly two digits per byte. Anything after a
    // complete glyph is ignored. Backup digits may be lower case, but one missing digit or a
    // leading blank refuses them.
    struct {
        const char* name;
        GlyphSource source;
        QString text;
        bool accepted;
    } cases[] = {
        {"listing", GlyphSource::Listing, good, true},
        {"listing with more after the glyph", GlyphSource::Listing, good + "DB 0,1,2 junk", true},
        {"listing without DB", GlyphSource::Listing, QString(good).replace("DB", "DW"), false},
        {"listing one byte short", GlyphSource::Listing, listing(glyph.left(kGlyphBytes - 1)), false},
        {"listing with commas", GlyphSource::Listing, QString(good).replace("H ", "H,"), false},
        {"listing with a lower-case h", GlyphSource::Listing, QString(good).replace("00H", "00h"), false},
        {"listing with a three-digit byte", GlyphSource::Listing, QString(good).replace(" 00H", " 000H"), false},
        {"backup on lines", GlyphSource::Backup, digitLines(glyph), true},
        {"backup in lower case", GlyphSource::Backup, digitLines(glyph).toLower(), true},
        {"backup one digit short", GlyphSource::Backup, digitLines(glyph).chopped(1), false},
        {"backup with a blank", GlyphSource::Backup, " " + digitLines(glyph), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString text = c.text;
        if (c.source == GlyphSource::Backup)
            text.remove("\r\n"); // the lines are joined as read
        // A refusal must leave bytes empty, not holding a partial glyph, so a refused case
        // compares against an empty array.
        const GlyphData d = c.source == GlyphSource::Listing ? GlyphFromListing(text) : GlyphFromDigits(text);
        EXPECT_EQ(d.refusal.isEmpty(), c.accepted) << d.refusal.toStdString();
        EXPECT_EQ(d.bytes, c.accepted ? glyph : QByteArray());
    }
}

class ServiceLineTest : public LineTest {
protected:
    void SetUp() override
    {
        LineTest::SetUp();
        // The reads keep their full silences: a 4096-byte reply comes in pieces,
        // and a busy machine may pause between them longer than a shortened
        // silence or pace allows.
        timing::setScale(1.0);
    }
    void writeProgramFile(const QString& name, const QString& text)
    {
        // ASSERT_TRUE in a void helper ends only this helper. The caller keeps going unless it
        // checks for fatal failures.
        ASSERT_TRUE(SettingsFolder::writeText(dir.filePath(name), text));
    }
    // What the peer received once n bytes are there (for tests that clear it between cases).
    QByteArray lineOf(qsizetype n)
    {
        // The wait's result is ignored; a short line is caught by the comparison of the bytes
        // returned.
        peer.waitForBytes(static_cast<int>(n), 3000);
        return peer.received();
    }
};

TEST_F(ServiceLineTest, ReplaceGlyphSendsCodeAndBytes)
{
    // Both files hold the same glyph, so every accepted case must send the same 288 bytes after
    // its six-byte header.
    const QByteArray glyph = glyphBytes();
    writeProgramFile("gai.txt", listing(glyph));
    writeProgramFile("backup_char.txt", digitLines(glyph));
    struct {
        QString character;
        GlyphSource source;
        const char* header; // nullptr: refused, nothing sent
    } cases[] = {
        {QStringLiteral("湾"), GlyphSource::Listing, "5A5BFF48CDE5"},
        {QStringLiteral("A"), GlyphSource::Backup, "5A5BFF48A3C1"},
        {QString(), GlyphSource::Listing, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.character.toStdString());
        // Clearing the peer per case lets lineOf count only this case's bytes.
        peer.clearReceived();
        op.clear();
        // An empty character is refused with one message, and the peer receives nothing.
        const bool sent = ReplaceGlyph(link, op, folder, {c.character, c.source});
        EXPECT_EQ(sent, c.header != nullptr);
        if (c.header) {
            EXPECT_EQ(lineOf(6 + kGlyphBytes), hex(c.header) + glyph);
            EXPECT_TRUE(op.messages().isEmpty());
        } else {
            EXPECT_TRUE(peer.received().isEmpty());
            EXPECT_EQ(op.messages().size(), 1);
        }
        EXPECT_FALSE(link.isOpen());
    }
}

TEST_F(ServiceLineTest, MissingGlyphFileIsToldAndNothingSent)
{
    // No file was written in this test, so the backup source fails, and its single message names
    // the file it looked for.
    EXPECT_FALSE(ReplaceGlyph(link, op, folder, {QStringLiteral("湾"), GlyphSource::Backup}));
    ASSERT_EQ(op.messages().size(), 1);
    EXPECT_TRUE(op.messages().first().text.contains("backup_char.txt"));
    EXPECT_TRUE(writes().isEmpty());
}

TEST_F(ServiceLineTest, DiagnosticReadsTakeTheirLengths)
{
    struct {
        int selector;
        int length;
        bool complete;
    } cases[] = {{0, 11, true}, {1, 6, true}, {2, 4096, true}, {3, 4096, true}, {4, 1, true}, {1, 5, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selector);
        peer.clearReceived();
        // The reply bytes count up from 1, so a dropped or reordered byte changes the hex text.
        QByteArray reply(c.length, '\0');
        for (int i = 0; i < c.length; ++i)
            reply[i] = static_cast<char>(i + 1);
        const QByteArray frame = hex("5A5BFF89") + char(c.selector);
        // Answers every ask: a one-byte answer is asked twice.
        peer.setRule([frame, reply](const QByteArray& received) {
            return received.endsWith(frame) ? QList<ScriptedPeer::Send>{{0, reply}} : QList<ScriptedPeer::Send>{};
        });
        const auto text = ReadDiagnostic(link, op, c.selector);
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(*text, c.complete ? QString::fromLatin1(reply.toHex().toUpper()) : QStringLiteral("Err"));
        const QByteArray asked = c.length == 1 ? frame + frame : frame;
        // lineOf waits for as many bytes as were asked, so the repeated ask for the one-byte reply
        // is seen before comparing.
        EXPECT_EQ(lineOf(asked.size()), asked);
        // DiagnosticReplyLength must match the scripted length exactly where the read completed.
        EXPECT_EQ(DiagnosticReplyLength(c.selector) == c.length, c.complete);
    }
    // With no rule the peer stays silent. The read still returns a value, Err, rather than no
    // value.
    peer.setRule({});
    EXPECT_EQ(ReadDiagnostic(link, op, 1).value_or(QString()), QStringLiteral("Err")); // silence
}

TEST_F(ServiceLineTest, CaptionDataReadUsesTheAddressField)
{
    // kCaptionDataBytes of FF with a different first byte, so the hex text shows both the first
    // byte and the full length.
    QByteArray memory(kCaptionDataBytes, '\xFF');
    memory[0] = '\xA3';
    const QByteArray frame = hex("5A5B071A003FE0001000");
    peer.answer(frame, {{0, memory}});
    // The address comes from the text field "7", which must give exactly the request scripted
    // above.
    const auto text = ReadCaptionData(link, op, QStringLiteral("7"));
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, QString::fromLatin1(memory.toHex().toUpper()));
    EXPECT_EQ(onLine(), frame);

    // An empty, a negative and a non-numeric field each yield no value and one message.
    for (const QString& field : {QString(), QStringLiteral("-1"), QStringLiteral("abc")}) {
        SCOPED_TRACE(field.toStdString());
        op.clear();
        EXPECT_FALSE(ReadCaptionData(link, op, field).has_value());
        EXPECT_EQ(op.messages().size(), 1);
    }
    EXPECT_EQ(onLine(), frame) << "no frame without an address";
}

TEST_F(ServiceLineTest, VideoTestSendsEachEntry)
{
    // Entries are sent by index, and each frame ends with that index as one byte, so the line
    // holds 11 frames back to back.
    const QStringList entries = VideoTestEntries();
    ASSERT_EQ(entries.size(), 11);
    EXPECT_EQ(entries.at(0), QStringLiteral("外屏"));
    EXPECT_EQ(entries.at(8), QStringLiteral("内白"));
    EXPECT_EQ(entries.at(10), QStringLiteral("描边"));
    QByteArray expected;
    for (int v = 0; v < entries.size(); ++v) {
        EXPECT_TRUE(SendVideoTest(link, op, v));
        expected += hex("5A5BFF14") + char(v);
    }
    EXPECT_EQ(onLine(), expected);
}

TEST(ProductModelTest, StartupFileSelectsAndRewrites)
{
    struct {
        const char* saved; // nullptr: no file
        std::optional<int> model;
        QByteArray after;
    } cases[] = {
        {"0", 0, "0"}, {"1", 1, "1"}, {"2", 2, "2"}, {"abc", 2, "2"}, {"1\r\n0", 1, "1"}, {nullptr, {}, kMissingFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved ? c.saved : "none");
        QTemporaryDir dir;
        SettingsFolder folder(dir.path());
        const QString path = folder.savePath(kProductModelFile);
        if (c.saved) {
            ASSERT_TRUE(writeFileBytes(path, c.saved));
        }
        EXPECT_EQ(RestoreProductModel(folder), c.model);
        EXPECT_EQ(fileBytes(path), c.after);
        if (c.model) {
            EXPECT_EQ(ProductModelEnablesControls(*c.model), *c.model == 0);
        }
    }
}

TEST(ProductModelTest, ChoiceRewritesTheFile)
{
    QTemporaryDir dir;
    SettingsFolder folder(dir.path());
    // Each save replaces the file with the decimal model number alone, whatever it held before.
    for (int m : {2, 0, 1}) {
        ASSERT_TRUE(SaveProductModel(folder, m));
        EXPECT_EQ(fileBytes(folder.savePath(kProductModelFile)), QByteArray::number(m));
    }
    EXPECT_EQ(ProductModelNames(), QStringList({"VR-201", "VR-202", "VR-203"}));
}

} // namespace
