#include "link/portnames.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "link/line_network.h"
#include "settings/settingsfolder.h"

namespace portnames {

namespace {

// The right-hand side of the COMn line of portmap.txt, or empty.
QString mappedName(int portNumber, const SettingsFolder& folder)
{
    const QString key = QStringLiteral("COM%1").arg(portNumber);
    if (auto lines = folder.lines(folder.savePath(kMapFile))) {
        for (const QString& line : *lines) {
            const qsizetype eq = line.indexOf(u'=');
            if (eq > 0 && line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
                return line.mid(eq + 1).trimmed();
        }
    }
    return {};
}

} // namespace

QString NetworkAddress::name() const
{
    const QString scheme = kind == Kind::Rfc2217 ? QStringLiteral("rfc2217") : QStringLiteral("tcp");
    const QString shownHost = host.contains(u':') ? u'[' + host + u']' : host;
    return scheme + QStringLiteral("://") + shownHost + u':' + QString::number(port);
}

bool looksLikeNetworkName(const QString& name)
{
    return name.startsWith(QLatin1String("tcp://"), Qt::CaseInsensitive) ||
           name.startsWith(QLatin1String("rfc2217://"), Qt::CaseInsensitive);
}

std::optional<NetworkAddress> networkAddress(const QString& name)
{
    if (!looksLikeNetworkName(name))
        return std::nullopt;
    const QUrl url(name.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || url.port() <= 0 || !url.userInfo().isEmpty() ||
        !(url.path().isEmpty() || url.path() == QLatin1String("/")) || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    NetworkAddress address;
    address.kind = url.scheme().compare(QLatin1String("rfc2217"), Qt::CaseInsensitive) == 0
                       ? NetworkAddress::Kind::Rfc2217
                       : NetworkAddress::Kind::RawTcp;
    address.host = url.host();
    address.port = quint16(url.port());
    return address;
}

std::optional<NetworkAddress> remoteFor(int portNumber, const SettingsFolder& folder)
{
    return networkAddress(mappedName(portNumber, folder));
}

QString statusName(int portNumber, const QString& listText, const SettingsFolder& folder)
{
    if (const auto remote = remoteFor(portNumber, folder))
        return listText + u' ' + remote->name() + NetworkLine::completionNote(*remote);
    return listText;
}

QString deviceFor(int portNumber, const SettingsFolder& folder)
{
    QString device = mappedName(portNumber, folder);
    // A server name is kept as written, even a malformed one: opening it
    // reports the failure rather than trying some local port instead.
    if (looksLikeNetworkName(device))
        return device;
#ifdef Q_OS_WIN
    // A mapping names another port ("COM17", beyond the list) or a device.
    if (!device.isEmpty())
        return device;
    return QStringLiteral("COM%1").arg(portNumber);
#else
    // "ttyUSB0" names /dev/ttyUSB0; "sim/tty" a file in the program folder.
    if (device.contains(u'/') && QFileInfo(device).isRelative())
        device = QDir(folder.programDir()).absoluteFilePath(device);
    if (!device.isEmpty())
        return device;
    return QStringLiteral("/dev/ttyS%1").arg(portNumber - 1);
#endif
}

int comNumber(const QString& name)
{
    if (!name.startsWith(QLatin1String("COM"), Qt::CaseInsensitive))
        return 0;
    bool ok = false;
    const int n = name.mid(3).toInt(&ok);
    return ok && n > 0 ? n : 0;
}

bool setMapping(const SettingsFolder& folder, int portNumber, const QString& device)
{
    const QString key = QStringLiteral("COM%1").arg(portNumber);
    QStringList out;
    if (auto lines = folder.lines(folder.savePath(kMapFile))) {
        for (const QString& line : *lines) {
            const qsizetype eq = line.indexOf(u'=');
            if (eq > 0 && line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
                continue;
            out << line;
        }
    }
    out << key + "=" + device;
    folder.ensureSaveDir();
    return SettingsFolder::writeLines(folder.savePath(kMapFile), out);
}

} // namespace portnames
