/*
 * Checks that each of ten settings loaders survives each of nine kinds of damaged file. Each
 * Damage row builds one kind of damage at a path. Each Loader row names a file, writes a valid
 * version of it and reports whether its loader fell back to the default. The main test crosses the
 * two tables and runs each loader twice on each damage, comparing a fingerprint of the file taken
 * before and after. Oversized files must yield exactly one notice from takeNotices, a list that
 * copies of a folder share, and the size bounds must accept a file exactly at the limit.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "addressbook/addressbook.h"
#include "captions/modetexts.h"
#include "captions/scrollparams.h"
#include "captions/statictextsettings.h"
#include "link/portnames.h"
#include "settings/settingsfolder.h"
#include "support/files.h"

namespace {

// One way a file can be damaged. make puts it at path; false when the machine
// cannot produce it (unreadable files as root).
struct Damage {
    const char* name;
    bool fallsBack; // every loader must give its default
    bool tooLarge;  // and the folder names the file in its notices
    std::function<bool(const QString& path)> make;
};

// Gives the file its size by extending an empty file, so the 50 MiB case (52428800 bytes) writes
// no data; it returns false if opening or resizing fails.
bool writeSparse(const QString& path, qint64 size)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.resize(size);
}

const Damage kDamages[] = {
    {"empty", false, false, [](const QString& p) { return writeFileBytes(p, {}); }},
    {"garbage", false, false,
     [](const QString& p) {
         QByteArray bytes;
         // Byte values stay in 0..250 and the sequence is fixed, so a failure repeats: i=0 gives
         // 13, and i=1 gives 7932 % 251 = 151.
         for (int i = 0; i < 4000; ++i)
             bytes += char((i * 7919 + 13) % 251);
         return writeFileBytes(p, bytes);
     }},
    {"badCodePageBytes", false, false,
     [](const QString& p) { return writeFileBytes(p, "\x81\x20\xFF\xFE\x80\x80\r\n\xA1"); }},
    {"fiftyMegabytes", true, true, [](const QString& p) { return writeSparse(p, 50 * 1024 * 1024); }},
    {"oneHugeLine", true, true, [](const QString& p) { return writeFileBytes(p, QByteArray(300 * 1024, 'A')); }},
    {"directory", true, false, [](const QString& p) { return QDir().mkpath(p); }},
    {"fifo", true, false, [](const QString& p) { return mkfifo(QFile::encodeName(p).constData(), 0600) == 0; }},
    {"symlinkLoop", true, false, [](const QString& p) { return QFile::link(p, p); }},
    {"unreadable", true, false,
     [](const QString& p) {
         // Under root the file would stay readable, so the damage reports that it cannot be made;
         // otherwise one byte is written and only owner-write is left.
         return geteuid() != 0 && writeFileBytes(p, "1") && QFile::setPermissions(p, QFileDevice::WriteOwner);
     }},
};

// A loader of one file: valid writes content it accepts; gaveDefault runs the
// loader and says whether it fell back to its default.
struct Loader {
    // This is the spelling the loader uses, and the oversize notice is expected to end with
    // exactly this name.
    const char* file;
    // True for files kept in the program folder rather than the save folder.
    bool inProgramDir;
    std::function<bool(const QString& path)> valid;
    std::function<bool(const SettingsFolder&)> gaveDefault;
};

// Valid content goes through SettingsFolder::writeText rather than being written as raw bytes.
bool writeText(const QString& path, const QString& text)
{
    return SettingsFolder::writeText(path, text);
}

// For portmap.txt the valid map sends COM1 elsewhere, so port 1 resolving to /dev/ttyS0 shows the
// fallback.
const Loader kLoaders[] = {
    {"data.txt", true, [](const QString& p) { return writeText(p, "1\r\na\r\n2\r\nb"); },
     [](const SettingsFolder& f) { return !LoadAddressBook(f); }},
    {"Lv1Checked.TXT", false, [](const QString& p) { return writeText(p, "01"); },
     [](const SettingsFolder& f) {
         // A valid address book is written first so that only the checked-codes file is damaged;
         // falling back here means the book still loads but has no checked codes.
         SettingsFolder::writeText(f.programPath("data.txt"), "1\r\na\r\n2\r\nb");
         const auto book = LoadAddressBook(f);
         return book && book->checkedCodes().isEmpty();
     }},
    {"GDCS.txt", false, [](const QString& p) { return writeText(p, GdcsText(ScrollParameters{})); },
     [](const SettingsFolder& f) { return !LoadScrollParameters(f, ScrollParameters{}); }},
    {"jz_char_cs.txt", false, [](const QString& p) { return writeText(p, "5\r\n3\r\n150\r\n0\r\n16"); },
     [](const SettingsFolder& f) { return !LoadStaticTextSettings(f).spacing; }},
    {"jz_zkda_cs.txt", false, [](const QString& p) { return writeText(p, CaptureStaticTextParams({})); },
     [](const SettingsFolder& f) { return !LoadStaticTextParams(f, 2); }},
    {"Fszk_Gdd.TXT", false, [](const QString& p) { return writeText(p, "text"); },
     [](const SettingsFolder& f) { return f.loadValueFile("Fszk_Gdd").isEmpty(); }},
    {"end_fs_mode.txt", false, [](const QString& p) { return writeText(p, "4"); },
     [](const SettingsFolder& f) { return !f.readSaveIndex("end_fs_mode.txt", 0, 6); }},
    {"JZNR.txt", false, [](const QString& p) { return writeText(p, "text"); },
     [](const SettingsFolder& f) { return !f.firstLine(f.savePath("JZNR.txt")); }},
    {"SoFtwareName.TXT", true, [](const QString& p) { return writeText(p, "ABC"); },
     [](const SettingsFolder& f) { return !f.firstLine(f.programPath("SoFtwareName.TXT")); }},
    {"portmap.txt", false, [](const QString& p) { return writeText(p, "COM1=/dev/pts/99"); },
     [](const SettingsFolder& f) { return portnames::deviceFor(1, f) == "/dev/ttyS0"; }},
};

// Enough to see that a file was left alone without reading 50 MB twice over.
QByteArray fingerprint(const QString& path)
{
    const QFileInfo info(path);
    // Non-files are never opened, so a FIFO cannot block the read. A symlink loop fails exists()
    // but passes isSymLink(), so it counts as not a file rather than missing.
    if (!info.isFile())
        return info.exists() || info.isSymLink() ? QByteArray("<not a file>") : QByteArray("<missing>");
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray::number(info.size()) + " unreadable";
    // The fingerprint is the size plus a SHA-1 of at most the first 1048576 bytes; for the 50 MiB
    // file the size catches a cut while the hash covers the start.
    return QByteArray::number(info.size()) + " " +
           QCryptographicHash::hash(f.read(1024 * 1024), QCryptographicHash::Sha1).toHex();
}

TEST(DamagedFiles, EachLoaderAcceptsItsValidFile)
{
    // Each loader gets a fresh folder, so no file left by another row can make it succeed.
    for (const Loader& l : kLoaders) {
        QTemporaryDir dir;
        SettingsFolder folder(dir.path());
        ASSERT_TRUE(folder.ensureSaveDir());
        const QString path = l.inProgramDir ? folder.programPath(l.file) : folder.savePath(l.file);
        ASSERT_TRUE(l.valid(path)) << l.file;
        // This guards the crossed test: without it, a loader that always gave its default would
        // pass every fallsBack check.
        EXPECT_FALSE(l.gaveDefault(folder)) << l.file;
    }
}

// Every loader survives every damage without changing the file; a file that
// cannot be what it claims gives the default, and one too large is named once.
TEST(DamagedFiles, LoadersFallBackAndNameOversizeFilesOnce)
{
    // There are 9 damages × 10 loaders = 90 cases, each in its own temporary folder.
    for (const Damage& d : kDamages) {
        for (const Loader& l : kLoaders) {
            SCOPED_TRACE(std::string(d.name) + " " + l.file);
            QTemporaryDir dir;
            SettingsFolder folder(dir.path());
            ASSERT_TRUE(folder.ensureSaveDir());
            const QString path = l.inProgramDir ? folder.programPath(l.file) : folder.savePath(l.file);
            if (!d.make(path))
                continue; // cannot be made here (root reads every file)
            const QByteArray before = fingerprint(path);

            // Loading twice means both loads must fall back, and the notice check below then shows
            // that the second load adds no second notice.
            const bool first = l.gaveDefault(folder);
            const bool second = l.gaveDefault(folder);
            if (d.fallsBack) {
                EXPECT_TRUE(first);
                EXPECT_TRUE(second);
            }
            // The expected notice is the fixed prefix plus the loader's table name, for example
            // the prefix followed by "GDCS.txt"; damages that are not too large expect no notice
            // at all.
            const QStringList expected =
                d.tooLarge ? QStringList{QStringLiteral("文件过大，已忽略：") + l.file} : QStringList{};
            EXPECT_EQ(folder.takeNotices(), expected);
            // Taking the notices empties the list.
            EXPECT_EQ(folder.takeNotices(), QStringList{});
            // No loader may change, cut or remove a damaged file.
            EXPECT_EQ(fingerprint(path), before);
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
    }
}

TEST(DamagedFiles, CopiesOfAFolderShareTheirNotices)
{
    QTemporaryDir dir;
    SettingsFolder folder(dir.path());
    ASSERT_TRUE(folder.ensureSaveDir());
    // One byte past kMaxTextFileBytes makes Fszk_Gdd.TXT too large.
    ASSERT_TRUE(writeFileBytes(folder.savePath("Fszk_Gdd.TXT"), QByteArray(kMaxTextFileBytes + 1, 'A')));
    const SettingsFolder copy = folder;
    EXPECT_TRUE(copy.loadValueFile("Fszk_Gdd").isEmpty());
    EXPECT_TRUE(folder.loadValueFile("Fszk_Gdd").isEmpty());
    // The copy's load records the notice and the original's load adds none, and the original's
    // take leaves nothing for the copy. So both copies use one list, and a file is named once
    // across them.
    EXPECT_EQ(folder.takeNotices(), QStringList{QStringLiteral("文件过大，已忽略：Fszk_Gdd.TXT")});
    EXPECT_EQ(copy.takeNotices(), QStringList{});
}

TEST(DamagedFiles, SizeBoundsAreInclusive)
{
    QTemporaryDir dir;
    SettingsFolder folder(dir.path());
    ASSERT_TRUE(folder.ensureSaveDir());
    // A file of exactly kMaxTextFileBytes is still loaded in full.
    ASSERT_TRUE(writeFileBytes(folder.savePath("Fszk_Gdd.TXT"), QByteArray(kMaxTextFileBytes, 'A')));
    EXPECT_EQ(folder.loadValueFile("Fszk_Gdd").size(), kMaxTextFileBytes);
    ASSERT_TRUE(writeFileBytes(folder.savePath("GDCS.txt"), QByteArray(kMaxSettingsFileBytes, 'A')));
    // At kMaxSettingsFileBytes the lines are returned rather than refused.
    EXPECT_TRUE(folder.lines(folder.savePath("GDCS.txt")));
    // The address book has room for 255 entries of the longest description.
    QByteArray book;
    // Each entry is its number, CR LF, 120 bytes and CR LF. The 10 one-digit, 90 two-digit and 155
    // three-digit numbers give 655 + 255 × 124 = 32275 bytes, which kMaxAddressBookBytes must
    // allow.
    for (int i = 0; i < 255; ++i)
        book += QByteArray::number(i) + "\r\n" + QByteArray(120, 'x') + "\r\n";
    ASSERT_LE(book.size(), kMaxAddressBookBytes);
    ASSERT_TRUE(writeFileBytes(folder.programPath("data.txt"), book));
    const auto loaded = LoadAddressBook(folder);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->entries.size(), 255);
    EXPECT_EQ(folder.takeNotices(), QStringList{});
}

// Files whose size the system reports as 0 are still read, and still bounded.
TEST(DamagedFiles, FilesOfUnreportedSizeAreReadUpToTheBound)
{
    const QString status = QStringLiteral("/proc/self/status");
    // The test runs only where /proc/self/status exists and reports size 0, so readLines cannot
    // rely on the reported size.
    if (!QFileInfo::exists(status) || QFileInfo(status).size() != 0)
        GTEST_SKIP() << "no file of unreported size here";
    const auto lines = SettingsFolder::readLines(status);
    ASSERT_TRUE(lines);
    // The first line shows that real content was read despite the reported size of 0.
    EXPECT_TRUE(lines->first().startsWith("Name:")) << lines->first().toStdString();
    // A bound of 10 makes the read fail, so the limit applies to what is actually read, not to the
    // reported size.
    EXPECT_FALSE(SettingsFolder::readLines(status, 10));
}

} // namespace
