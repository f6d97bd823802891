#pragma once

#include <QString>

// How an operation talks to the person at the desk. The GUI shows message
// boxes and the notice box, captionctl writes to stderr, tests record.
// Operations call it from the device thread; implementations marshal.
class Operator {
public:
    enum class Icon { None, Information, Warning, Critical, Question };

    virtual ~Operator() = default;

    // A modal message with one OK button.
    virtual void message(const QString& text, const QString& title, Icon icon) = 0;
    // A Yes / No question; defaultYes chooses the default button.
    virtual bool confirm(const QString& text, const QString& title, Icon icon = Icon::Question,
                         bool defaultYes = false) = 0;
    // The notice box: shown until hideNotice().
    virtual void busyNotice(const QString& text) = 0;
    virtual void hideNotice() = 0;
    // The notice box for ms milliseconds, with a beep; returns when it is hidden.
    virtual void timedNotice(const QString& text, int ms) = 0;
    virtual void beep() = 0;
    // Progress of a long operation (bus scan, baud probe, download).
    virtual void progress(int done, int total, const QString& what = {}) = 0;
    // A report in the small dialog form (scan and read-back results).
    virtual void report(const QString& title, const QString& text) = 0;
    // A settings file the operation was asked to keep could not be written.
    // Shown as a message; a front that ends with a status (captionctl) also
    // remembers it, so that a lost save does not pass for success.
    virtual void saveFailed(const QString& fileName)
    {
        message(QStringLiteral("无法写入设置文件 ") + fileName, QStringLiteral("错误"), Icon::Critical);
    }
};
