#include "maintenance/readceilings.h"

#include "link/baudrates.h"
#include "link/seriallink.h"
#include "link/timing.h"
#include "maintenance/deviceparams.h"
#include "maintenance/service.h"
#include "maintenance/statusreport.h"

namespace readceilings {

namespace {

// A frame of up to 64 bytes: its pauses and its own time on the line.
int frameMs(int bytes, int baud)
{
    return 2 * timing::kFramePauseMs + bytes * 10 * 1000 / baud + 1;
}

int openMs()
{
    return timing::kOpenSettleMs;
}

int closeMs()
{
    return timing::kCloseLeadMs + timing::kCloseSettleMs;
}

// An answer asked once, or twice for a one-byte answer.
int askMs(int frameBytes, int n, int timeoutMs, int baud, bool twice)
{
    return (twice ? 2 : 1) * (frameMs(frameBytes, baud) + SerialLink::answerCeilingMs(n, timeoutMs, baud));
}

} // namespace

int DeviceParamsMs()
{
    int ms = 0;
    for (int i = 0; i < baudrates::kCount; ++i)
        ms += askMs(6, 1, deviceparams::kProbeReplyMs, baudrates::rate(i), true);
    // The slowest rate that can answer, then the rate change and the version.
    const int baud = baudrates::rate(0);
    ms += frameMs(6, baud) + closeMs() + deviceparams::kAfterRateChangeMs + openMs() +
          deviceparams::kAfterRateChangeMs + askMs(6, 1, deviceparams::kVersionReplyMs, baud, true) + closeMs();
    return ms;
}

int StatusMs(int baud)
{
    // The header's three bytes at the line's pace, then the longest body.
    const int header = statusreport::kStatusReplyMs + SerialLink::kReplyAllowanceMs + 3 * 2 * 10 * 1000 / baud + 1;
    return openMs() + frameMs(5, baud) + header +
           SerialLink::answerCeilingMs(statusreport::kMaxScrollTextBytes + statusreport::kBlockBytes,
                                       statusreport::kStatusReplyMs, baud) +
           closeMs();
}

int DiagnosticMs(int selector, int baud)
{
    const int n = DiagnosticReplyLength(selector);
    return askMs(5, n, kServiceReadTimeoutMs, baud, n == 1) + closeMs();
}

int CaptionDataMs(int baud)
{
    return openMs() + askMs(10, kCaptionDataBytes, kServiceReadTimeoutMs, baud, false) + closeMs();
}

} // namespace readceilings
