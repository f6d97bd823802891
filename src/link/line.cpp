/*
 * Chooses the line kind from the address and gives the default deadline wait, turned into whole
 * milliseconds.
 */
#include "link/line.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "link/line_network.h"

std::unique_ptr<Line> Line::create(const LineAddress& address)
{
    if (address.isLocal())
        return makeLocalLine(address.device());
    if (const portnames::NetworkAddress* server = address.networkAddress())
        return NetworkLine::create(*server);
    return nullptr;
}

int Line::waitReadableUntil(timing::Clock::time_point deadline)
{
    // Rounding up keeps the wait from ending early: 1.2 ms left waits 2 ms.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - timing::now()).count();
    // A deadline already past gives 0, a plain poll.
    return waitForReadyRead(static_cast<int>(std::clamp<qint64>(left, 0, std::numeric_limits<int>::max())));
}
