#pragma once

#include <optional>

#include <QString>

class SettingsFolder;

// The files of savefiles/ that hold one small number, each with its name as
// a new file is created, its default and its limits. Names are matched
// without regard to case when read, so the spelling here is what a new file
// gets. A missing file, or content that is not a plain number within the
// limits, gives the default; such content is left in the file as it is.
namespace settingkeys {

struct IndexKey {
    const char* file;
    int defaultValue;
    int lo;
    int hi;

    QString fileName() const { return QString::fromLatin1(file); }
    // "无法写入设置文件 X", the operator's words for a failed save of it.
    QString saveFailedText() const;
};

// The port list index: 0 "关闭", n COMn.
inline constexpr IndexKey kPort{"COM.TXT", 1, 0, 12};
// The baud list index: 0 1200 .. 7 115200.
inline constexpr IndexKey kBaud{"BTL.TXT", 7, 0, 7};
// The addressing mode: 0 broadcast, 1 single, 2 group.
inline constexpr IndexKey kAddressingMode{"Gb_Dl_Dz.TXT", 0, 0, 2};
// The send mode list index, 0 "滚动—大号字" .. 6 "静止台标图文".
inline constexpr IndexKey kSendMode{"end_fs_mode.txt", 0, 0, 6};

bool Exists(const SettingsFolder& folder, const IndexKey& key);
// The value when the file holds one within the limits, else nullopt.
std::optional<int> Read(const SettingsFolder& folder, const IndexKey& key);
int ReadOrDefault(const SettingsFolder& folder, const IndexKey& key);
// Writes the value as its decimal digits, without a line end. False on a failed save.
bool Write(const SettingsFolder& folder, const IndexKey& key, int value);

} // namespace settingkeys
