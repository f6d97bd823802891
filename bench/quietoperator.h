#pragma once

#include <cstdio>

#include "operator/silentoperator.h"

// Benchmarks answer nothing and show only what went wrong.
class QuietOperator : public SilentOperator {
public:
    void message(const QString& text, const QString&, Icon) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
    bool confirm(const QString&, const QString&, Icon, bool) override { return false; }
};
