/*
 * Reads and writes the single-number files that IndexKey names, passing each key's file name and
 * limits on to SettingsFolder.
 */
#include "settings/settingkeys.h"

#include "settings/settingsfolder.h"

namespace settingkeys {

QString IndexKey::saveFailedText() const
{
    return QStringLiteral("无法写入设置文件 ") + fileName();
}

bool Exists(const SettingsFolder& folder, const IndexKey& key)
{
    return SettingsFolder::exists(folder.savePath(key.fileName()));
}

std::optional<int> Read(const SettingsFolder& folder, const IndexKey& key)
{
    return folder.readSaveIndex(key.fileName(), key.lo, key.hi);
}

int ReadOrDefault(const SettingsFolder& folder, const IndexKey& key)
{
    // Example: with "9" in BTL.TXT, kBaud's limit of 7 makes Read return nullopt, so the result is
    // 7.
    return Read(folder, key).value_or(key.defaultValue);
}

bool Write(const SettingsFolder& folder, const IndexKey& key, int value)
{
    return folder.writeSaveValue(key.fileName(), QString::number(value));
}

} // namespace settingkeys
