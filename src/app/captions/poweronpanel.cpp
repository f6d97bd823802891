/*
 * Builds the power-on scroll group box: a plain-text editor, a character size list, a slot list
 * filled with 1 to 16 but hidden and never placed, and clear and save buttons, all placed through
 * scale.rect. editorText hands the text out with CR LF line breaks.
 */
#include "app/captions/poweronpanel.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

#include "app/common/twipsscale.h"
#include "captions/captionlists.h"

PowerOnPanel::PowerOnPanel(const TwipsScale& scale, QWidget* parent)
    : QGroupBox(parent)
{
    setObjectName("PowerOnPanel");
    setTitle(QStringLiteral("编辑开机滚动信息"));

    editorLabel = new QLabel(QStringLiteral("输入开机滚动信息"), this);
    editorLabel->setGeometry(scale.rect(120, 280, 3000, 240));
    editor = new QTextEdit(this);
    editor->setObjectName("PowerOnEditor");
    editor->setAcceptRichText(false);
    // Tab moves focus out of the editor rather than inserting a tab character.
    editor->setTabChangesFocus(true);
    editor->setGeometry(scale.rect(120, 540, 6855, 1720));

    sizeLabel = new QLabel(QStringLiteral("字符尺寸"), this);
    sizeLabel->setGeometry(scale.rect(7100, 280, 1600, 240));
    sizeList = new QComboBox(this);
    sizeList->setObjectName("Combo18");
    sizeList->addItems(captionlists::characterSizes());
    sizeList->setGeometry(scale.rect(7100, 540, 1600, 300));

    slotLabel = new QLabel(QStringLiteral("组合滚动编号"), this);
    slotList = new QComboBox(this);
    slotList->setObjectName("Combo19");
    slotList->addItems(captionlists::numbers(1, 16));
    slotLabel->hide();
    slotList->hide();

    clearButton = new QPushButton(QStringLiteral("清除输入"), this);
    clearButton->setObjectName("ClearPowerOnButton");
    clearButton->setGeometry(scale.rect(7100, 1000, 1600, 450));
    saveButton = new QPushButton(QStringLiteral("保存为开机滚动"), this);
    saveButton->setObjectName("SavePowerOnButton");
    saveButton->setGeometry(scale.rect(7100, 1600, 1600, 600));
    // Clearing empties only the editor; the size and slot choices stay.
    connect(clearButton, &QPushButton::clicked, editor, &QTextEdit::clear);
}

QString PowerOnPanel::editorText() const
{
    QString text = editor->toPlainText();
    // QTextEdit gives bare LF breaks, so "a", LF, "b" comes out as "a", CR LF, "b".
    text.replace(u'\n', QStringLiteral("\r\n"));
    return text;
}
