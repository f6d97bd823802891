#pragma once

#include <algorithm>

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

// The real captionsim as a child process, ready once it has said where its line is.
class SimProcess {
public:
    explicit SimProcess(const QStringList& args)
    {
        m_proc.setProcessChannelMode(QProcess::SeparateChannels);
        m_proc.start(QStringLiteral(CAPTIONSIM_PATH), args);
        m_proc.waitForStarted(10000);
        while (!m_out.contains("captionsim: line") && m_proc.waitForReadyRead(10000))
            m_out += m_proc.readAllStandardOutput();
    }
    ~SimProcess() { stop(); }
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    bool ready() const { return m_out.contains("captionsim: line"); }
    // Everything it printed so far.
    QString log()
    {
        m_proc.waitForReadyRead(0);
        m_out += m_proc.readAllStandardOutput();
        return QString::fromLocal8Bit(m_out);
    }
    // Waits until everything in needles has been printed; a slow machine only waits longer.
    bool waitForLog(const QStringList& needles, int ms = 10000)
    {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            const QString printed = log();
            if (std::all_of(needles.begin(), needles.end(), [&](const QString& n) { return printed.contains(n); }))
                return true;
            if (clock.hasExpired(ms) || m_proc.state() == QProcess::NotRunning)
                return false;
            m_proc.waitForReadyRead(100);
        }
    }
    // Ends the simulator; everything it printed.
    QString stop()
    {
        if (m_proc.state() != QProcess::NotRunning) {
            m_proc.terminate();
            if (!m_proc.waitForFinished(5000)) {
                m_proc.kill();
                m_proc.waitForFinished();
            }
        }
        m_out += m_proc.readAllStandardOutput();
        return QString::fromLocal8Bit(m_out);
    }

private:
    QProcess m_proc;
    QByteArray m_out;
};
