#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class Operator;
class SerialLink;

// Telling a machine's answer from what a noisy line sends. A read that
// cannot tell by itself (one byte is any byte) is asked twice and believed
// only when both answers agree.
namespace answercheck {

// "应答无法识别", then each read's bytes as hexadecimal pairs ("（无）" for a
// read that got nothing).
QString UnrecognisedText(const QList<QByteArray>& reads);
// Shows it as an error.
void ShowUnrecognised(Operator& op, const QList<QByteArray>& reads);

// One read of a twice-asked answer.
struct Checked {
    QByteArray bytes;          // the answer both reads agreed on; empty otherwise
    QList<QByteArray> reads;   // what came, read by read, for the message
    bool unrecognised = false; // something came, but no answer a machine gives
    bool whole() const { return !bytes.isEmpty(); }
};

// Writes frame, reads n bytes; for agree, writes it again and reads again.
// Neither read answering is no answer (not unrecognised); the port may have
// closed on a failure (reported by the link) or on noise.
Checked Ask(SerialLink& link, const QByteArray& frame, int n, int timeoutMs, bool agree);

} // namespace answercheck
