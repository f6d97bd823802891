#pragma once

#include <chrono>

// Every pause and time-out of the line, in milliseconds as the machines expect
// them. Tests may scale all of them at once through setScale(); the program
// never does.
namespace timing {

inline constexpr int kOpenSettleMs = 5;  // after opening the port
inline constexpr int kCloseLeadMs = 100; // before closing: the last bytes leave
inline constexpr int kCloseSettleMs = 5; // after closing
inline constexpr int kFramePauseMs = 2;  // around and between 64-byte pieces
inline constexpr int kFramePieceBytes = 64;
// A write that the line has not taken a single byte of for this long is a
// failure: even at 1200 baud the system's send queue moves far sooner.
inline constexpr int kWriteStallMs = 30000;

using Clock = std::chrono::steady_clock;

// The moment on the clock every pause and wait of the line reads.
Clock::time_point now();

// Tests may run the pauses and waits on a clock of their own (one that moves
// only when something waits on it); the program never does. A line's own
// waits ask now() for the moment and sleep through sleepUntil().
class ClockSource {
public:
    virtual ~ClockSource() = default;
    virtual Clock::time_point now() = 0;
    virtual void sleepUntil(Clock::time_point deadline) = 0;
};
// nullptr puts the system's clock back.
void setClockSource(ClockSource* source);
// The clock set by a test, or nullptr for the system's.
ClockSource* clockSource();

// Scale factor applied by ms(); 1.0 in production.
void setScale(double factor);
double scale();
// A scaled duration.
int ms(int milliseconds);
// Sleeps a scaled duration.
void sleepMs(int milliseconds);
// Sleeps until the given moment. Pauses chained through deadlines do not add
// up the sleeps' overshoot.
void sleepUntil(Clock::time_point deadline);

} // namespace timing
