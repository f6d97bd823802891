#include "link/line.h"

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
