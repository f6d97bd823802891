// Small makers for the named widgets the window areas build, and the editors'
// line ends: the files and the machine use CR LF, a QTextEdit holds LF.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QTextEdit>

// A drop-down list named for tests and readers, its entries filled and one selected.
inline QComboBox* makeList(QWidget* parent, const char* name, const QStringList& items, int selected = 0)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(items);
    c->setCurrentIndex(selected);
    return c;
}

inline QLineEdit* makeBox(QWidget* parent, const char* name, const char* text)
{
    auto* b = new QLineEdit(QString::fromUtf8(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

inline QString plainTextCrLf(const QTextEdit* e)
{
    return e->toPlainText().replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
}

inline void setPlainTextCrLf(QTextEdit* e, QString text)
{
    e->setPlainText(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}
