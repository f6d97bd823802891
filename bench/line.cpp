// captionctl against simulated machines whose line runs at its real rate: how
// close each command comes to the time the line and the machines' own waits
// make unavoidable. Every case runs several times at 9600 and 115200:
//   done    from the spawn to the later of the program's exit and the machine
//           taking the last byte (the simulator stamps the moment its emulated
//           line delivered it)
//   floor   the schedule of the prescribed waits and of the bytes the machines
//           received, at 10 bits per byte, the program pausing while the line
//           carries the piece before
// and two floor programs run alternately with captionctl in the same run:
//   bench_floor_switch  a QCoreApplication that writes the switch frame with
//                       the same waits (what any Qt program pays to do it)
//   bench_floor_start   a QCoreApplication that prints a line (against
//                       `captionctl --help`)
// Then the picture and the message through ser2net in RFC 2217 mode.
//
//     bench_line [RUNS [CASE,...]]   (default 5 runs of every case)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "addressbook/addressbook.h"
#include "addressbook/devicescan.h"
#include "captions/captiontiming.h"
#include "benchsupport.h"
#include "goals.h"
#include "graphics/staticpicture.h"
#include "link/timing.h"
#include "settings/settingsfolder.h"
#include "sim/simrunner.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
int g_runs = 5;

