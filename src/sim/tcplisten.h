#pragma once

#include <atomic>
#include <memory>

#include <QByteArray>
#include <QString>

#include "sim/lineio.h"

class QTcpServer;
class QTcpSocket;

// The machines behind a raw TCP port, as a serial device server would put
// them: one PC at a time connects, its bytes are the line's bytes. The line
// runs at the machines' speed and follows their rate changes.
class TcpListenIo : public LineIo {
public:
    // host is a numeric address; port 0 takes a free one (device() tells which).
    TcpListenIo(const QString& host, int port, int baud);
    ~TcpListenIo() override;
    TcpListenIo(const TcpListenIo&) = delete;
    TcpListenIo& operator=(const TcpListenIo&) = delete;

    bool open() override;
    QByteArray read(int timeoutMs, int maxBytes) override;
    bool write(const QByteArray& bytes) override;
    int lineSpeed() const override { return m_baud; }
    void followMachineSpeed(int baud) override { m_baud = baud; }
    // "tcp://127.0.0.1:PORT", the name the PC opens.
    QString device() const override { return m_device; }
    QString error() const override { return m_error; }

    // "127.0.0.1:4001" -> host and port; false when malformed.
    static bool parse(const QString& text, QString& host, int& port);

private:
    void dropClient();

    QString m_host;
    int m_port = 0;
    std::atomic<int> m_baud;
    QString m_device;
    QString m_error;
    // Made on the line's own thread (open) and used there in blocking mode.
    std::unique_ptr<QTcpServer> m_server;
    std::unique_ptr<QTcpSocket> m_client;
};
