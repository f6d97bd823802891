#include "link/line.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "link/line_network.h"
#include "link/portnames.h"

std::unique_ptr<Line> Line::create(const QString& device)
{
    if (!portnames::looksLikeNetworkName(device))
        return makeLocalLine(device);
    const auto address = portnames::networkAddress(device);
    if (!address)
        return nullptr;
    return NetworkLine::create(*address);
}

int Line::waitReadableUntil(timing::Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - timing::now()).count();
    return waitForReadyRead(static_cast<int>(std::clamp<qint64>(left, 0, std::numeric_limits<int>::max())));
}
