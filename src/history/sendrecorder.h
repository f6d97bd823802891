#pragma once

#include <functional>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "history/history.h"
#include "operator/relayoperator.h"

// Keeps the sends of one device action (the window's, captionctl's) in the
// history as soon as their bytes are on the line: the frames written so far
// are recorded the moment the operation says it is done or turns to the
// operator (a done notice, a message, a question), before it waits for
// anything; what comes after that is recorded at the end. A kill during an
// operation's closing pause loses no record.
class SendRecorder {
public:
    using Clock = std::function<qint64()>;
    // base: source and line; an item or target left empty is taken from the
    // first frame of each record (its command, its address or queue).
    // history may be null (nothing kept, the records are still made).
    SendRecorder(History* history, HistoryRecord base, Clock now = {});

    // Every frame the link hands to the line (its write tap).
    void wrote(const QByteArray& frame);
    // The operation's answer (the machine's reply, "操作完成") and the first error it showed.
    void answered(const QString& text);
    void failed(const QString& problem);
    // The frames are out: what no record holds yet is recorded now.
    void framesDone();
    // The operation turns to the operator (a message, a report, a done
    // notice; a question): its text is the answer, or the problem when it is
    // an error, and the frames so far are recorded before anything waits.
    void shown(const QString& title, const QString& text, bool error);
    void asked() { framesDone(); }
    // Whether a failure before the first byte is a send to keep (a refused
    // text is; a read-back that found no port is not). Kept by default.
    void setKeepsFailuresWithoutBytes(bool keep) { m_keepsEmptyFailures = keep; }
    // The end of the action. failed: the action did not do what it was asked.
    void finish(bool failed);

    // Every record made, kept or not.
    const QList<HistoryRecord>& records() const { return m_records; }
    // "发送记录未能写入历史：…" for each record that could not be written.
    const QStringList& lostRecords() const { return m_lost; }
    bool failedSoFar() const { return !m_problem.isEmpty(); }

private:
    void keep(bool failed, const QString& detail);
    void keepFailureWithoutBytes();

    History* m_history;
    HistoryRecord m_base;
    Clock m_now;
    qint64 m_bytes = 0;      // written since the last record
    QByteArray m_firstFrame; // the first of them
    QString m_answer;
    QString m_problem;
    bool m_problemKept = false;
    bool m_keepsEmptyFailures = true;
    QList<HistoryRecord> m_records;
    QStringList m_lost;
};

// The operator of a device action, seen by its recorder: the first error
// shown and the last other answer go into the record, and every time the
// operation turns to the operator, what it wrote so far is recorded first.
class SendWitness : public RelayOperator {
public:
    SendWitness(Operator& inner, SendRecorder& recorder)
        : RelayOperator(inner)
        , m_recorder(recorder)
    {
    }
    void message(const QString& text, const QString& title, Icon icon) override;
    bool confirm(const QString& text, const QString& title, Icon icon, bool defaultYes) override;
    void timedNotice(const QString& text, int ms) override;
    void report(const QString& title, const QString& text) override;

private:
    SendRecorder& m_recorder;
};

// A text shown to the operator as one line of a record.
QString HistoryLine(const QString& title, const QString& text);
