/*
 * Resolves COMn through the lines "COMn=name" of the save folder's portmap.txt, and rewrites them.
 * mappedName finds the line, LineAddress::parse classifies its right-hand side, and addressFor
 * falls back to the system's default device when there is none. resolvePort lets captionctl and
 * plans name a port either as COMn or by its device. setMapping keeps every other line as it was
 * and puts the new one last.
 */
#include "link/portnames.h"

#include "link/line_network.h"
#include "settings/settingsfolder.h"

namespace portnames {

namespace {

// The right-hand side of the COMn line of portmap.txt, or empty.
QString mappedName(int portNumber, const SettingsFolder& folder)
{
    const QString key = QStringLiteral("COM%1").arg(portNumber);
    // A missing or unreadable file gives the empty name. The first matching line wins, its key
    // trimmed and compared without case, so "com3 = x" matches COM3; eq > 0 skips lines without
    // '=' and lines starting with it.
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

std::optional<NetworkAddress> networkAddress(const QString& name)
{
    const LineAddress address = LineAddress::parse(name);
    if (const NetworkAddress* server = address.networkAddress())
        return *server;
    return std::nullopt;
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

LineAddress addressFor(int portNumber, const SettingsFolder& folder)
{
    // The empty name parses to an empty local address, which the checks below treat as no mapping.
    const LineAddress mapped = LineAddress::parse(mappedName(portNumber, folder));
    // A server name is kept as written, even a malformed one.
    if (mapped.isServer())
        return mapped;
#ifdef Q_OS_WIN
    // A mapping names another port ("COM17", beyond the list) or a device.
    if (!mapped.isEmpty())
        return mapped;
    return LineAddress::local(QStringLiteral("COM%1").arg(portNumber));
#else
    // "ttyUSB0" names /dev/ttyUSB0; "sim/tty" a file in the program folder.
    if (!mapped.isEmpty())
        return mapped.resolvedIn(folder.programDir());
    return LineAddress::local(QStringLiteral("/dev/ttyS%1").arg(portNumber - 1));
#endif
}

QString deviceFor(int portNumber, const SettingsFolder& folder)
{
    return addressFor(portNumber, folder).name();
}

PortTarget resolvePort(const QString& port, const SettingsFolder& folder, const QString& relativeTo)
{
    PortTarget target;
    // Only "COM" followed by a positive integer counts; "COM0" or "COMx" go on as a device name.
    if (const int number = comNumber(port); number > 0) {
        target.number = number;
        target.address = addressFor(number, folder);
        target.text = QStringLiteral("COM%1").arg(number);
        return target;
    }
    target.address = LineAddress::parse(port).resolvedIn(relativeTo);
    target.text = target.address.name();
    return target;
}

int comNumber(const QString& name)
{
    // Case is ignored: "com12" gives 12, while "COM0", "COM-2" and "/dev/ttyS0" give 0.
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
            // Every existing line for this COMn is dropped, not only the first, so the file ends
            // with exactly one.
            if (eq > 0 && line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
                continue;
            out << line;
        }
    }
    out << key + "=" + device;
    // The save folder is made sure of before writing, so a first mapping can go into a folder that
    // has none yet.
    folder.ensureSaveDir();
    return SettingsFolder::writeLines(folder.savePath(kMapFile), out);
}

} // namespace portnames
