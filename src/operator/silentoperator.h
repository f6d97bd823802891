#pragma once

#include "operator/operator.h"

// An operator nobody watches: the notices, beeps and progress of an
// operation go nowhere. What it says and asks is left to the one who keeps
// the words (a plan's line, a check, a read-back).
class SilentOperator : public Operator {
public:
    void busyNotice(const QString&) override {}
    void hideNotice() override {}
    void timedNotice(const QString&, int) override {}
    void beep() override {}
    void progress(int, int, const QString&) override {}
    void report(const QString&, const QString&) override {}
};
