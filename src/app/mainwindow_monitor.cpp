/*
 * Adds two buttons to the status bar. One opens the line monitor; the other, hidden until a
 * preview has been opened, reopens the simulated screen at its current path. Each window is
 * created on first use and kept in MonitorUi for reuse.
 */
#include <QStatusBar>
#include <QToolButton>

#include "app/appcontext.h"
#include "app/linemonitor.h"
#include "app/mainwindow.h"
#include "app/monitorui.h"
#include "app/simpreview.h"

void MainWindow::buildMonitor()
{
    m_monitor = new MonitorUi;
    auto* monitorButton = new QToolButton(this);
    monitorButton->setObjectName("MonitorButton");
    monitorButton->setText(QStringLiteral("线路监视"));
    monitorButton->setAutoRaise(true);
    connect(monitorButton, &QToolButton::clicked, this, &MainWindow::openLineMonitor);
    statusBar()->addPermanentWidget(monitorButton);
    m_monitor->monitorButton = monitorButton;

    auto* previewButton = new QToolButton(this);
    previewButton->setObjectName("PreviewButton");
    previewButton->setText(QStringLiteral("模拟屏幕"));
    previewButton->setAutoRaise(true);
    previewButton->hide();
    // The button is shown only by openSimPreview, which creates the preview first, so a click
    // always finds one.
    connect(previewButton, &QToolButton::clicked, this, [this] { openSimPreview(m_monitor->preview->path()); });
    statusBar()->addPermanentWidget(previewButton);
    m_monitor->previewButton = previewButton;
}

void MainWindow::openLineMonitor()
{
    if (!m_monitor->monitor)
        m_monitor->monitor = new LineMonitor(m_ctx.link, this);
    m_monitor->monitor->show();
    m_monitor->monitor->raise();
    m_monitor->monitor->activateWindow();
}

void MainWindow::openSimPreview(const QString& pngPath)
{
    if (!m_monitor->preview) {
        // Placed only when created; later openings keep the window where it is.
        m_monitor->preview = new SimPreview(this);
        // Beside the main window, so that neither hides the other.
        m_monitor->preview->move(frameGeometry().topRight() + QPoint(8, 0));
    }
    // Only a new path is watched again.
    if (m_monitor->preview->path() != pngPath)
        m_monitor->preview->watch(pngPath);
    m_monitor->previewButton->show();
    m_monitor->preview->show();
    m_monitor->preview->raise();
}
