/*
 * Keeps wheel turns and drop-down lists predictable. One application-wide WheelGuard filter,
 * installed once, takes wheel focus away from lists, spin boxes and sliders as they are polished.
 * It also passes wheel turns over unfocused ones to the nearest enclosing scroll area.
 * DropDownBelowStyle, set as the application style, opens combo popups below their box.
 */
#include "app/common/operatorguards.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>

namespace {
// A guarded pointer: once the owner deletes the guard it reads null, and the next
// InstallOperatorGuards installs a new one.
QPointer<WheelGuard> g_wheelGuard;
} // namespace

bool WheelGuard::guards(const QWidget* w)
{
    return qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           (qobject_cast<const QAbstractSlider*>(w) && !qobject_cast<const QScrollBar*>(w)); // a scroll bar scrolls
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
    // The widget or one of its parts (an editable box's line edit) has the focus, so the operator
    // chose it and the wheel acts on it.
    if (focus && (focus == w || w->isAncestorOf(focus)))
        return false;
    // Not chosen: the scroll area that holds the list scrolls instead.
    const auto* wheel = static_cast<QWheelEvent*>(event);
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(p)) {
            QWidget* viewport = area->viewport();
            // A copy positioned in the viewport's coordinates, because a wheel event carries its
            // position relative to the widget that receives it.
            QWheelEvent passed(viewport->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(),
                               wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(), wheel->modifiers(),
                               wheel->phase(), wheel->inverted(), wheel->source());
            QCoreApplication::sendEvent(viewport, &passed);
            return true;
        }
    }
    // None: the event goes on to the parents.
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
    // The check keeps repeated calls from wrapping the style again.
    if (!qobject_cast<DropDownBelowStyle*>(QApplication::style()))
        QApplication::setStyle(new DropDownBelowStyle);
    if (!g_wheelGuard) {
        g_wheelGuard = new WheelGuard(owner);
        qApp->installEventFilter(g_wheelGuard);
    }
}
