#include "app/mainwindow.h"
#include "app/monitorui.h"

void MainWindow::buildMonitor()
{
    m_monitor = new MonitorUi;
}
