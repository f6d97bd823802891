/*
 * Builds the port dialog's and captionctl's view of COM1..COM12 and of the system's serial
 * devices. Mappings resolves each COMn through portnames, marks whether it differs from the system
 * default, and for a present local device asks AccessProblem. AccessProblem opens nothing itself
 * but asks a freshly made local line for the cause that would stop an open. Devices lists the
 * system's devices from QSerialPortInfo when that module is available, else from the Windows
 * registry.
 */
#include "link/portlist.h"

#include <QFileInfo>
#if __has_include(<QSerialPortInfo>)
#include <QSerialPortInfo>
#define CAPTIONDESK_HAS_SERIALPORTINFO 1
#else
#include <QSettings>
#endif

#include "link/line.h"
#include "link/line_network.h"
#include "link/porterrors.h"
#include "link/portnames.h"
#include "settings/settingsfolder.h"

namespace portlist {

namespace {

QString defaultDevice(int number)
{
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(number);
#else
    // COM1 is /dev/ttyS0: the number is shifted down by one, as in portnames::addressFor.
    return QStringLiteral("/dev/ttyS%1").arg(number - 1);
#endif
}

} // namespace

QString Device::usbIds() const
{
    if (vendorId < 0 || productId < 0)
        return {};
    // Four lowercase hex digits each: vendor 0x0403 and product 0x6001 give "0403:6001".
    return QStringLiteral("%1:%2").arg(vendorId, 4, 16, QChar('0')).arg(productId, 4, 16, QChar('0'));
}

QString AccessProblem(const QString& device)
{
    // A server has no local permissions to look at, so it never reports a problem here.
    if (LineAddress::parse(device).isServer())
        return {};
    // The local line knows what stands between this user and the device.
    const porterrors::OpenCause cause = makeLocalLine(device)->openCause();
    if (cause.kind == porterrors::OpenCause::Kind::NoPermission) {
        return cause.group.isEmpty()
                   ? QStringLiteral("没有权限：请让管理员给当前用户读写这个设备的权限（通常是把用户加入 dialout 组）")
                   : QStringLiteral("没有权限：请把当前用户加入 %1 组（sudo usermod -aG %1 用户名），重新登录后再试")
                         .arg(cause.group);
    }
    // Any other known cause (directory, symlink loop, not a character device) reads as not a
    // serial device.
    if (cause.kind != porterrors::OpenCause::Kind::Unknown)
        return QStringLiteral("不是串口设备");
    return {};
}

QList<Mapping> Mappings(const SettingsFolder& folder)
{
    QList<Mapping> list;
    for (int n = 1; n <= 12; ++n) {
        Mapping m;
        m.number = n;
        const LineAddress address = portnames::addressFor(n, folder);
        m.device = address.name();
        // mapped compares names, so a portmap.txt line that names the default device itself counts
        // as unmapped.
        m.mapped = m.device != defaultDevice(n);
        const bool network = address.isServer();
        if (const portnames::NetworkAddress* server = address.networkAddress()) {
            m.server = true;
            m.completionNote = NetworkLine::completionNote(*server);
            // A nullopt from reportsSent is taken as not reported, so completion counts as
            // estimated.
            m.completionEstimated = !NetworkLine::reportsSent(*server).value_or(false);
        }
#ifdef Q_OS_WIN
        m.present = true;
#else
        // A server counts as present without being contacted; on Windows every COMn does.
        m.present = network || QFileInfo::exists(m.device);
#endif
        if (m.present && !network)
            m.problem = AccessProblem(m.device);
        list << m;
    }
    return list;
}

QList<Device> Devices()
{
    QList<Device> list;
#ifndef CAPTIONDESK_HAS_SERIALPORTINFO
    // The serial devices Windows knows, as its registry lists them.
    QSettings registry(QStringLiteral("HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM"), QSettings::NativeFormat);
    for (const QString& key : registry.childKeys()) {
        Device d;
        d.path = registry.value(key).toString();
        d.description = key.section(u'\\', -1);
        // Registry values with an empty path are left out.
        if (!d.path.isEmpty())
            list << d;
    }
    return list;
#else
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        Device d;
        d.path = info.systemLocation();
        d.description = info.description();
        d.manufacturer = info.manufacturer();
        d.serialNumber = info.serialNumber();
        if (info.hasVendorIdentifier())
            d.vendorId = info.vendorIdentifier();
        if (info.hasProductIdentifier())
            d.productId = info.productIdentifier();
        d.problem = AccessProblem(d.path);
        list << d;
    }
    return list;
#endif
}

QString EntryText(const Mapping& mapping)
{
    const QString name = QStringLiteral("COM%1").arg(mapping.number);
#ifdef Q_OS_WIN
    if (!mapping.mapped)
        return name;
#endif
    return name + QStringLiteral(" → ") + mapping.device;
}

} // namespace portlist
