#pragma once

#include <QDialog>
#include <QMargins>

#include "maintenance/devicewrites.h"

class BusyGate;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

// What the small dialog form is showing. The form is one window playing each
// role in turn; code that must know which one asks role(), never the title.
enum class Form2Role {
    Startup,      // the wait window while the program loads
    Report,       // a report in the text box: scan, read-backs
    CaptionData,  // "字幕信息": a machine's caption data, read by ⒛ or the service window
    Help,         // a help text
    WriteAddress, // "修改设备地址": the address box and "写入地址"
    FactoryReset, // "恢复出厂": the two options and "确定"
};

// The small dialog form. It builds the controls of every role itself; what a
// role's button starts is the business of whoever connected to its signal.
class Form2 : public QDialog {
    Q_OBJECT
public:
    // busy holds the roles' buttons while a device action runs.
    explicit Form2(BusyGate& busy, QWidget* parent = nullptr);

    Form2Role role() const { return m_role; }

    void showStartup();
    // A report: title and text in the rich text box.
    void showText(const QString& title, const QString& text);
    // A report in a window of a given size whose text box has a size of its own.
    void showSizedText(Form2Role role, const QString& title, const QString& text, const QSize& window,
                       const QSize& textBox);
    // The write-address role, from its design state: the box holds "0".
    void openWriteAddress();
    // The factory-reset role, from its design state: nothing ticked, 4800 preset.
    void openFactoryReset();

    QTextEdit* textBox() const { return m_text; }

signals:
    void closed();
    // "写入地址" (or Enter in the box) with the box's text.
    void writeAddressPressed(const QString& box);
    // "确定" of the factory-reset role with the options chosen.
    void factoryResetPressed(const FactoryResetInput& in);
    // One of the general help pages under a help text.
    void helpTopicPicked(const QString& file, const QString& title);

protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildWriteAddressRole(BusyGate& busy);
    void buildFactoryResetRole(BusyGate& busy);
    void buildHelpLinks();
    void releaseTextBoxSize();
    // Hides the form's own labels and text box, and the controls of the roles that bring their own.
    void clearContent();
    void showOwnControls(QWidget* controls, Form2Role role, const QString& title);

    Form2Role m_role = Form2Role::Startup;
    QLabel* m_welcome; // Label1
    QLabel* m_wait;    // Label2
    QTextEdit* m_text;
    QMargins m_margins; // the layout's own, given back after a sized report

    // The write-address role.
    QWidget* m_addressRole = nullptr;
    QLineEdit* m_addressBox = nullptr;
    QPushButton* m_writeButton = nullptr;
    // The help role: the general help pages, in a row under the text.
    QWidget* m_helpLinks = nullptr;
    // The factory-reset role.
    QWidget* m_resetRole = nullptr;
    QCheckBox* m_deleteCheck = nullptr; // A
    QCheckBox* m_rateCheck = nullptr;   // B
    QComboBox* m_resetBaudList = nullptr;
    QLabel* m_resetRateLabel = nullptr;
};
