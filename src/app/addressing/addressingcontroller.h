#pragma once

#include <array>

#include <QObject>

#include "app/common/areaservices.h"
#include "link/addressing.h"
#include "protocol/captionswitch.h"

class AddressBookPanel;
class OtherFunctionsPanel;
class QFrame;
class QLineEdit;
class QRadioButton;
class QWidget;

// Who an operation goes to: the addressing panel (按广播 / 按指定地址 /
// 按地址队列 and the address field), the address book with its bus scan, and
// the other-functions panel that opens in the book's place.
class AddressingController : public QObject {
    Q_OBJECT
public:
    // portStatusPanel gives way while the other-functions panel is open.
    AddressingController(const AreaServices& services, QWidget* parent, QWidget* portStatusPanel);

    // The snapshot for ResolveTarget.
    AddressingInput input() const;
    AddressingMode checkedMode() const;

    // Loads data.txt and Lv1Checked.TXT.
    void loadAddressBook();
    // Gb_Dl_Dz.txt: part of the window size rule.
    void restoreMode();
    // "关闭字幕" / "恢复字幕" to the chosen target, then "操作完成".
    void sendCaptionSwitch(CaptionSwitch state);
    // The bus scan: queue mode for the run, the operator's mode afterwards.
    void scanDevices();

    // 按广播, 按指定地址, 按地址队列 in the order of AddressingMode.
    const std::array<QRadioButton*, 3>& modeButtons() const { return m_modeButtons; }
    QLineEdit* addressField() const { return m_addressField; }
    AddressBookPanel* book() const { return m_book; }
    // The Tab stops of the area in the window's order: the addressing row, then the
    // address book or, in its place, the other-functions panel.
    QList<QWidget*> tabStops() const;
    OtherFunctionsPanel* otherFunctions() const { return m_otherFunctions; }

signals:
    void helpRequested(const QString& file, const QString& title);
    // The scan report, for the report window.
    void reportReady(const QString& text);

private:
    void selectMode(AddressingMode mode);
    void checkAddressField();

    AreaServices m_s;
    QFrame* m_panel = nullptr;
    std::array<QRadioButton*, 3> m_modeButtons = {}; // Option2 0..2
    QLineEdit* m_addressField = nullptr;             // Text1
    AddressBookPanel* m_book = nullptr;              // Frame13
    OtherFunctionsPanel* m_otherFunctions = nullptr;
};
