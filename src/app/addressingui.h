#pragma once

#include <QLineEdit>
#include <QPointer>

class AddressBookPanel;
class OtherFunctionsPanel;
class QFrame;
class QLabel;
class QRadioButton;
class QTimer;

// The widgets and state of this part of the main window.
struct AddressingUi {
    // The addressing panel: 按广播 / 按指定地址 / 按地址队列 and the address field.
    QFrame* panel = nullptr;
    QRadioButton* option2[3] = {};
    QLineEdit* text1 = nullptr;

    AddressBookPanel* book = nullptr;              // Frame13
    OtherFunctionsPanel* otherFunctions = nullptr; // Frame1, with Label8 that opens it

    // DisplayCountdown (Timer4).
    QTimer* timer4 = nullptr;
    QPointer<QLineEdit> countdownBox; // a box may go away while it counts
    int countdownTotal = 0;
    int countdownElapsed = 0;
    bool countdownOnPicturePanel = false;
};
