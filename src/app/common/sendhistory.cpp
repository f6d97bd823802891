/*
 * Wraps a device job so that each frame the link writes is handed to a SendRecorder. The tap
 * captures the recorder by reference, so it is cleared before the recorder leaves scope. Records
 * that could not be written are reported afterwards in one warning.
 */
#include "app/common/sendhistory.h"

#include <QStringList>

#include "history/sendrecorder.h"

void RunWithSendHistory(History& history, SerialLink& link, Operator& op,
                        const std::function<void(SerialLink&, Operator&)>& job)
{
    HistoryRecord base;
    base.source = QStringLiteral("window");
    base.line = link.portText();
    SendRecorder recorder(&history, base);
    link.setWriteTap([&recorder](const QByteArray& frame) { recorder.wrote(frame); });
    SendWitness witness(op, recorder);
    job(link, witness);
    link.setWriteTap({});
    recorder.finish(recorder.failedSoFar());
    if (!recorder.lostRecords().isEmpty())
        op.message(recorder.lostRecords().join(u'\n'), QStringLiteral("发送历史"), Operator::Icon::Warning);
}
