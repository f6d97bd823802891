#pragma once

#include <QString>

// A pseudo-terminal pair: the program opens slavePath() like a serial port;
// the simulated machine (or a test's scripted peer) reads and writes the master.
class Pty {
public:
    // The line starts at baud, as a port left by its last user would.
    explicit Pty(int baud = 115200);
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    bool isValid() const { return m_master >= 0; }
    QString slavePath() const { return m_slavePath; }

    // The line speed the program set on its side (0 when unknown).
    int lineSpeed() const;
    // Waits up to timeoutMs for bytes; returns what came (possibly empty).
    QByteArray read(int timeoutMs);
    // The same, taking at most maxBytes (the rest stays for the next read).
    QByteArray read(int timeoutMs, int maxBytes);
    bool write(const QByteArray& bytes);
    // The same, giving up (false) once the other side has taken nothing for
    // stallMs: a test's peer that streams at a program which has gone.
    bool write(const QByteArray& bytes, int stallMs);
    // Creates or replaces a symbolic link to the slave side.
    bool linkTo(const QString& path) const;

private:
    int m_master = -1;
    int m_slaveKeep = -1; // keeps the slave side alive between the program's opens
    QString m_slavePath;
};
