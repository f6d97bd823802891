#pragma once

// One line per goal, the same shape in every benchmark, so `make bench` can
// gather them into one table at the end:
//   GOAL | measure | goal | now | met   (or: not met: why)
// "now" is what this run measured, with the figures it rests on.
#include <cstdio>
#include <string>

namespace benchgoals {

inline void print(const std::string& measure, const std::string& goal, const std::string& now, bool met,
                  const std::string& whyNot = {})
{
    std::printf("GOAL | %s | %s | %s | %s\n", measure.c_str(), goal.c_str(), now.c_str(),
                met ? "met" : ("not met" + (whyNot.empty() ? std::string() : ": " + whyNot)).c_str());
    std::fflush(stdout);
}

// "1.23" style ratio text.
inline std::string ratio(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

} // namespace benchgoals
