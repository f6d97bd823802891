#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <QThread>

#include "sim/lineio.h"
#include "sim/simline.h"

// Runs a line of simulated machines on its own thread: reads what the PC
// sends, lets the machines take it, and puts their answers on the line.
class SimRunner {
public:
    using EventHandler = std::function<void(const SimLine::Event&)>;

    SimRunner(std::unique_ptr<LineIo> io, const QList<MachineSetup>& machines);
    ~SimRunner();
    SimRunner(const SimRunner&) = delete;
    SimRunner& operator=(const SimRunner&) = delete;

    // Let bytes take the time they take on a real line at its speed, both
    // ways (for benchmarks). Off: bytes pass as fast as the system moves them.
    // The runner's thread then asks the system for real-time scheduling so
    // that a loaded machine does not make it wake late; realtime() says
    // whether it was granted (it needs the right to, e.g. root).
    void setRateEmulation(bool on) { m_rate = on; }
    bool realtime() const { return m_realtime; }
    // Called on the runner's thread for every frame, junk or truncated piece.
    void setEventHandler(EventHandler handler);
    // Called on the runner's thread when what a machine shows may have changed.
    void setChangeHandler(std::function<void()> handler);

    // Opens the line and starts the thread; false (see error()) when the line cannot be opened.
    bool start();
    void stop();
    QString device() const { return m_io->device(); }
    QString error() const { return m_error; }
    LineIo& io() { return *m_io; }

    // Runs f on the line under the runner's lock (state, faults, frames).
    template <class F> auto withLine(F f)
    {
        std::lock_guard lock(m_mutex);
        return f(m_line);
    }

private:
    using Clock = std::chrono::steady_clock;
    void run();
    qint64 nowMs() const;
    // Puts bytes on the line towards the PC: at its rate when emulated.
    void send(const QByteArray& bytes, int speed);

    std::unique_ptr<LineIo> m_io;
    SimLine m_line;
    std::mutex m_mutex;
    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_rate{false};
    std::atomic<bool> m_realtime{false};
    EventHandler m_onEvent;
    std::function<void()> m_onChange;
    QString m_error;
    qint64 m_startNs = 0;
    // When the line in each direction has carried every byte given to it so
    // far. Rate emulation waits for these deadlines instead of summing sleeps,
    // so the time lost in waking up does not add up over a long frame.
    Clock::time_point m_inFree{};
    Clock::time_point m_outFree{};
    // The last moment a read left nothing waiting: bytes found later arrived after it.
    Clock::time_point m_lastDrained{};
};
