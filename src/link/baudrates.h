/*
 * Maps the stored baud setting, a list index, to a rate and back. The compile-time check keeps the
 * setting's range equal to the table.
 */
#pragma once

#include <array>

#include <QString>

#include "settings/settingkeys.h"

// The baud list, by index as BTL.TXT keeps it.
namespace baudrates {

inline constexpr std::array<int, 8> kRates{1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
inline constexpr int kCount = static_cast<int>(kRates.size());
inline constexpr int kDefaultIndex = settingkeys::kBaud.defaultValue;
static_assert(kCount == settingkeys::kBaud.hi + 1 && settingkeys::kBaud.lo == 0, "BTL.TXT holds a list index");

inline int rate(int index)
{
    // An index outside the table falls back to the default rate; rate(8) gives
    // kRates[kDefaultIndex].
    return index >= 0 && index < kCount ? kRates[static_cast<size_t>(index)] : kRates[kDefaultIndex];
}

inline int indexOf(int rate)
{
    for (int i = 0; i < kCount; ++i) {
        if (kRates[static_cast<size_t>(i)] == rate)
            return i;
    }
    // A rate not in the table, such as 14400, has no index.
    return -1;
}

} // namespace baudrates
