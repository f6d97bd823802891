/*
 * Keeps the process-wide scale and clock source in atomics. now() and sleepUntil() go to a test's
 * ClockSource when one is set, and otherwise to the steady clock and a real sleep. sleepMs()
 * scales its duration through ms() and then sleeps to a deadline taken from now().
 */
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
std::atomic<ClockSource*> g_source{nullptr};
} // namespace

Clock::time_point now()
{
    if (ClockSource* source = g_source.load(std::memory_order_relaxed))
        return source->now();
    return Clock::now();
}

void setClockSource(ClockSource* source)
{
    g_source = source;
}

ClockSource* clockSource()
{
    return g_source.load(std::memory_order_relaxed);
}

void setScale(double factor)
{
    // A zero or negative factor is not kept: the scale falls back to 1.0.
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
    // For example, 25 ms at scale 0.1 is 2.5, which lround turns into 3.
    return static_cast<int>(std::lround(milliseconds * g_scale.load()));
}

void sleepMs(int milliseconds)
{
    const int scaled = ms(milliseconds);
    // A duration that scales to zero or below returns at once without sleeping.
    if (scaled > 0)
        sleepUntil(now() + std::chrono::milliseconds(scaled));
}

void sleepUntil(Clock::time_point deadline)
{
    if (ClockSource* source = g_source.load(std::memory_order_relaxed)) {
        source->sleepUntil(deadline);
        return;
    }
#ifdef __linux__
    // steady_clock is CLOCK_MONOTONIC here; an absolute sleep wakes at the
    // moment itself, not a relative time after a late start.
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(ns / 1000000000);
    ts.tv_nsec = static_cast<long>(ns % 1000000000);
    // An interrupted sleep is restarted with the same absolute deadline, so the retries never push
    // the wake-up later.
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
#else
    std::this_thread::sleep_until(deadline);
#endif
}

} // namespace timing
