// Every settings-file loader and the address book take any file content:
// load, save what was loaded, load again gives the same values, and a second
// save writes the same bytes as the first. Saving can make a file longer than
// it was (bare LF become CR LF, an odd last line gains its description); a
// file that thereby passes the read bound is ignored on the next load, as any
// file of that size would be, so the round trip is checked below the bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "addressbook/addressbook.h"
#include "captions/modetexts.h"
#include "captions/poweron.h"
#include "captions/scrollparams.h"
#include "captions/statictextsettings.h"
#include "graphics/picturemessage.h"
#include "graphics/picturesettings.h"
#include "link/linechoice.h"
#include "link/portnames.h"
#include "maintenance/service.h"
#include "settings/settingsfolder.h"

namespace {

const SettingsFolder& folder()
{
    // In memory where the system offers it: the target writes files on every run.
    static QTemporaryDir dir(QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm/captiondesk-fuzz-XXXXXX")
                                                       : QDir::tempPath() + "/captiondesk-fuzz-XXXXXX");
    static const SettingsFolder f = [] {
        SettingsFolder made(dir.path());
        made.ensureSaveDir();
        return made;
    }();
    return f;
}

void put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        abort();
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool withinBound(const QString& path, qint64 bound = kMaxSettingsFileBytes)
{
    return QFileInfo(path).size() <= bound;
}

void require(bool condition)
{
    if (!condition)
        abort();
}

// A value file's last line end is its terminator: each load and save of a text
// that ends in empty lines gives one of them back. Compare without them.
QString withoutTrailingBreaks(QString text)
{
    while (text.endsWith(QStringLiteral("\r\n")))
        text.chop(2);
    return text;
}

void valueFile(const SettingsFolder& f, const QByteArray& content)
{
    put(f.savePath("Fszk_Gdd.TXT"), content);
    const QString first = f.loadValueFile("Fszk_Gdd");
    f.saveValueFile("Fszk_Gdd", first);
    if (!withinBound(f.savePath("Fszk_Gdd.TXT"), kMaxTextFileBytes))
        return;
    const QString second = f.loadValueFile("Fszk_Gdd");
    // An empty text is never saved: the file keeps what it held.
    if (second.isEmpty())
        return;
    f.saveValueFile("Fszk_Gdd", second);
    require(withoutTrailingBreaks(f.loadValueFile("Fszk_Gdd")) == withoutTrailingBreaks(second));
    f.readSaveIndex("Fszk_Gdd.TXT", -1000, 1000);
}

void addressBook(const SettingsFolder& f, const QByteArray& content)
{
    // The content feeds both files: data.txt up to the first 0xFF, the flags after it.
    const qsizetype cut = content.indexOf('\xFF');
    put(f.programPath("data.txt"), cut < 0 ? content : content.left(cut));
    put(f.savePath("Lv1Checked.TXT"), cut < 0 ? QByteArray() : content.mid(cut + 1));
    const auto first = LoadAddressBook(f);
    if (!first)
        return;
    require(SaveAddressBook(f, *first) && SaveCheckedFlags(f, *first));
    if (!withinBound(f.programPath("data.txt"), kMaxAddressBookBytes) || !withinBound(f.savePath("Lv1Checked.TXT")))
        return;
    const auto second = LoadAddressBook(f);
    require(second.has_value());
    const QByteArray saved = bytesOf(f.programPath("data.txt"));
    require(SaveAddressBook(f, *second) && SaveCheckedFlags(f, *second));
    require(bytesOf(f.programPath("data.txt")) == saved);
    const auto third = LoadAddressBook(f);
    require(third && third->entries == second->entries);
    for (const AddressEntry& e : second->entries)
        CheckBookCodeField(e.code);
}

void scrollParameters(const SettingsFolder& f, const QByteArray& content)
{
    put(f.savePath(kScrollParametersFile), content);
    const ScrollParameters boxes;
    const auto first = LoadScrollParameters(f, boxes);
    if (!first)
        return;
    require(SettingsFolder::writeText(f.savePath(kScrollParametersFile), GdcsText(*first)));
    const auto second = LoadScrollParameters(f, boxes);
    require(second && GdcsText(*second) == GdcsText(*first));
    ScrollParameterBytes(*second);
}

void staticTextSettings(const SettingsFolder& f, const QByteArray& content)
{
    put(f.savePath(kStaticTextSettingsFile), content);
    const StaticTextSettingsRead first = LoadStaticTextSettings(f);
    StaticTextSettings s;
    s.spacing = first.spacing.value_or(s.spacing);
    s.offset = first.offset.value_or(s.offset);
    s.position = first.position.value_or(s.position);
    s.brightness = first.brightness.value_or(s.brightness);
    s.background = first.background.value_or(s.background);
    require(SaveStaticTextSettings(f, s));
    const StaticTextSettingsRead second = LoadStaticTextSettings(f);
    require(second.spacing == s.spacing && second.offset == s.offset && second.position == s.position &&
            second.brightness == s.brightness && second.background == s.background);
}

void staticTextParams(const SettingsFolder& f, const QByteArray& content)
{
    put(f.savePath(StaticTextParamsFile(2)), content);
    const auto first = LoadStaticTextParams(f, 2);
    if (!first)
        return;
    StaticTextParams p;
    p.brightness = first->brightness;
    p.dotBox = first->dotBox;
    p.spacing = first->spacing;
    p.offset = first->offset;
    p.position = first->position;
    p.background = first->background;
    p.bold = first->bold;
    require(SettingsFolder::writeText(f.savePath(StaticTextParamsFile(2)), CaptureStaticTextParams(p)));
    const auto second = LoadStaticTextParams(f, 2);
    require(second && second->brightness == p.brightness && second->dotBox == p.dotBox &&
            second->spacing == p.spacing && second->offset == p.offset && second->position == p.position &&
            second->background == p.background && second->bold == p.bold);
}

void shortcutRecord(const SettingsFolder& f, const QByteArray& content)
{
    put(f.savePath(kShortcutRecordFile), content);
    const int slot = content.isEmpty() ? 1 : 1 + static_cast<quint8>(content.at(0)) % kShortcutSlots;
    const auto written = UpdateShortcutRecord(f, slot, PowerOnRecordText(QStringLiteral("字幕"), 0));
    require(written && written->size() == kShortcutSlots);
    if (!withinBound(f.savePath(kShortcutRecordFile), kMaxTextFileBytes))
        return;
    // The first record still holds what the file held; from the second on,
    // the record is what the file says.
    const auto again = UpdateShortcutRecord(f, slot, PowerOnRecordText(QStringLiteral("字幕"), 0));
    const auto third = UpdateShortcutRecord(f, slot, PowerOnRecordText(QStringLiteral("字幕"), 0));
    require(again && third == again);
    ShortcutSummary(*third);
}

void portMap(const SettingsFolder& f, const QByteArray& content)
{
    put(f.savePath(portnames::kMapFile), content);
    for (int n = 1; n <= 3; ++n)
        portnames::deviceFor(n, f);
    require(portnames::setMapping(f, 2, QStringLiteral("/dev/pts/7")));
    require(portnames::deviceFor(2, f) == QStringLiteral("/dev/pts/7"));
}

void pictureEditorSettings(const SettingsFolder& f, const QByteArray& content)
{
    put(f.savePath(kPictureSettingsFile), content);
    const int fonts = 4;
    PictureEditorSettings s;
    ApplyPictureEditorSettings(LoadPictureEditorSettings(f, fonts), s);
    require(SavePictureEditorSettings(f, s));
    // What was applied and saved is read back whole.
    const PictureEditorSettingsRead second = LoadPictureEditorSettings(f, fonts);
    const PictureEditorSettings& v = second.values;
    require(second.count == 11 && v.dots == s.dots && v.spacing == s.spacing && v.font == s.font &&
            v.shift == s.shift && v.extra == s.extra && v.bold == s.bold && v.offset == s.offset &&
            v.position == s.position && v.background == s.background && v.grey == s.grey &&
            v.brightness == s.brightness);
}

void pictureEditorText(const SettingsFolder& f, const QByteArray& content)
{
    put(f.savePath(kPictureTextFile), content);
    require(SavePictureEditorText(f, LoadPictureEditorText(f)));
    if (!withinBound(f.savePath(kPictureTextFile), kMaxTextFileBytes))
        return;
    // As in the value files, the last line end of the file is its terminator,
    // so a text of line ends only comes back empty: as the prompt.
    const auto shown = [](const QString& t) {
        return withoutTrailingBreaks(t == QString::fromUtf8(kPictureTextPrompt) ? QString() : t);
    };
    const QString first = LoadPictureEditorText(f);
    require(SavePictureEditorText(f, first));
    require(shown(LoadPictureEditorText(f)) == shown(first));
}

void messageStore(const SettingsFolder& f, const QByteArray& content)
{
    const MessageSize size = content.isEmpty() || content.at(0) & 1 ? MessageSize::Small : MessageSize::Large;
    const int slot = content.isEmpty() ? 1 : 1 + static_cast<quint8>(content.at(0)) % kMessageSlots;
    put(f.savePath(MessageStoreFile(size)), content);
    require(MessageStoreLines(f, size).size() == kMessageSlots);
    const QString record = QStringLiteral("(图片48 x 48) 台标.bmp");
    require(!RecordMessage(f, size, slot, record).isEmpty());
    if (!withinBound(f.savePath(MessageStoreFile(size)), kMaxTextFileBytes))
        return;
    // From the first record on, the store keeps every other slot as it is.
    const QStringList second = MessageStoreLines(f, size);
    const QString summary = RecordMessage(f, size, slot, record);
    const QStringList third = MessageStoreLines(f, size);
    require(third == second && third.size() == kMessageSlots && summary == MessageStoreSummary(third));
    require(third.at(slot - 1) == QStringLiteral("[%1]:").arg(slot, 2, 10, QLatin1Char('0')) + record);
}

void lineChoice(const SettingsFolder& f, const QByteArray& content)
{
    // COM.TXT up to the first 0xFF, BTL.TXT after it; an empty part is a missing file.
    const qsizetype cut = content.indexOf('\xFF');
    const QByteArray port = cut < 0 ? content : content.left(cut);
    const QByteArray baud = cut < 0 ? QByteArray() : content.mid(cut + 1);
    const QString portPath = f.savePath(QStringLiteral("COM.TXT"));
    const QString baudPath = f.savePath(QStringLiteral("BTL.TXT"));
    port.isEmpty() ? void(QFile::remove(portPath)) : put(portPath, port);
    baud.isEmpty() ? void(QFile::remove(baudPath)) : put(baudPath, baud);
    const LineChoice first = LoadLineChoice(f);
    require(first.portIndex >= LineChoice::kClosedIndex && first.portIndex <= LineChoice::kLastPortIndex &&
            first.baudIndex >= 0 && first.baudIndex < baudrates::kCount);
    require(CreateMissingLineFiles(f, first));
    // A file that was there is left as it was; a missing one now says what was assumed.
    require(port.isEmpty() || bytesOf(portPath) == port);
    require(baud.isEmpty() || bytesOf(baudPath) == baud);
    const LineChoice second = LoadLineChoice(f);
    require(second.portFileFound && second.baudFileFound && second.portIndex == first.portIndex &&
            second.baudIndex == first.baudIndex && second.device == first.device);
}

void productModel(const SettingsFolder& f, const QByteArray& content)
{
    put(f.savePath(kProductModelFile), content);
    const std::optional<int> first = RestoreProductModel(f);
    require(first && *first >= 0 && *first <= 2 && SavedProductModel(f) == first);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the file, the rest is its content.
    const QByteArray content(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    const SettingsFolder& f = folder();
    switch (data[0] % 12) {
    case 0: valueFile(f, content); break;
    case 1: addressBook(f, content); break;
    case 2: scrollParameters(f, content); break;
    case 3: staticTextSettings(f, content); break;
    case 4: staticTextParams(f, content); break;
    case 5: shortcutRecord(f, content); break;
    case 6: portMap(f, content); break;
    case 7: pictureEditorSettings(f, content); break;
    case 8: pictureEditorText(f, content); break;
    case 9: messageStore(f, content); break;
    case 10: lineChoice(f, content); break;
    case 11: productModel(f, content); break;
    }
    f.takeNotices();
    return 0;
}
