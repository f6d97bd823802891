#pragma once

#include <QDialog>

#include "app/common/areaservices.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

// "串口设备": the serial devices of this system (path, description, USB ids)
// and which COM name reaches which; "写入" puts the chosen device behind the
// chosen COM name in portmap.txt. A device this user may not open is named
// with the group to join, as a failed open names it.
class PortDevicesDialog : public QDialog {
    Q_OBJECT
public:
    PortDevicesDialog(const AreaServices& services, QWidget* parent);

    // Lists the devices again and shows the COM name number (1..12) chosen.
    void showFor(int portNumber);

signals:
    // portmap.txt now sends COM<portNumber> to another device.
    void mappingWritten(int portNumber);

private:
    void listDevices();
    void pickDevice();
    void showProblem();
    void write();

    AreaServices m_s;
    QComboBox* m_com = nullptr; // COM1..COM12
    QTreeWidget* m_devices = nullptr;
    QLineEdit* m_path = nullptr; // the device to write, picked or typed
    QLabel* m_current = nullptr; // what the chosen COM name reaches now
    QLabel* m_problem = nullptr; // why this user cannot open the device
    QPushButton* m_write = nullptr;
};
