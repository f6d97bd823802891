#pragma once

#include <QTextEdit>

// The yellow notice box in the middle of the window (Text11).
class NoticeBox : public QTextEdit {
    Q_OBJECT
public:
    explicit NoticeBox(QWidget* parent);
    void showText(const QString& text);
};
