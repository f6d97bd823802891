#include "app/window/operatorguards.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QPointer>

namespace {
QPointer<WheelGuard> g_wheelGuard;
} // namespace

bool WheelGuard::guards(const QWidget* w)
{
    return qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QAbstractSlider*>(w);
}

bool WheelGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Polish && event->type() != QEvent::Wheel)
        return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || !guards(w))
        return false;
    if (event->type() == QEvent::Polish) {
        // A wheel focus would make the first notch over the list choose it and change it at once.
        if (w->focusPolicy() == Qt::WheelFocus)
            w->setFocusPolicy(Qt::StrongFocus);
        return false;
    }
    const QWidget* focus = w->window() ? w->window()->focusWidget() : nullptr;
    if (focus && (focus == w || w->isAncestorOf(focus)))
        return false;
    // Not chosen: the event goes on to the parents, up to the scroll area that holds the list.
    event->ignore();
    return true;
}

int DropDownBelowStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                  QStyleHintReturn* returnData) const
{
    if (hint == QStyle::SH_ComboBox_Popup)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void InstallOperatorGuards(QObject* owner)
{
    if (!qobject_cast<DropDownBelowStyle*>(QApplication::style()))
        QApplication::setStyle(new DropDownBelowStyle);
    if (!g_wheelGuard) {
        g_wheelGuard = new WheelGuard(owner);
        qApp->installEventFilter(g_wheelGuard);
    }
}
