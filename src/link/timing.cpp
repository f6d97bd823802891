#include "link/timing.h"

#include <atomic>
#include <cmath>
#include <thread>

namespace timing {

namespace {
std::atomic<double> g_scale{1.0};
}

void setScale(double factor)
{
    g_scale = factor > 0 ? factor : 1.0;
}

double scale()
{
    return g_scale;
}

int ms(int milliseconds)
{
    if (g_scale == 1.0)
        return milliseconds;
    return static_cast<int>(std::lround(milliseconds * g_scale.load()));
}

void sleepMs(int milliseconds)
{
    const int scaled = ms(milliseconds);
    if (scaled > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(scaled));
}

} // namespace timing
