#include "app/captionui.h"
#include "app/mainwindow.h"

void MainWindow::buildCaptionPanels()
{
    m_captions = new CaptionUi;
}

void MainWindow::startupCaptionText() {}

void MainWindow::refreshSendModeLayout() {}

void MainWindow::restoreSendMode() {}

void MainWindow::shutdownCaptions() {}

int MainWindow::currentSendMode() const
{
    return 0;
}

QString MainWindow::sendModeCaption() const
{
    return QStringLiteral("滚动—大号字");
}

void MainWindow::updateCaptionPanelCaption() {}
