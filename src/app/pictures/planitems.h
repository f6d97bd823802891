#pragma once

#include <QString>

class QAction;
class QPushButton;
class QWidget;

// "加入计划" of a picture editor: a button whose menu adds the editor's text
// or a picture file to the plan, as the editor's two sends would send them.
// The items themselves are made by the editors (planitems.cpp).
struct PlanMenuButton {
    QPushButton* button = nullptr;
    QAction* text = nullptr;
    QAction* file = nullptr;
};
// prefix names the button and its actions for tests ("picture" → picturePlanButton,
// pictureTextPlanAction, pictureFilePlanAction); the sends are named in the menu.
PlanMenuButton makePlanButton(QWidget* parent, const char* prefix, const QString& textSend, const QString& fileSend);
