/*
 * A read-only notice box in bold red text on yellow. It stays hidden until showText fills it,
 * shows it and raises it.
 */
#include "app/noticebox.h"

NoticeBox::NoticeBox(QWidget* parent)
    : QTextEdit(parent)
{
    setObjectName("Text11");
    setReadOnly(true);
    setAlignment(Qt::AlignCenter);
    setStyleSheet("QTextEdit { background: yellow; color: red; }");
    QFont noticeFont(QStringLiteral("宋体"), 12);
    noticeFont.setBold(true);
    setFont(noticeFont);
    hide();
}

void NoticeBox::showText(const QString& text)
{
    setPlainText("\r\n" + text);
    // Replacing the text resets paragraph alignment, so the centring is set again.
    setAlignment(Qt::AlignCenter);
    show();
    raise();
}
