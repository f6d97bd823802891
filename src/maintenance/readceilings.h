#pragma once

// The longest each read-back can take, whatever the line sends: its
// prescribed pauses and silences, the pace of its answers at the line's rate
// (SerialLink::answerCeilingMs) and the time its frames take on the line.
// In milliseconds, as the operator's clock counts them; help shows them.
namespace readceilings {

// The parameter read-out walks through all eight rates, so it has one figure.
int DeviceParamsMs();
int StatusMs(int baud);
int DiagnosticMs(int selector, int baud);
int CaptionDataMs(int baud);

// Whole seconds, rounded up.
inline int seconds(int ms)
{
    return (ms + 999) / 1000;
}

} // namespace readceilings
