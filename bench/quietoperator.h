#pragma once

#include <cstdio>

#include "operator/operator.h"

// Benchmarks answer nothing and show only what went wrong.
class QuietOperator : public Operator {
public:
    void message(const QString& text, const QString&, Icon) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
    bool confirm(const QString&, const QString&, Icon, bool) override { return false; }
    void busyNotice(const QString&) override {}
    void hideNotice() override {}
    void timedNotice(const QString&, int) override {}
    void beep() override {}
    void progress(int, int, const QString&) override {}
    void report(const QString&, const QString&) override {}
};