double msBetween(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// The program's side of the schedule: t is its clock, lineFree when the line
// has carried everything handed to it.
class Schedule {
public:
    explicit Schedule(int baud)
        : m_baud(baud)
    {
    }
    double byteMs(qsizetype bytes) const { return bytes * 10 * 1000.0 / m_baud; }
    void open() { wait(timing::kOpenSettleMs); }
    void pause(int ms) { wait(ms); }
    // writeFrame: a pause, the 64-byte pieces with pauses between, a pause.
    void write(qsizetype bytes)
    {
        wait(timing::kFramePauseMs);
        for (qsizetype done = 0; done < bytes; done += timing::kFramePieceBytes) {
            const qsizetype piece = std::min<qsizetype>(timing::kFramePieceBytes, bytes - done);
            m_lineFree = std::max(m_lineFree, m_t) + byteMs(piece);
            m_lineMs += byteMs(piece);
            if (done + piece < bytes)
                wait(timing::kFramePauseMs);
        }
        wait(timing::kFramePauseMs);
        m_arrivalMs = m_lineFree;
    }
    // A reply of n bytes right after the frame, or silence for silenceMs
    // counted from the end of the write (the program's read starts then).
    void read(qsizetype replyBytes, int silenceMs)
    {
        if (replyBytes > 0) {
            m_t = std::max(m_t, m_lineFree + byteMs(replyBytes));
            m_lineMs += byteMs(replyBytes);
        } else {
            m_t += silenceMs;
            m_waitsMs += silenceMs;
        }
    }
    // The close waits its lead and settle from the last write. The program
    // may end while the line still carries bytes (a pseudo-terminal takes
    // them at once), so the schedule ends at the later of the two.
    void close() { wait(timing::kCloseLeadMs + timing::kCloseSettleMs); }
    double totalMs() const { return std::max(m_t, m_lineFree); }
    double lineMs() const { return m_lineMs; }
    double waitsMs() const { return m_waitsMs; }

private:
    void wait(int ms)
    {
        m_t += ms;
        m_waitsMs += ms;
    }
    int m_baud;
    double m_t = 0, m_lineFree = 0, m_lineMs = 0, m_waitsMs = 0, m_arrivalMs = 0;
};

struct Events {
    QList<SimLine::Event> list;
    QList<qsizetype> writes; // byte counts of the program's writes (from --dry-run), when known
};

struct Case {
    const char* name;
    QStringList args;
    QList<MachineSetup> machines;
    std::function<void(Schedule&, const Events&)> steps;
    int exitCode = 0; // what the command ends with when it works
};

struct Spawned {
    bool ok = false;
    int status = 0;
    rusage usage{};
    Clock::time_point start{}, end{};
};

double cpuMsOf(const rusage& u)
{
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

// Runs a program with output to /dev/null (or to captured) and waits for it.
Spawned spawnProgram(const char* path, const QStringList& args, QByteArray* captured = nullptr, int exitCode = 0)
{
    Spawned result;
    std::vector<QByteArray> storage;
    storage.push_back(QByteArray(path));
    for (const QString& a : args)
        storage.push_back(a.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    int pipeFds[2] = {-1, -1};
    if (captured && pipe(pipeFds) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (captured) {
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    // Standard error is kept, to show why a run failed.
    const QByteArray errorFile = QDir::temp().filePath("bench_line_stderr.txt").toLocal8Bit();
    posix_spawn_file_actions_addopen(&actions, 2, errorFile.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    result.start = Clock::now();
    const bool spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (captured) {
        ::close(pipeFds[1]);
        char buffer[65536];
        ssize_t n = 0;
        while (spawned && (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
            captured->append(buffer, n);
        ::close(pipeFds[0]);
    }
    if (!spawned)
        return result;
    result.ok = wait4(pid, &result.status, 0, &result.usage) == pid;
    result.end = Clock::now();
    result.ok = result.ok && WIFEXITED(result.status) && WEXITSTATUS(result.status) == exitCode;
    if (!result.ok) {
        QFile errors(QString::fromLocal8Bit(errorFile));
        if (errors.open(QIODevice::ReadOnly))
            std::fprintf(stderr, "bench_line: %s failed: %s\n", path, errors.read(400).constData());
    }
    return result;
}

// The byte counts of the writes a command makes, from its --dry-run (one line of hex per write).
QList<qsizetype> dryRunWrites(const QString& dir, const QStringList& command)
{
    QByteArray out;
    spawnProgram(CAPTIONCTL_PATH,
                 QStringList{"--dir", dir, "--port", "/dev/null", "-q"} + command + QStringList{"--dry-run"}, &out);
    QList<qsizetype> writes;
    for (const QByteArray& line : out.split('\n')) {
        const QByteArray hex = line.trimmed();
        if (hex.isEmpty() || QByteArray::fromHex(hex).size() * 3 - 1 != hex.size())
            continue;
        writes << QByteArray::fromHex(hex).size();
    }
    return writes;
}

struct Run {
    bool ok = false;
    double doneMs = 0;  // spawn to the later of exit and the last byte taken
    double exitMs = 0;  // spawn to exit
    double floorMs = 0; // line + prescribed waits
    double lineMs = 0;
    double waitsMs = 0;
    double cpuMs = 0;
    bool realtime = false; // the simulator ran real-time
    Events events;
};

enum class Program { Captionctl, FloorSwitch };

Run runOnce(const Case& c, int baud, const QString& dir, Program program = Program::Captionctl, bool viaServer = false,
            const QByteArray& floorFrame = {})
{
    Run run;
    QList<MachineSetup> machines = c.machines;
    for (MachineSetup& m : machines)
        m.baud = baud;
    SimRunner sim(std::make_unique<PtyIo>(baud), machines);
    sim.setRateEmulation(true);
    std::mutex mutex;
    Events events;
    sim.setEventHandler([&](const SimLine::Event& e) {
        std::lock_guard lock(mutex);
        events.list.append(e);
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
    const Spawned child =
        program == Program::Captionctl
            ? spawnProgram(CAPTIONCTL_PATH,
                           QStringList{"--dir", dir, "--port", port, "--baud", QString::number(baud), "--yes", "-q"} +
                               c.args,
                           nullptr, c.exitCode)
            : spawnProgram(FLOOR_SWITCH_PATH, {port, QString::number(baud), QString::fromLatin1(floorFrame.toHex())});
    if (!child.ok) {
        std::fprintf(stderr, "bench_line: %s at %d: the program failed\n", c.name, baud);
        return run;
    }
    // The machines may still be taking what the program left in the line's
    // buffer (a pseudo-terminal takes tens of kilobytes, half a minute at
    // 9600): wait until the simulator has been quiet for a while.
    qsizetype seen = -1;
    for (int i = 0; i < 3600; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::lock_guard lock(mutex);
        const bool partial = sim.withLine([](SimLine& l) { return l.hasPartialFrame(); });
        if (events.list.size() == seen && !partial)
            break;
        seen = events.list.size();
    }
    if (viaServer) {
        server.kill();
        server.waitForFinished(5000);
    }
    run.realtime = sim.realtime();
    sim.stop();
    std::lock_guard lock(mutex);
    if (events.list.isEmpty()) {
        std::fprintf(stderr, "bench_line: %s at %d: the machine took nothing\n", c.name, baud);
        return run;
    }
    Clock::time_point lastTaken{};
    for (const SimLine::Event& e : events.list)
        lastTaken = std::max(lastTaken, e.takenAt);
    run.exitMs = msBetween(child.start, child.end);
    run.doneMs = std::max(run.exitMs, msBetween(child.start, lastTaken));
    run.cpuMs = cpuMsOf(child.usage);
    run.events = events;
    run.ok = true;
    for (const SimLine::Event& e : events.list) {
        if (e.item.kind != FrameDecoder::Item::Kind::Frame) {
            run.ok = false;
            std::fprintf(stderr, "bench_line: %s at %d: the machine took %s\n", c.name, baud,
                         qPrintable(DescribeItem(e.item)));
        }
    }
    return run;
}

qsizetype headerAndQueue(const SimLine::Event& e)
{
    return e.item.frame.header.size() + e.item.frame.queue.size();
}

// The schedule of a case from what the machines received.
void fillFloor(Run& run, const Case& c, int baud, const QList<qsizetype>& writes)
{
    Schedule s(baud);
    Events ev = run.events;
    ev.writes = writes;
    c.steps(s, ev);
    run.floorMs = s.totalMs();
    run.lineMs = s.lineMs();
    run.waitsMs = s.waitsMs();
}

struct Row {
    QList<double> done, ratio, exitShare, cpu;
    double lineMs = 0, waitsMs = 0, floorMs = 0;
    bool ok = true, realtime = true;
    void add(const Run& r)
    {
        ok = ok && r.ok;
        if (!r.ok)
            return;
        realtime = realtime && r.realtime;
        lineMs = r.lineMs;
        waitsMs = r.waitsMs;
        floorMs = r.floorMs;
        done << r.doneMs;
        ratio << r.doneMs / r.floorMs;
        cpu << r.cpuMs / r.exitMs;
    }
};

void printRow(const char* name, int baud, const Row& row, const QString& note = {})
{
    if (row.done.isEmpty()) {
        std::printf("%-9s %6d | failed: the command did not finish or the machine did not take its frames\n", name,
                    baud);
        return;
    }
    std::printf("%-9s %6d | %8.1f %7.1f %8.1f | %8.1f %8.1f | %6.3f %6.3f | %5.3f%s%s\n", name, baud, row.lineMs,
                row.waitsMs, row.floorMs, minimum(row.done), median(row.done), minimum(row.ratio), median(row.ratio),
                median(row.cpu), row.ok ? "" : "  (some runs failed)", qPrintable(note));
}

std::string figures(const QList<double>& ratios)
{
    return "min " + benchgoals::ratio(minimum(ratios)) + ", median " + benchgoals::ratio(median(ratios));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each row as soon as it is measured
    if (argc > 1)
        g_runs = std::max(1, atoi(argv[1]));
    const QStringList only = argc > 2 ? QString::fromLocal8Bit(argv[2]).split(',') : QStringList();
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
    // A static picture of the full 896 x 296 with some of everything in it.
    const QString pictureFile = dir.path() + "/bench.png";
    {
        QImage picture(896, 296, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        painter.setPen(Qt::black);
        for (int x = 0; x < 896; x += 24)
            painter.drawLine(x, 0, 895 - x, 295);
        painter.fillRect(100, 100, 300, 80, Qt::black);
        painter.end();
        if (!picture.save(pictureFile)) {
            std::fprintf(stderr, "bench_line: cannot write %s\n", qPrintable(pictureFile));
            return 1;
        }
    }

    const QString scrollText(2000, QChar(u'字'));
    const QString screenText = QString(20, QChar(u'静')) + "\\n" + QString(20, QChar(u'态'));
    const QString messageText(41, QChar(u'中'));
    // Writes separated by the command's own pause (picture file: before, between).
    auto writesWithPause = [](int pauseBefore, int pauseBetween) {
        return [=](Schedule& s, const Events& ev) {
            s.open();
            if (pauseBefore)
                s.pause(pauseBefore);
            for (qsizetype i = 0; i < ev.writes.size(); ++i) {
                if (i)
                    s.pause(pauseBetween);
                s.write(ev.writes.at(i));
            }
            s.close();
        };
    };
    const QList<Case> cases = {
        {"scroll",
         {"scroll", scrollText},
         {{1, 0, 15}},
         [](Schedule& s, const Events& ev) {
             // Header, then the sizes (font and length), then the text, 20 ms apart.
             const DecodedFrame& f = ev.list.first().item.frame;
             s.open();
             s.write(headerAndQueue(ev.list.first()));
             s.pause(captiontiming::kScrollPiecePauseMs);
             s.write(3);
             s.pause(captiontiming::kScrollPiecePauseMs);
             s.write(f.payload.size() - 3);
             s.close();
         }},
        {"static",
         {"static", screenText},
         {{1, 0, 15}},
         [](Schedule& s, const Events& ev) {
             s.open();
             s.write(headerAndQueue(ev.list.first()));
             s.pause(captiontiming::kStaticHeaderPauseMs);
             s.write(ev.list.first().item.frame.payload.size());
             s.close();
         }},
        {"params",
         {"params", "--no-save"},
         {{1, 0, 15}},
         [](Schedule& s, const Events& ev) {
             s.open();
             s.write(headerAndQueue(ev.list.first()));
             s.pause(captiontiming::kScrollParamsPauseMs);
             s.write(ev.list.first().item.frame.payload.size());
             s.close();
         }},
        {"switch",
         {"switch", "off"},
         {{1, 0, 15}},
         [](Schedule& s, const Events& ev) {
             s.open();
             s.write(ev.list.first().item.bytes.size());
             s.close();
         }},
        {"scan",
         {"scan"},
         {{1, 0, 15}, {2, 0, 15}, {3, 0, 15}, {4, 0, 15}, {5, 0, 15}},
         [](Schedule& s, const Events& ev) {
             s.open();
             for (const SimLine::Event& e : ev.list) {
                 s.write(e.item.bytes.size());
                 s.read(e.reply.size(), devicescan::kReplyTimeoutMs);
                 s.pause(devicescan::kProbePauseMs);
             }
             s.close();
         },
         1}, // not every checked machine answered
        {"picture", {"picture", pictureFile}, {{1, 0, 15}}, writesWithPause(kPictureFilePauseMs, kPictureFilePauseMs)},
        {"message",
         {"message", messageText},
         {{1, 0, 15}},
         [](Schedule& s, const Events& ev) {
             // The slot's frame, then the picture once the line has drained (at
             // once on a pseudo-terminal: the line carries them in turn anyway).
             s.open();
             for (qsizetype w : ev.writes)
                 s.write(w);
             s.close();
         }},
    };
    QHash<QString, QList<qsizetype>> writesOf;
    for (const Case& c : cases) {
        if (QString(c.name) == "picture" || QString(c.name) == "message") {
            writesOf[c.name] = dryRunWrites(dir.path(), c.args);
            if (writesOf[c.name].size() != 2) {
                std::fprintf(stderr, "bench_line: %s --dry-run did not give its two writes\n", c.name);
                return 1;
            }
        }
    }

    std::printf("captionctl against the rate-emulating simulator, %d runs each (load: ", g_runs);
    std::fflush(stdout);
    std::system("cut -d' ' -f1-3 /proc/loadavg | tr -d '\\n'");
    std::printf(")\n%-9s %6s | %8s %7s %8s | %8s %8s | %13s | %5s\n", "command", "rate", "line", "waits", "floor",
                "done", "done", "done / floor", "cpu/");
    std::printf("%-9s %6s | %8s %7s %8s | %8s %8s | %6s %6s | %5s\n", "", "", "ms", "ms", "ms", "min", "median", "min",
                "median", "wall");
    bool allOk = true;
    bool realtime = true;
    QHash<QString, Row> rows;
    Row switchFloor115200;
    for (int baud : {9600, 115200}) {
        for (const Case& c : cases) {
            if (!only.isEmpty() && !only.contains(c.name))
                continue;
            Row row, floorRow;
            QByteArray frame;
            for (int i = 0; i < g_runs; ++i) {
                Run r = runOnce(c, baud, dir.path());
                if (r.ok)
                    fillFloor(r, c, baud, writesOf.value(c.name));
                row.add(r);
                if (QString(c.name) == "switch" && r.ok) {
                    // The floor program writes the same frame, alternately with captionctl.
                    frame = r.events.list.first().item.bytes;
                    Run f = runOnce(c, baud, dir.path(), Program::FloorSwitch, false, frame);
                    if (f.ok)
                        fillFloor(f, c, baud, {});
                    floorRow.add(f);
                }
            }
            allOk = allOk && row.ok && floorRow.ok;
            realtime = realtime && row.realtime;
            printRow(c.name, baud, row);
            if (QString(c.name) == "switch") {
                printRow("  floor", baud, floorRow, "  (bench_floor_switch)");
                if (!row.done.isEmpty() && !floorRow.done.isEmpty())
                    std::printf("%-9s %6d | captionctl done / floor program done: %.3f (median / median)\n", "", baud,
                                median(row.done) / median(floorRow.done));
                if (baud == 115200)
                    switchFloor115200 = floorRow;
            }
            rows[QStringLiteral("%1 %2").arg(c.name).arg(baud)] = row;
        }
    }
    std::printf("line: the bytes both ways at 10 bits per byte; waits: the prescribed pauses, silences and the\n"
                "close; floor: their schedule (pauses between the pieces of a long frame run while the line still\n"
                "carries the piece before). done counts from the spawn, so it includes starting the process.\n"
                "The simulator's line %s.\n",
                realtime ? "ran with real-time scheduling" : "ran without real-time scheduling (not permitted)");

    // Starting and ending the program: captionctl --help against a QCoreApplication that prints a line.
    QList<double> helpMs, floorStartMs;
    for (int i = 0; i < std::max(g_runs, 10); ++i) {
        const Spawned a = spawnProgram(CAPTIONCTL_PATH, {"--help"});
        const Spawned b = spawnProgram(FLOOR_START_PATH, {});
        if (a.ok && b.ok) {
            helpMs << msBetween(a.start, a.end);
            floorStartMs << msBetween(b.start, b.end);
        }
    }
    std::printf("\nstart and exit: captionctl --help %.1f / %.1f ms, bench_floor_start %.1f / %.1f ms (min / median)\n",
                minimum(helpMs), median(helpMs), minimum(floorStartMs), median(floorStartMs));

    // The picture and the message through a serial device server (ser2net,
    // RFC 2217) on loopback, run by run beside the local pseudo-terminal.
    QHash<QString, Row> remoteRows;
    if (ser2netPath().isEmpty()) {
        std::printf("\nrfc2217: ser2net is not installed (scripts/install-deps); skipped\n");
    } else {
        std::printf("\nthrough ser2net (rfc2217://, loopback), %d runs each, beside the local pseudo-terminal:\n",
                    g_runs);
        for (int baud : {9600, 115200}) {
            for (const Case& c : cases) {
                if (QString(c.name) != "picture" && QString(c.name) != "message" && QString(c.name) != "scroll")
                    continue;
                if (!only.isEmpty() && !only.contains(c.name))
                    continue;
                Row remote;
                for (int i = 0; i < g_runs; ++i) {
                    Run r = runOnce(c, baud, dir.path(), Program::Captionctl, true);
                    if (r.ok)
                        fillFloor(r, c, baud, writesOf.value(c.name));
                    remote.add(r);
                }
                allOk = allOk && remote.ok;
                printRow(qPrintable(QStringLiteral("%1/2217").arg(c.name)), baud, remote);
                remoteRows[QStringLiteral("%1 %2").arg(c.name).arg(baud)] = remote;
            }
        }
    }

    std::printf("\n");
    auto goal = [&](const QString& key, const std::string& measure, double limit, const std::string& why) {
        const Row& row = rows.value(key);
        if (row.ratio.isEmpty()) {
            benchgoals::print(measure, "<= " + benchgoals::ratio(limit), "no runs", false, "the runs failed");
            return;
        }
        const bool met = median(row.ratio) <= limit;
        benchgoals::print(measure, "<= " + benchgoals::ratio(limit), figures(row.ratio), met, met ? "" : why);
    };
    goal("switch 115200", "switch at 115200: done / (line + prescribed waits)", 1.25,
         "starting and ending the process; see the floor program's figure");
    if (!switchFloor115200.ratio.isEmpty())
        std::printf("       (bench_floor_switch, a bare QCoreApplication doing the same: %s)\n",
                    figures(switchFloor115200.ratio).c_str());
    goal("scroll 115200", "scroll 2000 characters at 115200: done / (line + waits)", 1.05,
         "starting and ending the process");
    goal("scan 115200", "scan, 20 addresses, 15 silent, at 115200: done / (line + waits)", 1.01,
         "starting the process and waking up after each silence");
    goal("scan 9600", "scan, 20 addresses, 15 silent, at 9600: done / (line + waits)", 1.01,
         "starting the process and waking up after each silence");
    if (!helpMs.isEmpty()) {
        QList<double> ratios;
        for (int i = 0; i < helpMs.size(); ++i)
            ratios << helpMs.at(i) / floorStartMs.at(i);
        const bool met = median(helpMs) / median(floorStartMs) <= 1.2;
        benchgoals::print("captionctl --help, spawn to exit, / a QCoreApplication floor", "<= 1.200",
                          benchgoals::ratio(median(helpMs) / median(floorStartMs)) + " (median / median; pairs " +
                              figures(ratios) + ")",
                          met,
                          "the 13 libraries the floor does not load: Qt Network (tcp:// and rfc2217:// lines) "
                          "with Kerberos, proxy and brotli, Qt SerialPort (the port list) with udev");
    }
    for (const QString& key : remoteRows.keys()) {
        const Row& row = remoteRows.value(key);
        if (!row.ratio.isEmpty())
            std::printf("       %s over rfc2217: done / (line + waits) %s; local %s\n", qPrintable(key),
                        figures(row.ratio).c_str(), figures(rows.value(key).ratio).c_str());
    }
    return allOk ? 0 : 1;
}
