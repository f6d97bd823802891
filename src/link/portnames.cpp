#include "link/portnames.h"

#include <QDir>
#include <QFileInfo>

#include "settings/settingsfolder.h"

namespace portnames {

QString deviceFor(int portNumber, const SettingsFolder& folder)
{
#ifdef Q_OS_WIN
    Q_UNUSED(folder);
    return QStringLiteral("COM%1").arg(portNumber);
#else
    const QString key = QStringLiteral("COM%1").arg(portNumber);
    if (auto lines = folder.lines(folder.savePath(kMapFile))) {
        for (const QString& line : *lines) {
            const qsizetype eq = line.indexOf(u'=');
            if (eq <= 0)
                continue;
            if (line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0) {
                QString device = line.mid(eq + 1).trimmed();
                // "ttyUSB0" names /dev/ttyUSB0; "sim/tty" a file in the program folder.
                if (device.contains(u'/') && QFileInfo(device).isRelative())
                    device = QDir(folder.programDir()).absoluteFilePath(device);
                if (!device.isEmpty())
                    return device;
            }
        }
    }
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
