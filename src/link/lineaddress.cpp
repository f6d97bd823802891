/*
 * Sorts a line's name into a local device or a network server, and writes a server back as its
 * standard name. parse matches the scheme case-insensitively; a name without a known scheme keeps
 * only its text. A server name that fails the strict URL checks is marked invalid, and
 * networkAddress then gives null.
 */
#include "link/lineaddress.h"

#include <QDir>
#include <QUrl>

namespace portnames {

QString NetworkAddress::name() const
{
    const QString scheme = kind == Kind::Rfc2217 ? QStringLiteral("rfc2217") : QStringLiteral("tcp");
    const QString shownHost = host.contains(u':') ? u'[' + host + u']' : host;
    return scheme + QStringLiteral("://") + shownHost + u':' + QString::number(port);
}

} // namespace portnames

LineAddress LineAddress::parse(const QString& name)
{
    LineAddress address;
    address.m_text = name;
    if (name.startsWith(QLatin1String("rfc2217://"), Qt::CaseInsensitive))
        address.m_kind = Kind::Rfc2217;
    else if (name.startsWith(QLatin1String("tcp://"), Qt::CaseInsensitive))
        address.m_kind = Kind::RawTcp;
    else
        return address;
    address.m_server.kind = address.m_kind == Kind::Rfc2217 ? portnames::NetworkAddress::Kind::Rfc2217
                                                            : portnames::NetworkAddress::Kind::RawTcp;
    // The URL is read from the trimmed name, but m_text keeps the name as given.
    const QUrl url(name.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || url.port() <= 0 || !url.userInfo().isEmpty() ||
        !(url.path().isEmpty() || url.path() == QLatin1String("/")) || url.hasQuery() || url.hasFragment()) {
        address.m_valid = false;
        return address;
    }
    address.m_server.host = url.host();
    address.m_server.port = quint16(url.port());
    return address;
}

LineAddress LineAddress::local(const QString& device)
{
    LineAddress address;
    address.m_text = device;
    return address;
}

LineAddress LineAddress::server(const portnames::NetworkAddress& server)
{
    LineAddress address;
    address.m_kind = server.kind == portnames::NetworkAddress::Kind::Rfc2217 ? Kind::Rfc2217 : Kind::RawTcp;
    address.m_server = server;
    address.m_text = server.name();
    return address;
}

const portnames::NetworkAddress* LineAddress::networkAddress() const
{
    return isServer() && m_valid ? &m_server : nullptr;
}

bool LineAddress::isRelativePath() const
{
    // Only a name with a slash counts as a path: a bare "ttyUSB0" is a device name.
    return isLocal() && m_text.contains(u'/') && QDir::isRelativePath(m_text);
}

LineAddress LineAddress::resolvedIn(const QString& folder) const
{
    // A server, an absolute path or an empty folder leaves the address as it is.
    if (!isRelativePath() || folder.isEmpty())
        return *this;
    return local(QDir(folder).absoluteFilePath(m_text));
}
