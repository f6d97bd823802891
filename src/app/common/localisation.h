#pragma once

#include <QString>

class QApplication;
class QTranslator;

// The window speaks Chinese, Qt's own texts included: OK/Yes/No of message
// boxes, the editors' context menus, file dialogs. Sets the zh_CN locale and
// loads qtbase_zh_CN from Qt's translations folder. Returns the installed
// translator (owned by app), or nullptr when that file is not installed: the
// window then shows Qt's English texts.
QTranslator* InstallChineseTranslations(QApplication& app);
// Where qtbase_zh_CN.qm is looked for.
QString QtChineseTranslationPath();

// A top-level window whose title is empty shows an empty title bar. Left to
// itself, the platform puts the program's name there instead.
void KeepEmptyTitlesEmpty(QApplication& app);
