#include "text/codepage.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace cp936 {

QByteArray encode(const QString& text)
{
    QStringEncoder encoder("GBK", QStringConverter::Flag::Stateless);
    return encoder.encode(text);
}

QString decode(const QByteArray& bytes)
{
    QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

} // namespace cp936
