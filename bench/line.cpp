// captionctl against simulated machines whose line runs at its real rate:
// how close each command comes to the time the line and the machines' own
// waits make unavoidable. For every command and rate, five runs:
//   wall / floor     the command's whole run (process start to exit)
//   arrival / floor  the moment the machine took the last byte, against the
//                    same model up to that byte
//   cpu / wall       the command's processor time over its run
// The floor is a schedule of the prescribed waits and the bytes the machines
// actually received (counted by the simulator), with the line carrying each
// 64-byte piece at 10 bits per byte while the program goes on pausing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "addressbook/addressbook.h"
#include "addressbook/devicescan.h"
#include "captions/captiontiming.h"
#include "link/timing.h"
#include "settings/settingsfolder.h"
#include "sim/simrunner.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 5;

// The prescribed waits, itemised, and what the line carries.
struct Floor {
    double openMs = 0, framePauseMs = 0, commandPauseMs = 0, silenceMs = 0, closeMs = 0, lineMs = 0;
    double arrivalMs = 0; // schedule up to the last byte the machines take
    double totalMs = 0;   // schedule up to the end of the close
};

// The program's side of the schedule: t is its clock, lineFree when the line
// has carried everything handed to it.
class Schedule {
public:
    explicit Schedule(int baud)
        : m_baud(baud)
    {
    }
    double byteMs(qsizetype bytes) const { return bytes * 10 * 1000.0 / m_baud; }
    void open()
    {
        m_t += timing::kOpenSettleMs;
        m_f.openMs += timing::kOpenSettleMs;
    }
    void pause(int ms)
    {
        m_t += ms;
        m_f.commandPauseMs += ms;
    }
    void write(qsizetype bytes)
    {
        m_t += timing::kFramePauseMs;
        m_f.framePauseMs += timing::kFramePauseMs;
        for (qsizetype done = 0; done < bytes; done += timing::kFramePieceBytes) {
            const qsizetype piece = std::min<qsizetype>(timing::kFramePieceBytes, bytes - done);
            m_lineFree = std::max(m_lineFree, m_t) + byteMs(piece);
            m_f.lineMs += byteMs(piece);
            if (done + piece < bytes) {
                m_t += timing::kFramePauseMs;
                m_f.framePauseMs += timing::kFramePauseMs;
            }
        }
        m_t += timing::kFramePauseMs;
        m_f.framePauseMs += timing::kFramePauseMs;
        m_f.arrivalMs = m_lineFree;
    }
    // A reply of n bytes right after the frame, or silence for silenceMs.
    void read(qsizetype replyBytes, int silenceMs)
    {
        if (replyBytes > 0) {
            m_t = std::max(m_t, m_lineFree + byteMs(replyBytes));
            m_f.lineMs += byteMs(replyBytes);
        } else {
            m_t = std::max(m_t, m_lineFree) + silenceMs;
            m_f.silenceMs += silenceMs;
        }
    }
    void close()
    {
        m_t = std::max(m_t, m_lineFree) + timing::kCloseLeadMs + timing::kCloseSettleMs;
        m_f.closeMs += timing::kCloseLeadMs + timing::kCloseSettleMs;
    }
    Floor floor() const
    {
        Floor f = m_f;
        f.totalMs = m_t;
        return f;
    }

private:
    int m_baud;
    double m_t = 0, m_lineFree = 0;
    Floor m_f;
};

struct Case {
    const char* name;
    QStringList args;
    QList<MachineSetup> machines;
    // The command's steps, given the frames the machines received.
    std::function<void(Schedule&, const QList<SimLine::Event>&)> steps;
};

struct Run {
    double wallMs = 0, arrivalMs = 0, cpuMs = 0;
    Floor floor;
    bool ok = false;
};

struct Spawned {
    bool ok = false;
    int status = 0;
    rusage usage{};
};

