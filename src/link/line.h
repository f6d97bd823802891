#pragma once

#include <atomic>
#include <memory>

#include <QByteArray>
#include <QString>

#include "link/lineaddress.h"
#include "link/porterrors.h"
#include "link/timing.h"

// One kind of line to the machines: the local serial port (line_posix.cpp),
// or a serial device server over TCP (line_network.cpp). SerialLink keeps the
// pacing, the monitors, the drain rules and the reply reads above it; a line
// only moves bytes and reports failures as the port failure numbers of
// porterrors.h. Used from one thread, with blocking waits.
//
// After a failure the line is closed and stays closed: nothing reopens by itself.
// Destroying a line gives it up at once, without letting its output leave.
class Line {
public:
    virtual ~Line() = default;

    // Opens the line and sets it to baud,N,8,1 where the line lets the
    // program choose. Input that waited from before is gone. 0 or a failure number.
    virtual int open(int baud) = 0;
    virtual bool isOpen() const = 0;
    // Closes the line; the speed it ran at stays. What the line still has
    // to send is its own business (a network line lets it reach the server's wire).
    virtual void close() = 0;
    // Drops everything queued in both directions and closes (the operator's
    // stop, a flood): nothing more goes out.
    virtual void abandon() = 0;

    // Hands bytes to the line, waiting while its send queue is full. 0 or a
    // failure number (the line is then closed or unusable).
    virtual int write(const QByteArray& bytes) = 0;
    // Returns when everything written has left: 0 or a failure number.
    virtual int drain() = 0;
    // Waits up to timeoutMs for bytes: 0 (bytes or not) or a failure number.
    virtual int waitForReadyRead(int timeoutMs) = 0;
    // Waits for bytes until the moment deadline on timing::now()'s clock, and
    // no longer: 0 (bytes or not) or a failure number. A line that can only
    // wait whole milliseconds waits the next whole one (the default).
    virtual int waitReadableUntil(timing::Clock::time_point deadline);
    // The bytes received so far.
    virtual QByteArray readAll() = 0;
    // Drops every byte received so far, the system's queue included.
    virtual void discardInput() = 0;

    // True when the rate is not the program's to set (a raw TCP server).
    virtual bool rateIsFixed() const { return false; }
    // After a failed open: what the failure number does not tell.
    virtual porterrors::OpenCause openCause() const { return {}; }

    // A long write wait looks at this and gives up once it is set.
    void watchStop(const std::atomic<bool>* stop) { m_stop = stop; }

    // The line of the address's kind. Null for a malformed server name.
    static std::unique_ptr<Line> create(const LineAddress& address);

protected:
    bool stopped() const { return m_stop && m_stop->load(); }

private:
    const std::atomic<bool>* m_stop = nullptr;
};

// The local serial port of this platform.
std::unique_ptr<Line> makeLocalLine(const QString& device);
