#pragma once

#include <QGroupBox>

#include "captions/scrollparams.h"

class TwipsScale;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "滚动参数设置": the eleven scroll settings, "保存", "设置" and "返回".
class ScrollParamsPanel : public QGroupBox {
    Q_OBJECT
public:
    ScrollParamsPanel(const TwipsScale& scale, QWidget* parent);

    // The label captions above the fields.
    void writeLabels();
    // The fields as they stand; an empty pause box counts as 0.
    ScrollParameters values() const;
    // The lists from p, and the position box too when withPosition (pause and
    // save are left alone).
    void setStored(const ScrollParameters& p, bool withPosition);

    QComboBox* countList;
    QLineEdit* positionBox;
    QComboBox* brightnessList;
    QComboBox* barList;
    QComboBox* aboveList;
    QComboBox* belowList;
    QComboBox* speedList;
    QComboBox* offsetList;
    QComboBox* videoList;
    QComboBox* fallbackList;
    QLineEdit* pauseBox;
    QCheckBox* saveTick;
    QPushButton* setButton;
    QPushButton* backButton;

private:
    QLabel* m_labels[11] = {};
};