double cpuMsOf(const rusage& u)
{
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

// Runs captionctl with args, output to /dev/null, and waits for it.
Spawned spawnCaptionctl(const QStringList& args)
{
    Spawned result;
    std::vector<QByteArray> storage;
    storage.push_back(QByteArray(CAPTIONCTL_PATH));
    for (const QString& a : args)
        storage.push_back(a.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const bool spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!spawned)
        return result;
    result.ok = wait4(pid, &result.status, 0, &result.usage) == pid;
    return result;
}

double spawnCpuMs(const QStringList& args)
{
    return cpuMsOf(spawnCaptionctl(args).usage);
}

double median(QList<double> v);

QString ser2netPath()
{
    const QString found = QStandardPaths::findExecutable("ser2net");
    return found.isEmpty() ? QStandardPaths::findExecutable("ser2net", {"/usr/sbin", "/usr/local/sbin"}) : found;
}

// ser2net with an RFC 2217 accepter on loopback in front of device; the URL
// to open, or empty when it does not come up.
QString startSer2net(QProcess& proc, const QString& dir, const QString& device, int baud)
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

Run runOnce(const Case& c, int baud, const QString& dir, bool viaServer = false)
{
    Run run;
    QList<MachineSetup> machines = c.machines;
    for (MachineSetup& m : machines)
        m.baud = baud;
    SimRunner sim(std::make_unique<PtyIo>(baud), machines);
    sim.setRateEmulation(true);
    std::mutex mutex;
    QList<SimLine::Event> events;
    Clock::time_point lastTaken{};
    sim.setEventHandler([&](const SimLine::Event& e) {
        std::lock_guard lock(mutex);
        events.append(e);
        lastTaken = Clock::now();
    });
    if (!sim.start())
        return run;

    QProcess server;
    QString port = sim.device();
    if (viaServer) {
        port = startSer2net(server, dir, sim.device(), baud);
        if (port.isEmpty())
            return run;
    }
    QStringList args = {"--dir", dir, "--port", port, "--baud", QString::number(baud), "--yes"};
    args += c.args;
    const Clock::time_point start = Clock::now();
    const Spawned child = spawnCaptionctl(args);
    if (!child.ok)
        return run;
    const int status = child.status;
    const Clock::time_point end = Clock::now();
    // The machines may still be taking what the program left in the line's buffer.
    qsizetype expected = -1;
    for (int i = 0; i < 200; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::lock_guard lock(mutex);
        if (events.size() == expected && !sim.withLine([](SimLine& l) { return l.hasPartialFrame(); }))
            break;
        expected = events.size();
    }
    if (viaServer) {
        server.kill();
        server.waitForFinished(5000);
    }
    sim.stop();

    auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    run.wallMs = ms(end - start);
    run.arrivalMs = ms(lastTaken - start);
    run.cpuMs = cpuMsOf(child.usage);
    Schedule schedule(baud);
    c.steps(schedule, events);
    run.floor = schedule.floor();

    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && !events.isEmpty();
    for (const SimLine::Event& e : events) {
        if (e.item.kind != FrameDecoder::Item::Kind::Frame)
            run.ok = false;
    }
    return run;
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double minimum(const QList<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

qsizetype headerAndQueue(const SimLine::Event& e)
{
    return e.item.frame.header.size() + e.item.frame.queue.size();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    SettingsFolder folder(dir.path());
    // Twenty checked machines in the address book, five of them on the line.
    DeviceAddressBook book;
    for (int a = 1; a <= 20; ++a)
        book.entries.append({QString::number(a), QStringLiteral("bench"), true});
    if (!SaveAddressBook(folder, book) || !SaveCheckedFlags(folder, book)) {
        std::fprintf(stderr, "bench_line: cannot write the address book\n");
        return 1;
    }

    const QString scrollText(2000, QChar(u'字'));
    const QString screenText = QString(20, QChar(u'静')) + "\\n" + QString(20, QChar(u'态'));
    const QList<Case> cases = {
        {"scroll",
         {"scroll", scrollText},
         {{1, 0, 15}},
         [](Schedule& s, const QList<SimLine::Event>& ev) {
             // Header, then the sizes (font and length), then the text, 20 ms apart.
             const DecodedFrame& f = ev.first().item.frame;
             s.open();
             s.write(headerAndQueue(ev.first()));
             s.pause(captiontiming::kScrollPiecePauseMs);
             s.write(3);
             s.pause(captiontiming::kScrollPiecePauseMs);
             s.write(f.payload.size() - 3);
             s.close();
         }},
        {"static",
         {"static", screenText},
         {{1, 0, 15}},
         [](Schedule& s, const QList<SimLine::Event>& ev) {
             s.open();
             s.write(headerAndQueue(ev.first()));
             s.pause(captiontiming::kStaticHeaderPauseMs);
             s.write(ev.first().item.frame.payload.size());
             s.close();
         }},
        {"params",
         {"params", "--no-save"},
         {{1, 0, 15}},
         [](Schedule& s, const QList<SimLine::Event>& ev) {
             s.open();
             s.write(headerAndQueue(ev.first()));
             s.pause(captiontiming::kScrollParamsPauseMs);
             s.write(ev.first().item.frame.payload.size());
             s.close();
         }},
        {"switch",
         {"switch", "off"},
         {{1, 0, 15}},
         [](Schedule& s, const QList<SimLine::Event>& ev) {
             s.open();
             s.write(ev.first().item.bytes.size());
             s.close();
         }},
        {"scan",
         {"scan"},
         {{1, 0, 15}, {2, 0, 15}, {3, 0, 15}, {4, 0, 15}, {5, 0, 15}},
         [](Schedule& s, const QList<SimLine::Event>& ev) {
             s.open();
             for (const SimLine::Event& e : ev) {
                 s.write(e.item.bytes.size());
                 s.read(e.reply.size(), devicescan::kReplyTimeoutMs);
                 s.pause(devicescan::kProbePauseMs);
             }
             s.close();
         }},
    };

    std::printf("captionctl against the rate-emulating simulator, %d runs each; floor = line + prescribed waits\n",
                kRuns);
    // A run of captionctl that does nothing: the price of starting the process.
    QList<double> idleCpu, idleWall;
    for (int i = 0; i < kRuns; ++i) {
        const Clock::time_point t0 = Clock::now();
        idleCpu << spawnCpuMs({"--help"});
        idleWall << std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    }
    const double startCpuMs = median(idleCpu);
    const double startMs = median(idleWall);
    std::printf("%-7s %6s | %7s %5s %6s %5s %6s %5s | %7s | %6s | %13s | %13s | %13s | %13s | %6s\n", "command", "rate",
                "line", "open", "pauses", "cmd", "silent", "close", "floor", "start", "wall/floor", "(wall-start)/fl",
                "(arr-start)/fl", "cpu/wall", "send");
    std::printf("%-7s %6s | %7s %5s %6s %5s %6s %5s | %7s | %6s | %6s %6s | %6s %6s | %6s %6s | %6s %6s | %6s\n", "",
                "", "ms", "ms", "ms", "ms", "ms", "ms", "ms", "ms", "min", "median", "min", "median", "min", "median",
                "min", "median", "c/w");
    bool allOk = true;
    for (int baud : {9600, 115200}) {
        for (const Case& c : cases) {
            QList<double> wall, wallLessStart, arrival, cpu, sendCpu;
            Floor f;
            bool ok = true;
            for (int i = 0; i < kRuns; ++i) {
                const Run r = runOnce(c, baud, dir.path());
                ok = ok && r.ok;
                if (!r.ok)
                    continue;
                f = r.floor;
                wall << r.wallMs / f.totalMs;
                wallLessStart << (r.wallMs - startMs) / f.totalMs;
                arrival << (r.arrivalMs - startMs) / f.arrivalMs;
                cpu << r.cpuMs / r.wallMs;
                sendCpu << std::max(0.0, r.cpuMs - startCpuMs) / std::max(1.0, r.wallMs - startMs);
            }
            allOk = allOk && ok;
            if (wall.isEmpty()) {
                std::printf("%-7s %6d | failed: captionctl did not finish or the machine did not take the frames\n",
                            c.name, baud);
                continue;
            }
            std::printf("%-7s %6d | %7.1f %5.0f %6.0f %5.0f %6.0f %5.0f | %7.1f | %6.1f | %6.3f %6.3f | %6.3f %6.3f | "
                        "%6.3f %6.3f | %6.4f %6.4f | %6.4f%s\n",
                        c.name, baud, f.lineMs, f.openMs, f.framePauseMs, f.commandPauseMs, f.silenceMs, f.closeMs,
                        f.totalMs, startMs, minimum(wall), median(wall), minimum(wallLessStart), median(wallLessStart),
                        minimum(arrival), median(arrival), minimum(cpu), median(cpu), median(sendCpu),
                        ok ? "" : "  (some runs failed)");
        }
    }
    std::printf("\nfloor: the schedule of these items. The 2 ms pauses between the pieces of a long frame run while\n"
                "the line still carries the piece before (64 bytes take 5.6 ms even at 115200), so the floor is\n"
                "less than their sum. A pseudo-terminal takes the bytes into its buffer at once, so the program can\n"
                "end before the line does (wall/floor below 1 at 9600); arrival/floor shows the line itself.\n"
                "start: the wall time of a captionctl run that does nothing (--help), median of %d: loading\n"
                "the process. wall includes it; (wall-start) and (arr-start), the machine taking the last byte\n"
                "counted from the spawn, leave it out. cpu/wall is the whole process; send c/w leaves out the\n"
                "processor time of that idle run (%.1f ms).\n",
                kRuns, startCpuMs);

    // The same scroll through a serial device server (ser2net, RFC 2217) on
    // loopback, run by run beside the local pseudo-terminal.
    if (ser2netPath().isEmpty()) {
        std::printf("\nrfc2217: ser2net is not installed (scripts/install-deps); skipped\n");
        return allOk ? 0 : 1;
    }
    QList<double> wallRatio, arrivalRatio;
    for (int i = 0; i < kRuns; ++i) {
        const Run local = runOnce(cases.first(), 115200, dir.path());
        const Run remote = runOnce(cases.first(), 115200, dir.path(), true);
        if (!local.ok || !remote.ok) {
            allOk = false;
            continue;
        }
        wallRatio << remote.wallMs / local.wallMs;
        arrivalRatio << remote.arrivalMs / local.arrivalMs;
    }
    if (wallRatio.isEmpty()) {
        std::printf("\nrfc2217: failed: the scroll did not go through ser2net\n");
        return 1;
    }
    std::printf("\nscroll at 115200 over rfc2217:// through ser2net, against the local pseudo-terminal, %d runs:\n"
                "  wall ratio     min %.3f median %.3f\n  arrival ratio  min %.3f median %.3f\n"
                "The server buffers what it takes, so the program may end before the line does: arrival, the machine\n"
                "taking the last byte, is the fair measure of the line.\n",
                int(wallRatio.size()), minimum(wallRatio), median(wallRatio), minimum(arrivalRatio),
                median(arrivalRatio));
    return allOk ? 0 : 1;
}
