#pragma once

#include <functional>

#include <QObject>

#include "app/window/areaservices.h"

class Form2;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QWidget;

// The line settings of the window: the port list under "选择串口", the baud
// list and the status panel that shows both.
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
    // The operator's choice of port (0 is "关闭") and of baud rate.
    void choosePort(int index);
    void chooseBaud(int index);
    // A pick in the baud list goes to handler instead of chooseBaud: the
    // maintenance area changes every machine's rate along with the line's.
    void setBaudPickHandler(std::function<void(int)> handler) { m_baudPick = std::move(handler); }

private:
    AreaServices m_s;
    const Form2& m_reportWindow;
    QPushButton* m_portButton;
    QComboBox* m_portList = nullptr;
    QComboBox* m_baudList = nullptr;
    QFrame* m_statusPanel = nullptr;
    QLabel* m_statusLabel = nullptr; // Label25
    std::function<void(int)> m_baudPick;
};
