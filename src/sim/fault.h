#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>

struct DecodedFrame;

// Something to do wrong, for tests of the PC side.
struct Fault {
    enum class Kind {
        None,
        NoAnswer,   // stay silent
        WrongByte,  // first reply byte + 1
        Late,       // lateMs more before the reply
        ExtraBytes, // bytes after the reply
        Reply,      // answer these bytes instead (also to a command without a reply)
        Short,      // only the first count bytes of the reply
    };
    Kind kind = Kind::None;
    int lateMs = 0;      // Late: added before the reply
    QByteArray extra;    // ExtraBytes: sent after the reply; Reply: the answer
    bool once = false;   // cleared after the first reply it touched
    int count = 0;       // Short: bytes kept
    int command = -1;    // only frames with this command byte; -1: every frame
    int firstParam = -1; // and with this first parameter byte; -1: any

    bool matches(const DecodedFrame& frame) const;
};

// KIND[:ARG][@CMD[.P1]] with CMD and P1 in hexadecimal: no-answer, wrong-byte,
// late:MS, extra:HEX, reply:HEX, short:N. Examples: no-answer@10,
// reply:FFFF00@84, short:20@84, reply:01200005B0A1@90.55. nullopt when malformed.
std::optional<Fault> ParseFault(const QString& text);
inline const char* const kFaultSyntax =
    "KIND[:ARG][@CMD[.P1]]: no-answer, wrong-byte, late:MS, extra:HEX, reply:HEX or short:N; CMD and P1 in hex";

// The first fault that matches the frame, if any.
const Fault* FindFault(const QList<Fault>& faults, const DecodedFrame& frame);
