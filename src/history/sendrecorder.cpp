/*
 * Turns the frames a device action writes into history records. wrote gathers the bytes and the
 * first frame of the batch, and answered and failed keep the texts. framesDone, shown or finish
 * turn a pending batch into one record through keep, which also appends it to History when one was
 * given. SendWitness sits between the operation and its operator, so every message, question,
 * notice or report first flushes the pending frames into a record.
 */
#include "history/sendrecorder.h"

#include <QDateTime>

#include "protocol/framedecoder.h"

namespace {

// The first frame's command, and whom it went to.
void describeFrame(const QByteArray& frame, QString& item, QString& target)
{
    FrameDecoder decoder;
    QList<FrameDecoder::Item> items = decoder.feed(frame);
    items += decoder.flush();
    // With no decodable first frame the item and target stay as the base gave them, possibly
    // empty.
    if (items.isEmpty() || items.first().kind == FrameDecoder::Item::Kind::Junk)
        return;
    const DecodedFrame& f = items.first().frame;
    if (item.isEmpty())
        item = framelayout::commandName(f.command(), f.at(4), Wording::Chinese);
    if (!target.isEmpty())
        return;
    // Address 255 is a broadcast: with an empty queue it is all, otherwise the queued addresses as
    // unsigned numbers, e.g. bytes 3 and 7 give "3,7".
    if (f.address() != 255) {
        target = QString::number(f.address());
    } else if (f.queue.isEmpty()) {
        target = QStringLiteral("all");
    } else {
        QStringList addresses;
        for (char a : f.queue)
            addresses << QString::number(quint8(a));
        target = addresses.join(u',');
    }
}

const QString kNothingSent = QStringLiteral("没有发出任何字节");

} // namespace

QString HistoryLine(const QString& title, const QString& text)
{
    QString shown = title.isEmpty() ? text : title + QStringLiteral("：") + text;
    // The pair "\r\n" is replaced first so that it becomes one space, not two; e.g. title "错误" and
    // text "a\r\nb\n" give "错误：a b".
    shown.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    shown.replace(u'\n', u' ');
    shown.replace(u'\r', u' ');
    return shown.trimmed();
}

SendRecorder::SendRecorder(History* history, HistoryRecord base, Clock now)
    : m_history(history)
    , m_base(std::move(base))
    , m_now(now ? std::move(now) : Clock([] { return QDateTime::currentMSecsSinceEpoch(); }))
{
}

void SendRecorder::wrote(const QByteArray& frame)
{
    // The batch's first frame is taken when the count is zero, which keep resets; an empty frame
    // adds no bytes, so the next frame replaces it.
    if (m_bytes == 0)
        m_firstFrame = frame;
    m_bytes += frame.size();
}

void SendRecorder::answered(const QString& text)
{
    m_answer = text;
}

void SendRecorder::failed(const QString& problem)
{
    if (m_problem.isEmpty())
        m_problem = problem;
}

void SendRecorder::framesDone()
{
    // The first problem is never cleared, so once one was shown every later batch is also recorded
    // as failed.
    if (m_bytes > 0)
        keep(!m_problem.isEmpty(), m_problem.isEmpty() ? m_answer : m_problem);
    else if (!m_problem.isEmpty() && !m_problemKept && (m_keepsEmptyFailures || !m_records.isEmpty()))
        keepFailureWithoutBytes(); // the operator may leave the box open for long
}

void SendRecorder::finish(bool failed)
{
    // Here the caller's flag decides the result; the detail is the first problem shown, which may
    // be empty.
    if (m_bytes > 0)
        keep(failed, failed ? m_problem : m_answer);
    else if (failed && !m_problemKept && (m_keepsEmptyFailures || !m_records.isEmpty()))
        keepFailureWithoutBytes();
}

void SendRecorder::keepFailureWithoutBytes()
{
    // After frames already recorded as written it is the action that failed;
    // before any, nothing went out at all.
    if (!m_records.isEmpty())
        keep(true, m_problem);
    else
        keep(true, m_problem.isEmpty() ? kNothingSent : m_problem + QStringLiteral("；") + kNothingSent);
}

void SendRecorder::keep(bool failed, const QString& detail)
{
    HistoryRecord r = m_base;
    r.time = m_now();
    r.bytes = m_bytes;
    if (m_bytes > 0) {
        describeFrame(m_firstFrame, r.item, r.target);
    } else if (!m_records.isEmpty()) {
        r.item = m_records.last().item;
        r.target = m_records.last().target;
    }
    r.result = failed ? QStringLiteral("failed") : QStringLiteral("written");
    r.detail = detail;
    m_bytes = 0;
    m_firstFrame.clear();
    // m_problemKept stops a second record for a failure that sent no bytes.
    if (failed)
        m_problemKept = true;
    m_records << r;
    if (m_history) {
        if (const HistoryAppend a = m_history->appendRecord(r); !a.kept)
            m_lost << a.message();
    }
}

void SendRecorder::shown(const QString& title, const QString& text, bool error)
{
    if (error)
        failed(HistoryLine(title, text));
    else
        answered(HistoryLine(title, text));
    framesDone();
}

void SendWitness::message(const QString& text, const QString& title, Icon icon)
{
    // A message box waits for the operator: the record does not.
    m_recorder.shown(title, text, icon == Icon::Critical);
    RelayOperator::message(text, title, icon);
}

bool SendWitness::confirm(const QString& text, const QString& title, Icon icon, bool defaultYes)
{
    m_recorder.asked();
    return RelayOperator::confirm(text, title, icon, defaultYes);
}

void SendWitness::timedNotice(const QString& text, int ms)
{
    m_recorder.shown({}, text, false);
    RelayOperator::timedNotice(text, ms);
}

void SendWitness::report(const QString& title, const QString& text)
{
    m_recorder.shown(title, text, false);
    RelayOperator::report(title, text);
}
