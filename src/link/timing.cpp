#include "link/timing.h"

#include <atomic>
#include <cmath>
#include <thread>

#ifdef __linux__
#include <cerrno>
#include <ctime>
#endif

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

void sleepUntil(Clock::time_point deadline)
{
#ifdef __linux__
    // steady_clock is CLOCK_MONOTONIC here; an absolute sleep wakes at the
    // moment itself, not a relative time after a late start.
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(ns / 1000000000);
    ts.tv_nsec = static_cast<long>(ns % 1000000000);
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
#else
    std::this_thread::sleep_until(deadline);
#endif
}

} // namespace timing
