#pragma once

// What several benchmarks share: medians and minima, and a serial device
// server (ser2net, RFC 2217) on loopback in front of a simulated line.
#include <algorithm>
#include <chrono>
#include <thread>

#include <QFile>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

inline double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

inline double minimum(const QList<double>& v)
{
    return v.isEmpty() ? 0 : *std::min_element(v.begin(), v.end());
}

inline QString ser2netPath()
{
    const QString found = QStandardPaths::findExecutable("ser2net");
    return found.isEmpty() ? QStandardPaths::findExecutable("ser2net", {"/usr/sbin", "/usr/local/sbin"}) : found;
}

// ser2net with an RFC 2217 accepter on loopback in front of device; the URL
// to open, or empty when it does not come up.
inline QString startSer2net(QProcess& proc, const QString& dir, const QString& device, int baud)
{
    quint16 port = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
    }
    const QString config = dir + "/ser2net.yaml";
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(QStringLiteral("%YAML 1.1\n---\nconnection: &bench\n  accepter: telnet(rfc2217),tcp,127.0.0.1,%1\n"
                              "  connector: serialdev,%2,%3n81,local\n")
                   .arg(port)
                   .arg(device)
                   .arg(baud)
                   .toUtf8());
    file.close();
    proc.start(ser2netPath(), {"-n", "-d", "-c", config});
    if (!proc.waitForStarted(5000))
        return {};
    for (int i = 0; i < 50; ++i) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        if (probe.waitForConnected(200)) {
            probe.abort();
            // ser2net lets go of the device a moment after a client leaves.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            return QStringLiteral("rfc2217://127.0.0.1:%1").arg(port);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
}
