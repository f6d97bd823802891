#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

#include "operator/relayoperator.h"
#include "plan/history.h"

// What one device action of the window put on the line, counted by the
// link's write tap on the device thread.
struct SendTally {
    qint64 bytes = 0;
    QByteArray firstFrame;
    void add(const QByteArray& frame)
    {
        if (bytes == 0)
            firstFrame = frame;
        bytes += frame.size();
    }
};

// The operator of a device action, seen by the history: it keeps the first
// error shown (why the action failed) and the last other message (the
// machine's answer), and passes everything on.
class HistoryWitness : public RelayOperator {
public:
    using RelayOperator::RelayOperator;
    void message(const QString& text, const QString& title, Icon icon) override;
    void report(const QString& title, const QString& text) override;

    QString problem;
    QString answer;
};

// The history record of one window action: the item is the first frame's
// command, the target its address or queue. Nothing for an action that wrote
// nothing and failed at nothing (a look at the port).
std::optional<HistoryRecord> WindowSendRecord(const SendTally& tally, const HistoryWitness& witness,
                                              const QString& line, qint64 time);
