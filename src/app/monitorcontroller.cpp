/*
 * Puts two buttons on the status bar. Through them it opens a line monitor and a simulated-screen
 * preview, each a window parented to the main window. Each window is created on its first open and
 * reused after that.
 */
#include "app/monitorcontroller.h"

#include <QStatusBar>
#include <QToolButton>

#include "app/linemonitor.h"
#include "app/simpreview.h"

MonitorController::MonitorController(SerialLink& link, QWidget* window, QStatusBar* statusBar)
    : QObject(window)
    , m_link(link)
    , m_window(window)
{
    m_monitorButton = new QToolButton(window);
    m_monitorButton->setObjectName("MonitorButton");
    m_monitorButton->setText(QStringLiteral("线路监视"));
    m_monitorButton->setAutoRaise(true);
    connect(m_monitorButton, &QToolButton::clicked, this, &MonitorController::openLineMonitor);
    // A permanent widget sits at the right of the status bar and is not hidden by temporary
    // messages.
    statusBar->addPermanentWidget(m_monitorButton);

    m_previewButton = new QToolButton(window);
    m_previewButton->setObjectName("PreviewButton");
    m_previewButton->setText(QStringLiteral("模拟屏幕"));
    m_previewButton->setAutoRaise(true);
    m_previewButton->hide();
    // This button stays hidden until openSimPreview has created m_preview, so m_preview is set
    // whenever this lambda runs.
    connect(m_previewButton, &QToolButton::clicked, this, [this] { openSimPreview(m_preview->path()); });
    statusBar->addPermanentWidget(m_previewButton);
}

void MonitorController::openLineMonitor()
{
    if (!m_lineMonitor)
        m_lineMonitor = new LineMonitor(m_link, m_window);
    m_lineMonitor->show();
    m_lineMonitor->raise();
    m_lineMonitor->activateWindow();
}

void MonitorController::openSimPreview(const QString& pngPath)
{
    if (!m_preview) {
        m_preview = new SimPreview(m_window);
        // Beside the main window, so that neither hides the other.
        m_preview->move(m_window->frameGeometry().topRight() + QPoint(8, 0));
    }
    // Watching again only for a new path keeps the running poll and the loaded picture when the
    // same file is reopened.
    if (m_preview->path() != pngPath)
        m_preview->watch(pngPath);
    m_previewButton->show();
    m_preview->show();
    m_preview->raise();
}
