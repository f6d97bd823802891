#pragma once

#include <QGroupBox>

#include "captions/modetexts.h"
#include "captions/statictextsettings.h"
#include "captions/textsend.h"

class TwipsScale;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTextEdit;

// The send panel: the caption editor, "追加发送" / "刷新发送", the tick
// "并保存为开机信息", the auto-close box and the static-text settings.
class SendPanel : public QGroupBox {
    Q_OBJECT
public:
    SendPanel(const TwipsScale& scale, QWidget* parent);

    // The editor text with CR LF line breaks, and back.
    QString editorText() const;
    void setEditorText(const QString& text);

    void layoutForScroll();
    void layoutForStatic();

    StaticTextLook look() const;
    StaticTextParams params() const;
    void applyParams(const StaticTextParamsReadBack& p);
    StaticTextSettings settings() const;
    void applySettings(const StaticTextSettingsRead& s);

    QTextEdit* editor;
    QPushButton* refreshButton;   // index 0
    QPushButton* appendButton;    // index 1
    QPushButton* addToPlanButton; // "加入计划": the editor's content as an item of the plan window
    QCheckBox* powerOnTick;
    QLineEdit* autoCloseBox; // Text18
    QLabel* autoCloseLabel;
    QGroupBox* staticGroup;
    QComboBox* spacingList; // Combo4
    QComboBox* offsetList;  // Combo25
    QLineEdit* positionBox;
    QComboBox* brightnessList; // Combo26
    QComboBox* backgroundList; // Combo13
    QGroupBox* directionGroup;
    QRadioButton* horizontalChoice;
    QRadioButton* verticalChoice;
    QComboBox* fontList; // Combo24
    QCheckBox* boldTick;
    // Kept in the saved settings, never shown.
    QLineEdit* dotBox;
    QComboBox* verticalAdjustList;
    QComboBox* heightenList;

private:
    const TwipsScale& m_scale;
};
