#pragma once

#include <optional>

#include <QString>
#include <QStringList>

class SettingsFolder;

// A file in savefiles/ that keeps what the program last sent to each of a
// machine's N slots, one line per slot: "[01]:text" .. "[NN]:text". A slot the
// program has no record of reads "[kk]:计算机无信息记录(设备端未知)". Used by the
// power-on scroll shortcuts and the picture message stores alike.
class SlotRecord {
public:
    SlotRecord(QString fileName, int slotCount);

    QString fileName() const { return m_fileName; }
    int slotCount() const { return m_slots; }

    static QString unknownText(); // "计算机无信息记录(设备端未知)"
    static QString lineFor(int slot, const QString& text);
    // Each line's first 35 characters, joined with CR LF: what the window shows.
    static QString summary(const QStringList& lines);

    // The N lines: the file's, and the unknown text for the slots it lacks.
    QStringList lines(const SettingsFolder& folder) const;
    // Puts text into slot 1..N (another slot number changes nothing) and
    // saves all N lines; nullopt when the save failed.
    std::optional<QStringList> record(const SettingsFolder& folder, int slot, const QString& text) const;

private:
    QString m_fileName;
    int m_slots;
};
