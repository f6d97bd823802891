#pragma once

#include <QGroupBox>

class TwipsScale;
class QComboBox;
class QLabel;
class QPushButton;
class QTextEdit;

// "编辑开机滚动信息": the power-on scroll text, its size and slot.
class PowerOnPanel : public QGroupBox {
    Q_OBJECT
public:
    PowerOnPanel(const TwipsScale& scale, QWidget* parent);

    QString editorText() const; // CR LF line breaks

    QLabel* editorLabel;
    QTextEdit* editor;
    QLabel* sizeLabel;
    QComboBox* sizeList; // Combo18
    QLabel* slotLabel;
    QComboBox* slotList; // Combo19, hidden
    QPushButton* clearButton;
    QPushButton* saveButton;
};
