#include "app/addressingui.h"
#include "app/mainwindow.h"

void MainWindow::buildAddressingPanels()
{
    m_addressing = new AddressingUi;
}

void MainWindow::startupAddressBook() {}

void MainWindow::restoreAddressingMode() {}

AddressingInput MainWindow::addressingInput() const
{
    return {};
}

void MainWindow::startDisplayCountdown(QLineEdit*, bool) {}
