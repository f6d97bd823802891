// The hexadecimal arguments of `captionctl raw`. An argument is taken exactly
// when, spaces left out, it is a non-empty even run of hexadecimal digits, and
// then it gives those bytes; anything else is refused, never half read.
#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QString>

#include "cli/rawhex.h"
#include "fuzzcheck.h"

namespace {

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

void check(const QString& piece)
{
    QString digits;
    bool onlyHex = true;
    for (const QChar c : piece) {
        if (c == u' ')
            continue;
        onlyHex = onlyHex && isHexDigit(c);
        digits += c;
    }
    const bool valid = onlyHex && !digits.isEmpty() && digits.size() % 2 == 0;
    const auto bytes = cli::rawHexBytes(piece);
    require(bool(bytes) == valid, "an argument is taken exactly when it is pairs of hexadecimal digits and spaces");
    if (!bytes)
        return;
    require(bytes->size() * 2 == digits.size(), "every pair of digits is one byte");
    require(QString::fromLatin1(bytes->toHex()) == digits.toLower(), "the bytes are the digits, in order");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray raw(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    check(QString::fromUtf8(raw));
    check(QString::fromLatin1(raw));
    return 0;
}
