#pragma once

#include <QObject>

#include "app/common/areaservices.h"

class Form2;
class PortDevicesDialog;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QWidget;

// The line settings of the window: the port list under "选择串口", the baud
// list and the status panel that shows both. This area alone builds and
// changes them; others ask it (portClosed, showRate, closeLists).
class PortController : public QObject {
    Q_OBJECT
public:
    // portButton opens the port list; reportWindow: while it shows, a port choice is not tested.
    PortController(const AreaServices& services, QWidget* parent, QPushButton* portButton, const Form2& reportWindow);

    QComboBox* portList() const { return m_portList; }    // Combo1
    QComboBox* baudList() const { return m_baudList; }    // Combo2
    QFrame* statusPanel() const { return m_statusPanel; } // Frame9
    QLabel* statusLabel() const { return m_statusLabel; } // Label25
    // "关闭" is chosen: captions and the video source refuse.
    bool portClosed() const;

    void updateStatus();
    // The operator's choice of port (0 is "关闭").
    void choosePort(int index);
    // The baud list on rate index (without a pick) and the status text with it.
    void showRate(int index);
    // The port list and both drop-downs out of the way.
    void closeLists();
    // The serial devices dialog ("串口设备"), on the port in use.
    void openDevices();
    PortDevicesDialog* devicesDialog() const { return m_devices; }

signals:
    // A pick in the baud list. The rate of every machine on the line changes
    // with it, which is the maintenance area's business.
    void ratePicked(int index);

private:
    static QString comName(int number);
    // The port list's entries: "COM1 → /dev/ttyUSB0", as portmap.txt or the default says.
    void showPortNames();

    AreaServices m_s;
    const Form2& m_reportWindow;
    QPushButton* m_portButton;
    QComboBox* m_portList = nullptr;
    QComboBox* m_baudList = nullptr;
    QFrame* m_statusPanel = nullptr;
    QLabel* m_statusLabel = nullptr; // Label25
    PortDevicesDialog* m_devices = nullptr;
};
