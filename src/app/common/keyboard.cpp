/*
 * Sets a window's Tab order from a list of stops, each widened into the Tab-taking widgets it
 * contains, and gives stand-alone windows a close-on-Esc shortcut.
 */
#include "app/common/keyboard.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace {

bool takesTab(const QWidget* w)
{
    return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

// The stop itself when it takes Tab, then the widgets inside it that do, in the window's focus chain order.
QList<QWidget*> expand(QWidget* stop)
{
    QList<QWidget*> out;
    if (takesTab(stop))
        out << stop;
    for (QWidget* w = stop->nextInFocusChain(); w && w != stop; w = w->nextInFocusChain()) {
        if (stop->isAncestorOf(w) && takesTab(w) && !w->isWindow())
            out << w;
    }
    return out;
}

} // namespace

void ChainTabOrder(const QList<QWidget*>& stops)
{
    QList<QWidget*> chain;
    for (QWidget* stop : stops) {
        if (!stop)
            continue;
        for (QWidget* w : expand(stop)) {
            // A widget reached twice (a stop inside an earlier area) keeps its first place, so it
            // is linked only once.
            if (!chain.contains(w))
                chain << w;
        }
    }
    // Pairwise links: for a1, a2, b this links a1 to a2, then a2 to b; a chain of one links
    // nothing.
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void CloseOnEscape(QWidget* window)
{
    auto* key = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    key->setContext(Qt::WindowShortcut);
    QObject::connect(key, &QShortcut::activated, window, &QWidget::close);
}
