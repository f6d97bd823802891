#pragma once

#include <QDialog>
#include <QMargins>

class QLabel;
class QTextEdit;

// The small dialog form. In turn the startup wait window, the report window
// (scan and read-backs) and the help window.
class Form2 : public QDialog {
    Q_OBJECT
public:
    explicit Form2(QWidget* parent = nullptr);

    void showStartup();
    // A report: title and text in the rich text box.
    void showText(const QString& title, const QString& text);
    // A report in a window of a given size whose text box has a size of its own.
    void showSizedText(const QString& title, const QString& text, const QSize& window, const QSize& textBox);

    QTextEdit* textBox() const { return m_text; }
    // Hides the form's own labels and text box, for a role that brings its own controls.
    void clearContent();

signals:
    void closed();
    // The startup, report or help content has just been shown.
    void contentShown();

protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void releaseTextBoxSize();

    QLabel* m_welcome; // Label1
    QLabel* m_wait;    // Label2
    QTextEdit* m_text;
    QMargins m_margins; // the layout's own, given back after a sized report
};
