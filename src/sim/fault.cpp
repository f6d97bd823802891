/*
 * Parses fault descriptions and picks the one that applies to a decoded frame. ParseFault first
 * splits off an optional @CMD.P1 target, then reads the kind and its argument. FindFault returns a
 * pointer into the caller's list for the first fault that is not None and whose command and first
 * parameter match.
 */
#include "sim/fault.h"

#include "protocol/framedecoder.h"

namespace {

std::optional<int> hexByte(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 16);
    // The size check rejects "0100", which toInt would read as 1; "-1" fails the range check.
    if (!ok || text.size() > 2 || value < 0 || value > 255)
        return std::nullopt;
    return value;
}

std::optional<QByteArray> hexBytes(const QString& text)
{
    static const QString digits = QStringLiteral("0123456789abcdefABCDEF");
    // Only an even count of plain hex digits passes, so "ABC", "" and "0x12" are refused.
    if (text.isEmpty() || text.size() % 2 != 0)
        return std::nullopt;
    for (QChar c : text) {
        if (!digits.contains(c))
            return std::nullopt;
    }
    return QByteArray::fromHex(text.toLatin1());
}

} // namespace

bool Fault::matches(const DecodedFrame& frame) const
{
    if (command >= 0 && protocol::commandByte(frame.command()) != command)
        return false;
    // The first parameter is compared with frame byte 4; -1 in either field matches any frame.
    return firstParam < 0 || frame.at(4) == firstParam;
}

std::optional<Fault> ParseFault(const QString& text)
{
    Fault f;
    QString kindText = text;
    if (const qsizetype at = text.indexOf(u'@'); at >= 0) {
        kindText = text.left(at);
        const QStringList target = text.mid(at + 1).split(u'.');
        if (target.size() > 2)
            return std::nullopt;
        const auto command = hexByte(target.at(0));
        if (!command)
            return std::nullopt;
        f.command = *command;
        if (target.size() == 2) {
            const auto param = hexByte(target.at(1));
            if (!param)
                return std::nullopt;
            f.firstParam = *param;
        }
    }
    const QString kind = kindText.section(u':', 0, 0);
    // no-answer and wrong-byte refuse any ':', even with an empty argument; "late:" fails because
    // an empty argument does not convert.
    const bool hasArg = kindText.contains(u':');
    const QString arg = kindText.section(u':', 1);
    bool ok = true;
    if (kind == "no-answer" && !hasArg) {
        f.kind = Fault::Kind::NoAnswer;
    } else if (kind == "wrong-byte" && !hasArg) {
        f.kind = Fault::Kind::WrongByte;
    } else if (kind == "late") {
        f.kind = Fault::Kind::Late;
        f.lateMs = arg.toInt(&ok);
        ok = ok && f.lateMs >= 0;
    } else if (kind == "short") {
        f.kind = Fault::Kind::Short;
        f.count = arg.toInt(&ok);
        ok = ok && f.count >= 0;
    } else if (kind == "extra" || kind == "reply") {
        f.kind = kind == "extra" ? Fault::Kind::ExtraBytes : Fault::Kind::Reply;
        const auto bytes = hexBytes(arg);
        ok = bytes.has_value();
        f.extra = bytes.value_or(QByteArray());
    } else {
        return std::nullopt;
    }
    if (!ok)
        return std::nullopt;
    return f;
}

const Fault* FindFault(const QList<Fault>& faults, const DecodedFrame& frame)
{
    for (const Fault& f : faults) {
        if (f.kind != Fault::Kind::None && f.matches(frame))
            return &f;
    }
    return nullptr;
}
