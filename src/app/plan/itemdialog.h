#pragma once

#include <QDialog>

#include "plan/plan.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTimeEdit;

// "修改此项": an item's name, trigger (GO, a time of day, a repetition
// between two times, or a delay after the item before it; the first two on
// chosen weekdays or dates) and target (every machine, one address on a line
// of the plan, or one of its groups). OK keeps the dialog open while what is
// entered could not run, and says why.
class ItemDialog : public QDialog {
    Q_OBJECT
public:
    ItemDialog(const Plan& plan, const PlanItem& item, QWidget* parent);

    // The item with what the dialog holds now.
    PlanItem item() const;
    // Empty when the dialog holds an item the plan can run; else what is wrong.
    QString problem() const;

    void accept() override;

private:
    void build(const Plan& plan);
    void fill(const PlanItem& item);
    void kindChosen();
    QList<QDate> dates() const;

    PlanItem m_item;
    QLineEdit* m_name = nullptr;
    QComboBox* m_kind = nullptr;
    QStackedWidget* m_pages = nullptr;
    QTimeEdit* m_at = nullptr;
    QSpinBox* m_every = nullptr;
    QTimeEdit* m_from = nullptr;
    QTimeEdit* m_to = nullptr;
    QSpinBox* m_after = nullptr;
    QWidget* m_days = nullptr;
    QRadioButton* m_onWeekdays = nullptr;
    QRadioButton* m_onDates = nullptr;
    QCheckBox* m_weekday[7] = {};
    QLineEdit* m_dates = nullptr;
    QComboBox* m_targetKind = nullptr;
    QComboBox* m_line = nullptr;
    QLabel* m_addressLabel = nullptr;
    QSpinBox* m_address = nullptr;
    QComboBox* m_group = nullptr;
    QLabel* m_problem = nullptr;
};
