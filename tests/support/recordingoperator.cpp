/*
 * Records every Operator call under one mutex for tests to read back. m_busyShown follows
 * busyNotice, hideNotice and timedNotice, and each message stores whether a busy notice was
 * showing. confirm takes its answers from the queue filled by answerNext. timedNotice sleeps on
 * timing's clock.
 */
#include "support/recordingoperator.h"

#include "link/timing.h"

void RecordingOperator::message(const QString& text, const QString& title, Icon icon)
{
    std::lock_guard lock(m_mutex);
    // Recorded as a plain message, not a question.
    m_messages.append({text, title, icon, false, m_busyShown});
}

bool RecordingOperator::confirm(const QString& text, const QString& title, Icon icon, bool)
{
    std::lock_guard lock(m_mutex);
    m_messages.append({text, title, icon, true, m_busyShown});
    // An empty script answers No, and the question is still recorded.
    if (m_answers.empty())
        return false;
    const bool answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

void RecordingOperator::busyNotice(const QString& text)
{
    std::lock_guard lock(m_mutex);
    m_notices << text;
    m_busyShown = true;
}

void RecordingOperator::hideNotice()
{
    std::lock_guard lock(m_mutex);
    m_busyShown = false;
}

void RecordingOperator::timedNotice(const QString& text, int ms)
{
    {
        std::lock_guard lock(m_mutex);
        m_notices << text;
        ++m_beeps;
    }
    timing::sleepMs(ms);
    std::lock_guard lock(m_mutex);
    // A timed notice also ends any busy notice that was showing.
    m_busyShown = false;
}

void RecordingOperator::beep()
{
    std::lock_guard lock(m_mutex);
    ++m_beeps;
}

void RecordingOperator::progress(int done, int total, const QString&)
{
    std::lock_guard lock(m_mutex);
    m_progress.append({done, total});
}

void RecordingOperator::report(const QString& title, const QString& text)
{
    std::lock_guard lock(m_mutex);
    m_reports.append({title, text});
}

void RecordingOperator::answerNext(bool yes)
{
    std::lock_guard lock(m_mutex);
    m_answers.push_back(yes);
}

QList<RecordingOperator::Message> RecordingOperator::messages() const
{
    std::lock_guard lock(m_mutex);
    return m_messages;
}

QStringList RecordingOperator::messageTexts() const
{
    std::lock_guard lock(m_mutex);
    QStringList out;
    for (const Message& m : m_messages)
        out << m.text;
    return out;
}

QStringList RecordingOperator::notices() const
{
    std::lock_guard lock(m_mutex);
    return m_notices;
}

QList<QPair<QString, QString>> RecordingOperator::reports() const
{
    std::lock_guard lock(m_mutex);
    return m_reports;
}

QList<QPair<int, int>> RecordingOperator::progressSteps() const
{
    std::lock_guard lock(m_mutex);
    return m_progress;
}

int RecordingOperator::beeps() const
{
    std::lock_guard lock(m_mutex);
    return m_beeps;
}

// Queued answers are kept, so a script given before clear still answers.
void RecordingOperator::clear()
{
    std::lock_guard lock(m_mutex);
    m_messages.clear();
    m_notices.clear();
    m_reports.clear();
    m_progress.clear();
    m_beeps = 0;
    m_busyShown = false;
}
