#pragma once

#include "operator/operator.h"

// An operator that passes everything on to another one. A front that changes
// one thing about how an operation talks to the person at the desk (a
// progress bar of its own, a notice hidden first, silence after a stop)
// derives from it and overrides only that.
class RelayOperator : public Operator {
public:
    explicit RelayOperator(Operator& inner)
        : m_inner(inner)
    {
    }

    void message(const QString& text, const QString& title, Icon icon) override { m_inner.message(text, title, icon); }
    bool confirm(const QString& text, const QString& title, Icon icon, bool defaultYes) override
    {
        return m_inner.confirm(text, title, icon, defaultYes);
    }
    void busyNotice(const QString& text) override { m_inner.busyNotice(text); }
    void hideNotice() override { m_inner.hideNotice(); }
    void timedNotice(const QString& text, int ms) override { m_inner.timedNotice(text, ms); }
    void beep() override { m_inner.beep(); }
    void progress(int done, int total, const QString& what) override { m_inner.progress(done, total, what); }
    void report(const QString& title, const QString& text) override { m_inner.report(title, text); }
    void saveFailed(const QString& fileName) override { m_inner.saveFailed(fileName); }

protected:
    Operator& inner() const { return m_inner; }

private:
    Operator& m_inner;
};
