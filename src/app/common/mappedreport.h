#pragma once

// A seam for measuring the start of a window from outside the program: with
// the environment variable CAPTIONDESK_REPORT_MAPPED set (to anything but
// empty), the line "mapped" goes to standard output, once, when the given
// top-level widget is first exposed on the screen (on X11 after the window
// manager has mapped it). Nothing else changes; without the variable nothing
// is installed. bench/window.cpp reads the line, and its floor program uses
// this same header so that both are measured the same way.
#include <cstdio>

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

class MappedReport : public QObject {
public:
    // Installs the report for widget when the variable is set; the report removes itself after the line.
    static void installIfAsked(QWidget* widget)
    {
        if (qEnvironmentVariableIsEmpty("CAPTIONDESK_REPORT_MAPPED"))
            return;
        QCoreApplication::instance()->installEventFilter(new MappedReport(widget));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && m_widget && watched->isWindowType() &&
            watched == m_widget->windowHandle() && m_widget->windowHandle()->isExposed()) {
            std::fputs("mapped\n", stdout);
            std::fflush(stdout);
            QCoreApplication::instance()->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    explicit MappedReport(QWidget* widget)
        : QObject(QCoreApplication::instance())
        , m_widget(widget)
    {
    }
    QPointer<QWidget> m_widget;
};
