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

// Scale factor applied by ms(); 1.0 in production.
void setScale(double factor);
double scale();
// A scaled duration.
int ms(int milliseconds);
// Sleeps a scaled duration in the operating system.
void sleepMs(int milliseconds);

} // namespace timing
