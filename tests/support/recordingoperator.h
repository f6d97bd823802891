#pragma once

#include <deque>
#include <mutex>

#include <QList>
#include <QString>

#include "operator/operator.h"

// An Operator for tests: keeps every message, answers questions from a script
// (No when the script is empty), and sleeps timed notices on the scaled clock.
class RecordingOperator : public Operator {
public:
    struct Message {
        QString text;
        QString title;
        Icon icon;
        bool question;
        bool overBusyNotice = false; // a busy notice was still showing
    };

    void message(const QString& text, const QString& title, Icon icon) override;
    bool confirm(const QString& text, const QString& title, Icon icon, bool defaultYes) override;
    void busyNotice(const QString& text) override;
    void hideNotice() override;
    void timedNotice(const QString& text, int ms) override;
    void beep() override;
    void progress(int done, int total, const QString& what) override;
    void report(const QString& title, const QString& text) override;

    void answerNext(bool yes);

    QList<Message> messages() const;
    QStringList messageTexts() const;
    QStringList notices() const; // busy and timed notices, in order
    QList<QPair<QString, QString>> reports() const;
    QList<QPair<int, int>> progressSteps() const;
    int beeps() const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::deque<bool> m_answers;
    QList<Message> m_messages;
    QStringList m_notices;
    QList<QPair<QString, QString>> m_reports;
    QList<QPair<int, int>> m_progress;
    int m_beeps = 0;
    bool m_busyShown = false;
};
