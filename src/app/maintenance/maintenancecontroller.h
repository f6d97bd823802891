#pragma once

#include <functional>

#include <QObject>

#include "app/common/areaservices.h"
#include "app/common/form2.h"
#include "link/addressing.h"

class OtherFunctionsPanel;
class Operator;
class PortController;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QWidget;
class SerialLink;
struct AppContext;
struct ParametersFound;

// What the maintenance entries work with from other areas: widgets they
// write to, the port area they ask about the line, and two questions only
// the window can answer.
struct MaintenancePeers {
    OtherFunctionsPanel* panel = nullptr; // Frame1 with the entries Label2 0..20
    QLabel* lastOperation = nullptr;      // Label19, the panel's title
    QLineEdit* addressField = nullptr;    // Text1, the specified address
    PortController* port = nullptr;       // owns the baud list and the port status text
    Form2* form2 = nullptr;
    std::function<AddressingInput()> addressing; // snapshot for ResolveTarget
    std::function<bool()> startupRunning;        // the lists send nothing while it is true
};

// The other-functions entries ⒈..⒛, the power-on display-items list
// (Combo20), the baud-rate change behind ⒉, the read-backs, and what the
// write-address and factory-reset roles of Form2 start.
class MaintenanceController : public QObject {
    Q_OBJECT
public:
    MaintenanceController(const AreaServices& services, MaintenancePeers peers, QObject* parent = nullptr);

    // A click on entry 0..19 (⒈..⒛).
    void entryClicked(int entry);
    // A pick of the baud list: the rate change of every machine on the line.
    void baudChosen(int index);
    // A pick of the power-on list.
    void powerOnChosen(int index);

    QComboBox* powerOnList() const { return m_powerOnList; }
    // The drop-downs opened by ⒉ and ⒍ (one action per list entry).
    QMenu* baudMenu() const { return m_baudMenu; }
    QMenu* powerOnMenu() const { return m_powerOnMenu; }

private:
    void writeAddress(const QString& box);
    void factoryReset(const FactoryResetInput& in);
    void readParameters();
    void readStatus();
    void readStaticCaption();
    void sendEntry(int entry);
    void openBaudMenu(int entry);
    void openPowerOnMenu(int entry);
    void showReport(Form2Role role, const QString& title, const QString& text, int formW, int formH, int boxW,
                    int boxH);

    AreaServices m_s;
    AppContext& m_ctx;
    Operator& m_op;
    MaintenancePeers m_w;

    QComboBox* m_powerOnList = nullptr;
    QMenu* m_baudMenu = nullptr;
    QMenu* m_powerOnMenu = nullptr;
};
