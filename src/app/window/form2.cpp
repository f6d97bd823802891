/*
 * A dialog that switches between three contents: a startup view of two centred labels, a read-only
 * text report, and an empty body for a caller that adds its own controls. Each show or clear
 * method first undoes any fixed text-box size and margins that a sized report left behind, then
 * sets which of the labels and the box are visible. The show methods emit contentShown before
 * show(). A sized report builds on the plain report, then fixes the box size and pads the layout
 * so the box sits centred. Every hide of the dialog, a close included, emits closed.
 */
#include "app/window/form2.h"

#include <algorithm>

#include <QCloseEvent>
#include <QLabel>
#include <QTextEdit>
#include <QVBoxLayout>

Form2::Form2(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("Form2");
    auto* layout = new QVBoxLayout(this);
    m_welcome = new QLabel(QStringLiteral("欢迎使用多功能字幕机"), this);
    m_welcome->setObjectName("Label1");
    QFont big = m_welcome->font();
    big.setPointSize(18);
    big.setBold(true);
    m_welcome->setFont(big);
    m_welcome->setAlignment(Qt::AlignCenter);
    m_wait = new QLabel(QStringLiteral("正在加载设置，请稍候。。。"), this);
    m_wait->setObjectName("Label2");
    m_wait->setAlignment(Qt::AlignCenter);
    m_text = new QTextEdit(this);
    m_text->setObjectName("RichTextBox1");
    m_text->setReadOnly(true);
    layout->addWidget(m_welcome);
    layout->addWidget(m_wait);
    layout->addWidget(m_text);
    // Kept so releaseTextBoxSize can put back the margins that showSizedText overwrites.
    m_margins = layout->contentsMargins();
}

void Form2::releaseTextBoxSize()
{
    // setFixedSize set both the minimum and the maximum, so both are lifted here before any other
    // content is shown.
    m_text->setMinimumSize(0, 0);
    m_text->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    layout()->setContentsMargins(m_margins);
}

void Form2::showStartup()
{
    releaseTextBoxSize();
    setWindowTitle(QString());
    m_welcome->show();
    m_wait->show();
    m_text->hide();
    resize(420, 160);
    emit contentShown();
    show();
}

void Form2::clearContent()
{
    // A role with controls of its own lays them out with the form's usual margins.
    releaseTextBoxSize();
    m_welcome->hide();
    m_wait->hide();
    m_text->hide();
}

void Form2::showText(const QString& title, const QString& text)
{
    releaseTextBoxSize();
    setWindowTitle(title);
    m_welcome->hide();
    m_wait->hide();
    // CR LF pairs become single newlines. The copy is needed because the argument is const.
    m_text->setPlainText(QString(text).replace("\r\n", "\n"));
    m_text->show();
    emit contentShown();
    show();
    raise();
}

void Form2::showSizedText(const QString& title, const QString& text, const QSize& window, const QSize& textBox)
{
    showText(title, text);
    // The box sits in the middle of the window with the room that is left around it.
    const int side = std::max(0, (window.width() - textBox.width()) / 2);
    const int edge = std::max(0, (window.height() - textBox.height()) / 2);
    layout()->setContentsMargins(side, edge, side, edge);
    m_text->setFixedSize(textBox);
    resize(window);
}

void Form2::closeEvent(QCloseEvent* event)
{
    QDialog::closeEvent(event);
}

void Form2::hideEvent(QHideEvent* event)
{
    // Closing a dialog hides it, so closed is emitted here for a close as well as for any other
    // hide.
    QDialog::hideEvent(event);
    emit closed();
}
