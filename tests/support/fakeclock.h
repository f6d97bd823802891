#pragma once

#include <algorithm>
#include <chrono>
#include <mutex>

#include "link/timing.h"

// The line's clock in a test: it stands still until something sleeps or
// waits on it, and then moves to that moment plus lateBy, as a busy machine
// wakes a little after the moment asked for. Overshoot then shows as
// arithmetic instead of a measured time. Installed for its lifetime; lines
// that wait (MemoryPeer's) wait on it too.
class FakeClock : public timing::ClockSource {
public:
    explicit FakeClock(std::chrono::nanoseconds lateBy = {})
        : m_lateBy(lateBy)
        , m_start(timing::Clock::now())
        , m_now(m_start)
    {
        timing::setClockSource(this);
    }
    ~FakeClock() override { timing::setClockSource(nullptr); }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    timing::Clock::time_point now() override
    {
        std::lock_guard lock(m_mutex);
        return m_now;
    }
    void sleepUntil(timing::Clock::time_point deadline) override
    {
        std::lock_guard lock(m_mutex);
        ++m_wakeUps;
        m_now = std::max(m_now, deadline + m_lateBy);
    }

    // Time gone by since the clock was made.
    std::chrono::nanoseconds elapsed()
    {
        std::lock_guard lock(m_mutex);
        return m_now - m_start;
    }
    int wakeUps()
    {
        std::lock_guard lock(m_mutex);
        return m_wakeUps;
    }
    std::chrono::nanoseconds lateBy() const { return m_lateBy; }

private:
    std::mutex m_mutex;
    const std::chrono::nanoseconds m_lateBy;
    const timing::Clock::time_point m_start;
    timing::Clock::time_point m_now;
    int m_wakeUps = 0;
};
