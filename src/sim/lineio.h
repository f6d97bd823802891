#pragma once

#include <atomic>
#include <memory>

#include <QByteArray>
#include <QString>

#ifndef _WIN32
#include "sim/pty.h"
#endif

class QSerialPort;

// The machines' end of the line: a pseudo-terminal, or a real serial port.
class LineIo {
public:
    virtual ~LineIo() = default;
    // Called on the thread that will use the line; false when it cannot work.
    virtual bool open() { return true; }
    // Waits up to timeoutMs for bytes; at most maxBytes.
    virtual QByteArray read(int timeoutMs, int maxBytes) = 0;
    virtual bool write(const QByteArray& bytes) = 0;
    // The speed the PC's bytes arrive at; 0 when it cannot be told.
    virtual int lineSpeed() const = 0;
    // A real port runs at the machines' speed and follows it when they change.
    virtual void followMachineSpeed(int baud) { (void)baud; }
    // The device the PC opens.
    virtual QString device() const = 0;
    virtual QString error() const { return {}; }
};

#ifndef _WIN32
// A pseudo-terminal: the PC's side sets the speed, the machines read it.
class PtyIo : public LineIo {
public:
    // The pseudo-terminal starts at baud (the first machine's rate).
    explicit PtyIo(int baud = 115200)
        : m_pty(baud)
    {
    }
    bool open() override { return m_pty.isValid(); }
    QByteArray read(int timeoutMs, int maxBytes) override { return m_pty.read(timeoutMs, maxBytes); }
    bool write(const QByteArray& bytes) override { return m_pty.write(bytes); }
    int lineSpeed() const override { return m_pty.lineSpeed(); }
    QString device() const override { return m_pty.slavePath(); }
    bool linkTo(const QString& path) const { return m_pty.linkTo(path); }
    QString error() const override { return m_pty.isValid() ? QString() : QStringLiteral("no pseudo-terminal"); }

private:
    Pty m_pty;
};

// A real serial port with the PC on its other end: the line's speed is the
// port's own, and the port follows the machines' rate changes.
class SerialIo : public LineIo {
public:
    SerialIo(const QString& device, int baud);
    ~SerialIo() override;
    bool open() override;
    QByteArray read(int timeoutMs, int maxBytes) override;
    bool write(const QByteArray& bytes) override;
    int lineSpeed() const override { return m_baud; }
    void followMachineSpeed(int baud) override;
    QString device() const override { return m_device; }
    QString error() const override { return m_error; }

private:
    QString m_device;
    std::atomic<int> m_baud; // read by other threads
    QString m_error;
    std::unique_ptr<QSerialPort> m_port;
    QByteArray m_buffer;
};
#endif
