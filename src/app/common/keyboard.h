#pragma once

#include <QList>

class QWidget;

// Tab visits stops in the order given. A stop that is a whole area (a panel,
// a group box) stands for the widgets inside it that take Tab, in their order
// there; a stop that takes Tab itself comes first.
void ChainTabOrder(const QList<QWidget*>& stops);

// Esc closes window (a window of its own beside the main window, not a dialog,
// which closes on Esc already).
void CloseOnEscape(QWidget* window);
