#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>

class Operator;
class SerialLink;

// The bus scan: every queued machine is asked for its address (command 0x12)
// and counts as connected when it answers with exactly that address.
namespace devicescan {
inline constexpr int kReplyTimeoutMs = 301; // silence after which a machine counts as not connected
inline constexpr int kProbePauseMs = 51;    // after each probe
} // namespace devicescan

struct ScanResult {
    QList<int> connected; // in queue order
    QList<int> silent;
    // The line went away during the scan (already reported): the machines
    // from the one being asked on were never asked.
    bool lineLost = false;
    QList<int> unasked{};
    int total() const { return static_cast<int>(connected.size() + silent.size() + unasked.size()); }
};

// The probe frame for one address: ReadAddress with the parameters 00 00.
QByteArray ScanProbeFrame(quint8 address);

// Probes every address of the queue in order, reporting "address k of N"
// through op.progress. nullopt when the port could not be opened (already
// reported); a line that fails midway ends the scan with lineLost and what
// was learnt so far. Closes the port in every case.
std::optional<ScanResult> ScanDevices(SerialLink& link, Operator& op, const QByteArray& queue);

// The report shown after a scan, lines joined and ended by CR LF.
QString ScanReportText(const ScanResult& result);
