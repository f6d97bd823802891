#pragma once

#include <QList>
#include <QString>

#include "plan/plan.h"

class SerialLink;
struct PreparedItem;

// Verified delivery: after an item's send, each machine it went to is asked
// for its current caption with the status read-back (0x84, the one behind
// "当前字幕信息"), and what it answers is compared with what was sent where
// the answer says enough. Costs line time, so an item (or the whole plan)
// asks for it.

inline bool WantsVerify(const Plan& plan, const PlanItem& item)
{
    return item.verify || plan.verify;
}

// The machines a line's send can be checked on: those it addressed; for a
// broadcast, the machines the plan's groups name on that line (none: it
// cannot be verified).
QList<quint8> VerifiedMachines(const Plan& plan, const LineTarget& target);

struct Verification {
    bool confirmed = false;
    QString reason; // unconfirmed: why, in the operator's words
};
// Reads one machine back. prepared: what the send sent, for pictures.
Verification VerifyOnMachine(SerialLink& link, const PlanItem& item, const PreparedItem* prepared, quint8 address);

// The line time the read-backs add to one send of the item, in ms: the
// longest of its lines (they read back at the same time), 0 when the item is
// not verified. An estimate: the machine's reply is counted as it would be
// for the item's own text.
qint64 VerifyCostMs(const Plan& plan, const PlanItem& item);
