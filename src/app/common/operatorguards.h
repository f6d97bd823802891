#pragma once

#include <QObject>
#include <QProxyStyle>

class QWidget;

// Lists, spin boxes and sliders change only when the operator has chosen
// them (by a click or Tab): the wheel over one that has not the focus
// scrolls what contains it, and the wheel never gives them the focus.
class WheelGuard : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // True for the kinds of widget whose value the wheel changes.
    static bool guards(const QWidget* w);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Drop-down lists open below their box, the entries always in the same place,
// rather than over the box with the current entry under the pointer.
class DropDownBelowStyle : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};

// Installs both for the whole application, once; the wheel guard lives as long as owner.
void InstallOperatorGuards(QObject* owner);
