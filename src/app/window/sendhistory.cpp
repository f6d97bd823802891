/*
 * Builds the history record of one window action from two observers: the tally of bytes the link
 * wrote, and the witness of the operator messages. The witness keeps the first error and the last
 * other message, and forwards everything to RelayOperator. WindowSendRecord decodes the first
 * frame written to name the command and the target. It marks the result by whether any error was
 * seen.
 */
#include "app/window/sendhistory.h"

#include <QStringList>

#include "protocol/framedecoder.h"

namespace {

QString oneLine(QString text)
{
    // CR LF pairs are replaced first, so each pair becomes one blank rather than two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(u'\n', u' ');
    return text.trimmed();
}

} // namespace

void HistoryWitness::message(const QString& text, const QString& title, Icon icon)
{
    const QString shown = oneLine(title.isEmpty() ? text : title + ": " + text);
    // Only the first critical message is kept as the problem. Any other icon overwrites answer, so
    // the last such message wins.
    if (icon == Icon::Critical) {
        if (problem.isEmpty())
            problem = shown;
    } else {
        answer = shown;
    }
    RelayOperator::message(text, title, icon);
}

void HistoryWitness::report(const QString& title, const QString& text)
{
    answer = oneLine(title.isEmpty() ? text : title + ": " + text);
    RelayOperator::report(title, text);
}

std::optional<HistoryRecord> WindowSendRecord(const SendTally& tally, const HistoryWitness& witness,
                                              const QString& line, qint64 time)
{
    // An action that wrote nothing and raised no error leaves no record.
    if (tally.bytes == 0 && witness.problem.isEmpty())
        return std::nullopt;
    HistoryRecord r;
    r.time = time;
    r.source = QStringLiteral("window");
    r.line = line;
    r.bytes = tally.bytes;
    FrameDecoder decoder;
    QList<FrameDecoder::Item> items = decoder.feed(tally.firstFrame);
    items += decoder.flush();
    // Item and target stay empty when nothing decoded or when the first item is junk.
    if (!items.isEmpty() && items.first().kind != FrameDecoder::Item::Kind::Junk) {
        const DecodedFrame& f = items.first().frame;
        r.item = framelayout::commandName(f.command(), f.at(4), Wording::Chinese);
        // Any address but 255 is the target. With 255, an empty queue gives "all"; otherwise the
        // queue bytes are read unsigned and joined, so bytes 3 and 200 give "3,200".
        if (f.address() != 255) {
            r.target = QString::number(f.address());
        } else if (f.queue.isEmpty()) {
            r.target = QStringLiteral("all");
        } else {
            QStringList addresses;
            for (char a : f.queue)
                addresses << QString::number(quint8(a));
            r.target = addresses.join(u',');
        }
    }
    r.result = witness.problem.isEmpty() ? QStringLiteral("written") : QStringLiteral("failed");
    r.detail = witness.problem.isEmpty() ? witness.answer : witness.problem;
    // An action that failed before any write is recorded as failed, with this note appended to its
    // error.
    if (tally.bytes == 0)
        r.detail = r.detail + QStringLiteral("; nothing was sent");
    return r;
}
