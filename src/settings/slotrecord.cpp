/*
 * Keeps a text file of one line per slot. lines() reads the saved file and fills every slot the
 * file lacks with a placeholder line. record() replaces one slot in that filled list and writes
 * all N lines back, separated by CR LF.
 */
#include "settings/slotrecord.h"

#include "settings/settingsfolder.h"

SlotRecord::SlotRecord(QString fileName, int slotCount)
    : m_fileName(std::move(fileName))
    , m_slots(slotCount)
{
}

QString SlotRecord::unknownText()
{
    return QStringLiteral("计算机无信息记录(设备端未知)");
}

QString SlotRecord::lineFor(int slot, const QString& text)
{
    // Slot 3 with text "abc" gives "[03]:abc"; slots above 99 widen to three digits.
    return QStringLiteral("[%1]:").arg(slot, 2, 10, QLatin1Char('0')) + text;
}

QString SlotRecord::summary(const QStringList& lines)
{
    QStringList cut;
    for (const QString& line : lines)
        cut << line.left(35);
    return cut.join(QStringLiteral("\r\n"));
}

QStringList SlotRecord::lines(const SettingsFolder& folder) const
{
    const auto read = folder.lines(folder.savePath(m_fileName), kMaxTextFileBytes);
    QStringList lines;
    for (int k = 1; k <= m_slots; ++k) {
        // The file's lines are used as they are, with their prefix unchecked; when the read yields
        // nothing, all N slots get the placeholder.
        if (read && k <= read->size())
            lines << read->at(k - 1);
        else
            lines << lineFor(k, unknownText());
    }
    return lines;
}

std::optional<QStringList> SlotRecord::record(const SettingsFolder& folder, int slot, const QString& text) const
{
    QStringList all = lines(folder);
    if (slot >= 1 && slot <= m_slots)
        all[slot - 1] = lineFor(slot, text);
    folder.ensureSaveDir();
    if (!SettingsFolder::writeText(folder.savePath(m_fileName), all.join(QStringLiteral("\r\n"))))
        return std::nullopt;
    return all;
}
