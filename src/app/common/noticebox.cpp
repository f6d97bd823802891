#include "app/common/noticebox.h"

#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextOption>

NoticeBox::NoticeBox(QWidget* parent)
    : QTextEdit(parent)
{
    setObjectName("Text11");
    setReadOnly(true);
    // Read, never edited: Tab passes it by.
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet("QTextEdit { background: yellow; color: red; }");
    QFont noticeFont(QStringLiteral("宋体"), 12);
    noticeFont.setBold(true);
    setFont(noticeFont);
    // Centred as a whole: the text starts with an empty line, and an alignment set
    // through the cursor would reach only that first paragraph.
    document()->setDefaultTextOption(QTextOption(Qt::AlignCenter));
    hide();
}

void NoticeBox::showText(const QString& text)
{
    setPlainText("\r\n" + text);
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignCenter);
    all.mergeBlockFormat(centred);
    show();
    raise();
}
