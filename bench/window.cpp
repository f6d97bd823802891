// The window's start and idle memory beside a floor program (bench_windowfloor:
// a QMainWindow with a QLabel), the two started alternately in the same run.
//
// "mapped" is spawn → the first expose of the main window, reported by the
// program itself through CAPTIONDESK_REPORT_MAPPED (app/common/mappedreport.h),
// which both programs use alike. On X11 that is after the window manager has
// mapped the window. Without DISPLAY (or with BENCH_WINDOW_OWN_X set) the
// benchmark starts its own Xvfb and openbox; without Xvfb (or with --offscreen) it measures Qt's offscreen
// platform instead, which has no server and no window manager, and says so.
// "idle RSS" is VmRSS from /proc once the program has used no CPU for a while
// after the window showed.
//
// captiondesk runs on a temporary program folder whose COM1 is a
// pseudo-terminal held by the benchmark: nothing reaches a real serial port.
//
//   bench_window [--runs N] [--offscreen] [--compare OTHER_CAPTIONDESK]
// --compare starts another build of captiondesk in the same rotation (an older
// one, say) and prints its ratios to the same floor beside the goals.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include "goals.h"

// Declared so childEnvironment can copy the benchmark's own environment.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Looks for an executable file of that name in each PATH entry, skipping empty entries; false when
// PATH is unset.
bool onPath(const char* program)
{
    const char* path = std::getenv("PATH");
    if (!path)
        return false;
    for (const QString& dir : QString::fromLocal8Bit(path).split(':', Qt::SkipEmptyParts)) {
        if (::access(QFile::encodeName(dir + '/' + program).constData(), X_OK) == 0)
            return true;
    }
    return false;
}

// The environment of the children: ours, with the display (or the offscreen platform) and the seam set.
std::vector<std::string> childEnvironment(const std::string& display, bool offscreen)
{
    // DISPLAY, QT_QPA_PLATFORM, WAYLAND_DISPLAY and the report variable are dropped so that the
    // children see only the display or platform chosen here.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("QT_QPA_PLATFORM=", 0) == 0 ||
            entry.rfind("WAYLAND_DISPLAY=", 0) == 0 || entry.rfind("CAPTIONDESK_REPORT_MAPPED=", 0) == 0)
            continue;
        env.push_back(entry);
    }
    if (offscreen)
        env.push_back("QT_QPA_PLATFORM=offscreen");
    else
        env.push_back("DISPLAY=" + display);
    // An existing folder from an earlier run is reused; the result of mkdir is not checked.
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        // Qt warns on every start without it; both programs alike get a private one.
        const std::string runtime =
            QDir::tempPath().toStdString() + "/bench-window-runtime-" + std::to_string(getuid());
        ::mkdir(runtime.c_str(), 0700);
        env.push_back("XDG_RUNTIME_DIR=" + runtime);
    }
    env.push_back("CAPTIONDESK_REPORT_MAPPED=1");
    return env;
}

// pid -1 and out -1 mean no child; spawn returns this on failure and end() resets to it.
struct Child {
    pid_t pid = -1;
    int out = -1; // its standard output
};

// args[0] must be a path, since posix_spawn does not search PATH; that is why openbox and xprop go
// through /usr/bin/env. The char pointers stay valid because args and env outlive the call.
Child spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, bool wantOutput)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    int fds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (wantOutput) {
        // With O_CLOEXEC the child keeps only the stdout copy made by dup2, and the parent's read
        // end is not inherited by later children.
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return {};
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    Child child;
    const int rc = posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end so that reading the pipe ends once the child and its own
    // copies have closed stdout.
    if (wantOutput)
        ::close(fds[1]);
    // posix_spawn returns its error number instead of setting errno, so rc itself is passed to
    // strerror.
    if (rc != 0) {
        std::fprintf(stderr, "bench_window: cannot start %s: %s\n", argv[0], std::strerror(rc));
        if (wantOutput)
            ::close(fds[0]);
        return {};
    }
    child.out = wantOutput ? fds[0] : -1;
    return child;
}

// Ends a child: SIGTERM, and SIGKILL after ten seconds.
void end(Child& child)
{
    // Calling end on an empty or already ended child does nothing.
    if (child.pid <= 0)
        return;
    ::kill(child.pid, SIGTERM);
    const auto start = Clock::now();
    int status = 0;
    // WNOHANG makes waitpid return 0 while the child still runs, so it is checked every 10 ms.
    while (::waitpid(child.pid, &status, WNOHANG) == 0) {
        if (msSince(start) > 10000) {
            ::kill(child.pid, SIGKILL);
            ::waitpid(child.pid, &status, 0);
            break;
        }
        sleepMs(10);
    }
    if (child.out >= 0)
        ::close(child.out);
    // The reset makes a second end() on the same child a no-op.
    child = {};
}

// Waits for a line starting with prefix on fd; false on end of output or after timeoutMs.
bool waitForLine(int fd, const std::string& prefix, int timeoutMs, std::string* line = nullptr)
{
    // buffer keeps a partial line from one read to the next; lines without the prefix are thrown
    // away, as is anything read after the matching line.
    std::string buffer;
    const auto start = Clock::now();
    for (;;) {
        const int left = timeoutMs - static_cast<int>(msSince(start));
        if (left <= 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        // A poll timeout or error goes round again; the remaining time is then recomputed and ends
        // the wait once it reaches zero.
        if (::poll(&p, 1, left) <= 0)
            continue;
        char chunk[256];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        // 0 is the end of the child's output, so the line can no longer come.
        if (n <= 0)
            return false;
        buffer.append(chunk, static_cast<size_t>(n));
        size_t eol;
        while ((eol = buffer.find('\n')) != std::string::npos) {
            const std::string got = buffer.substr(0, eol);
            buffer.erase(0, eol + 1);
            if (got.rfind(prefix, 0) == 0) {
                if (line)
                    *line = got;
                return true;
            }
        }
    }
}

// The kB values of /proc/<pid>/status.
std::map<std::string, double> statusKb(pid_t pid)
{
    // Any line whose value starts with a number is stored, with or without "kB": "VmRSS:  51234
    // kB" gives out["VmRSS"] = 51234, and "Pid:  1234" is stored too, since sscanf has already
    // made both assignments.
    std::map<std::string, double> out;
    FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (!f)
        return out;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        char key[64];
        double value = 0;
        if (std::sscanf(line, "%63[^:]: %lf kB", key, &value) == 2)
            out[key] = value;
    }
    std::fclose(f);
    return out;
}

// User + system CPU time of a process, in clock ticks.
long long cpuTicks(pid_t pid)
{
    FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!f)
        return -1;
    char buffer[1024] = {};
    const size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
    std::fclose(f);
    buffer[n] = 0;
    // The command name in parentheses may itself hold spaces or ')', so the last ')' is searched
    // for; p + 2 skips ") ".
    const char* p = std::strrchr(buffer, ')');
    if (!p)
        return -1;
    // Fields after the command: state(3) ... utime(14) stime(15).
    long long utime = 0, stime = 0;
    // Skips state and fields 4 to 13, then reads fields 14 and 15.
    if (std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lld %lld", &utime, &stime) != 2)
        return -1;
    return utime + stime;
}

// The CPU time all threads of a process have had, in milliseconds (the scheduler's nanoseconds).
double cpuMs(pid_t pid)
{
    // The first figure of each thread's schedstat is its time on the CPU in nanoseconds; threads
    // that ended before this point, or that vanish between listing and opening, are not counted.
    QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    double ns = 0;
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(task + QStringLiteral("/schedstat")));
        if (stat.open(QIODevice::ReadOnly))
            ns += stat.readAll().split(' ').value(0).toDouble();
    }
    return ns / 1e6;
}

// The shared libraries a process has mapped.
int libraryCount(pid_t pid)
{
    // Counts distinct paths from the first '/' on, so several mappings of one library count once;
    // an unreadable file gives 0.
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return 0;
    QSet<QByteArray> libs;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const int slash = line.indexOf('/');
        if (slash >= 0 && line.contains(".so"))
            libs.insert(line.mid(slash));
    }
    return static_cast<int>(libs.size());
}

// Times in milliseconds and memory in MB, taken by measure.
struct Sample {
    double mappedMs = 0;
    double cpuMs = 0; // the program's own CPU time up to the report, which the machine's load hardly changes
    double rssMb = 0;
    double anonMb = 0;
    double fileMb = 0;
    int libraries = 0;
};

// One start: spawn → "mapped", then idle (no CPU used for 500 ms, at least 1.5 s after the window showed).
bool measure(const std::vector<std::string>& args, const std::vector<std::string>& env, Sample& sample)
{
    // The clock starts before the spawn, so mappedMs includes creating the process.
    const auto start = Clock::now();
    Child child = spawn(args, env, true);
    if (child.pid <= 0)
        return false;
    // A program that does not report within 60 s is ended and the measurement fails.
    if (!waitForLine(child.out, "mapped", 60000)) {
        std::fprintf(stderr, "bench_window: %s never reported its window\n", args[0].c_str());
        end(child);
        return false;
    }
    sample.mappedMs = msSince(start);
    sample.cpuMs = cpuMs(child.pid);
    const auto shown = Clock::now();
    // Every 100 ms the tick count is compared: any change restarts the still period. The wait ends
    // after 500 ms without change once 1.5 s have passed since the window showed, or after 15 s in
    // any case. A failing read gives -1 each time, which counts as still.
    long long ticks = cpuTicks(child.pid);
    auto still = Clock::now();
    while (msSince(shown) < 15000) {
        sleepMs(100);
        const long long now = cpuTicks(child.pid);
        if (now != ticks) {
            ticks = now;
            still = Clock::now();
        } else if (msSince(still) >= 500 && msSince(shown) >= 1500) {
            break;
        }
    }
    const auto kb = statusKb(child.pid);
    // A missing key gives 0; only a zero VmRSS makes measure fail.
    sample.rssMb = kb.count("VmRSS") ? kb.at("VmRSS") / 1024.0 : 0;
    sample.anonMb = kb.count("RssAnon") ? kb.at("RssAnon") / 1024.0 : 0;
    sample.fileMb = kb.count("RssFile") ? kb.at("RssFile") / 1024.0 : 0;
    sample.libraries = libraryCount(child.pid);
    end(child);
    return sample.rssMb > 0;
}

// Needs a nonempty vector.
double minOf(std::vector<double> v)
{
    return *std::min_element(v.begin(), v.end());
}

// Needs a nonempty vector. {3, 1, 2} gives 2; {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5.
double medianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Turns one member of every sample into a double, so that the int library counts can go through
// medianOf as well.
template <class T> std::vector<double> field(const std::vector<Sample>& samples, T Sample::*member)
{
    std::vector<double> out;
    for (const Sample& s : samples)
        out.push_back(static_cast<double>(s.*member));
    return out;
}

// The X server of the run: DISPLAY when set, else an Xvfb of our own with openbox.
struct Display {
    // An X display such as ":1"; empty when offscreen, and childEnvironment then sets the platform
    // instead.
    std::string name;
    bool offscreen = false;
    std::string what;
    // Both stay empty unless startOwnX started them, so end() on them is harmless otherwise.
    Child server, manager;
};

// fork instead of spawn so that the pipe's write end can be placed at descriptor 3 for -displayfd;
// Xvfb picks a free display and writes its number there. The child exits with 127 when Xvfb cannot
// be run.
bool startOwnX(Display& d)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return false;
    // Xvfb writes its display number to the descriptor it is given.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 3);
        const int devnull = ::open("/dev/null", O_WRONLY);
        ::dup2(devnull, STDOUT_FILENO);
        ::dup2(devnull, STDERR_FILENO);
        ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    d.server.pid = pid;
    // The read end stays in server.out so that end() closes it with the server.
    d.server.out = fds[0];
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c;
    // Reads one byte at a time until a newline, the end of the pipe, or 10 s without a byte; "1\n"
    // gives ":1".
    while (::poll(&p, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    // No number means Xvfb did not start, so it is ended.
    if (number.empty()) {
        end(d.server);
        return false;
    }
    d.name = ":" + number;
    d.what = "Xvfb " + d.name;
    if (onPath("openbox")) {
        std::vector<std::string> env = childEnvironment(d.name, false);
        d.manager = spawn({"/usr/bin/env", "openbox", "--sm-disable"}, env, false);
        // Its windows must meet a running window manager: wait until openbox has announced itself.
        bool ready = false;
        // Up to 100 probes, each waiting up to 2 s for xprop's answer, 50 ms apart after a miss.
        // Without xprop no probe runs and the fixed 2 s wait below stands in.
        for (int i = 0; i < 100 && !ready && onPath("xprop"); ++i) {
            Child probe = spawn({"/usr/bin/env", "xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, env, true);
            std::string line;
            ready = waitForLine(probe.out, "_NET_SUPPORTING_WM_CHECK(WINDOW)", 2000, &line);
            // Each probe is reaped so that no finished xprop is left behind.
            int status;
            ::waitpid(probe.pid, &status, 0);
            ::close(probe.out);
            if (!ready)
                sleepMs(50);
        }
        if (!ready)
            sleepMs(2000);
        d.what += " with openbox";
    } else {
        d.what += " without a window manager";
    }
    return true;
}

// The first that applies: --offscreen, a nonempty DISPLAY unless BENCH_WINDOW_OWN_X is set, an own
// Xvfb, and else the offscreen platform.
Display openDisplay(bool offscreen)
{
    Display d;
    const char* env = std::getenv("DISPLAY");
    if (offscreen) {
        d.offscreen = true;
        d.what = "Qt offscreen platform (no X server: first expose, not a mapped window)";
    } else if (env && *env && !std::getenv("BENCH_WINDOW_OWN_X")) {
        d.name = env;
        d.what = std::string("the X server at DISPLAY=") + env;
    } else if (onPath("Xvfb") && startOwnX(d)) {
    } else {
        d.offscreen = true;
        d.what = "Qt offscreen platform (Xvfb not found: first expose, not a mapped window; "
                 "scripts/install-deps screenshots installs it)";
    }
    return d;
}

} // namespace

int main(int argc, char** argv)
{
    // --runs is at least 1, so a value atoi cannot read gives 1; an unknown argument, or an option
    // without its value, prints the usage and exits with 2.
    int runs = 7;
    bool offscreen = false;
    std::string other;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--offscreen") == 0)
            offscreen = true;
        else if (std::strcmp(argv[i], "--compare") == 0 && i + 1 < argc)
            other = argv[++i];
        else {
            std::fprintf(stderr, "usage: bench_window [--runs N] [--offscreen] [--compare OTHER_CAPTIONDESK]\n");
            return 2;
        }
    }
    // With SIGPIPE ignored, writing to a pipe or terminal whose other end has closed gives an
    // error instead of ending the benchmark.
    std::signal(SIGPIPE, SIG_IGN);

    // COM1 of the program folder is a pseudo-terminal the benchmark holds open.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    // The master stays open until the end, so that the slave named in the program folder stays
    // usable for every start.
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        std::fprintf(stderr, "bench_window: no pseudo-terminal\n");
        return 1;
    }
    const std::string slave = ::ptsname(master);
    // The folder and its files are removed when main returns.
    QTemporaryDir folder;
    if (!folder.isValid() || !QDir(folder.path()).mkpath(QStringLiteral("savefiles")))
        return 1;
    // True only when the file opens and all bytes are written.
    auto write = [&folder](const char* name, const QByteArray& bytes) {
        QFile f(folder.filePath(QStringLiteral("savefiles/") + QString::fromLatin1(name)));
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    // The program folder's files name the slave path as COM1.
    if (!write("portmap.txt", QByteArray("COM1=") + slave.c_str() + "\r\n") || !write("COM.TXT", "1"))
        return 1;

    Display display = openDisplay(offscreen);
    const std::vector<std::string> env = childEnvironment(display.name, display.offscreen);
    const std::vector<std::string> program = {CAPTIONDESK_PATH, "--dir", folder.path().toStdString()};
    const std::vector<std::string> floorProgram = {WINDOWFLOOR_PATH};

    // The line is printed as read, with its own newline; it stays empty when /proc/loadavg cannot
    // be read.
    char load[128] = {};
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (!std::fgets(load, sizeof load, f))
            load[0] = 0;
        std::fclose(f);
    }
    std::printf("display: %s\nload average at start: %s", display.what.c_str(), load);
    std::printf("runs: %d of each, alternately, after one start of each not counted\n", runs);

    // Only the executable differs, so the compared build gets the same --dir folder; when no
    // --compare is given it is never started.
    std::vector<std::string> otherProgram = program;
    otherProgram[0] = other;
    std::vector<Sample> desk, base, compared;
    Sample warm;
    // One uncounted start of each program, into a throwaway sample; a failure here skips all runs.
    bool ok = measure(program, env, warm) && measure(floorProgram, env, warm) &&
              (other.empty() || measure(otherProgram, env, warm));
    for (int i = 0; ok && i < runs; ++i) {
        Sample a, b, c;
        // Each run starts with another of the programs, so that none always follows the same one.
        std::vector<std::pair<const std::vector<std::string>*, Sample*>> order = {{&program, &a}, {&floorProgram, &b}};
        if (!other.empty())
            order.push_back({&otherProgram, &c});
        // Run i begins with program i modulo the count: with three programs, run 2 (i = 1) runs
        // the floor, the compared build, then captiondesk.
        std::rotate(order.begin(), order.begin() + (i % order.size()), order.end());
        for (const auto& [args, sample] : order)
            ok = ok && measure(*args, env, *sample);
        // A run's samples are kept only when all its starts succeeded; a failed start also ends
        // the loop.
        if (ok && !other.empty()) {
            compared.push_back(c);
            std::printf("run %d: compared %.1f ms %.1f MB (anon %.1f, file %.1f, %d libraries)\n", i + 1, c.mappedMs,
                        c.rssMb, c.anonMb, c.fileMb, c.libraries);
        }
        if (ok) {
            desk.push_back(a);
            base.push_back(b);
            std::printf("run %d: captiondesk %.1f ms %.1f MB (anon %.1f, file %.1f, %d libraries) | floor %.1f ms "
                        "%.1f MB (anon %.1f, file %.1f, %d libraries)\n",
                        i + 1, a.mappedMs, a.rssMb, a.anonMb, a.fileMb, a.libraries, b.mappedMs, b.rssMb, b.anonMb,
                        b.fileMb, b.libraries);
            std::fflush(stdout);
        }
    }
    // For a given DISPLAY or the offscreen platform both children are empty and these calls do
    // nothing.
    end(display.manager);
    end(display.server);
    ::close(master);
    // A failure after the warm-up discards all runs collected so far.
    if (!ok) {
        std::fprintf(stderr, "bench_window: a start failed\n");
        return 1;
    }

    const auto deskMs = field(desk, &Sample::mappedMs), floorMs = field(base, &Sample::mappedMs);
    const auto deskMb = field(desk, &Sample::rssMb), floorMb = field(base, &Sample::rssMb);
    // Minimum is set beside minimum and median beside median, each on its own: 330 ms against 300
    // ms gives 1.1.
    const double minRatio = minOf(deskMs) / minOf(floorMs);
    const double medianRatio = medianOf(deskMs) / medianOf(floorMs);
    const double rssRatio = medianOf(deskMb) / medianOf(floorMb);
    std::printf("spawn → mapped, min / median: captiondesk %.1f / %.1f ms, floor %.1f / %.1f ms\n", minOf(deskMs),
                medianOf(deskMs), minOf(floorMs), medianOf(floorMs));
    const auto deskCpu = field(desk, &Sample::cpuMs), floorCpu = field(base, &Sample::cpuMs);
    std::printf("CPU time to mapped, min / median: captiondesk %.1f / %.1f ms, floor %.1f / %.1f ms: %s / %s ×\n",
                minOf(deskCpu), medianOf(deskCpu), minOf(floorCpu), medianOf(floorCpu),
                benchgoals::ratio(minOf(deskCpu) / minOf(floorCpu)).c_str(),
                benchgoals::ratio(medianOf(deskCpu) / medianOf(floorCpu)).c_str());
    std::printf("idle RSS, median: captiondesk %.1f MB (anon %.1f, file %.1f), floor %.1f MB (anon %.1f, file %.1f)\n",
                medianOf(deskMb), medianOf(field(desk, &Sample::anonMb)), medianOf(field(desk, &Sample::fileMb)),
                medianOf(floorMb), medianOf(field(base, &Sample::anonMb)), medianOf(field(base, &Sample::fileMb)));

    if (!compared.empty()) {
        const auto otherMs = field(compared, &Sample::mappedMs), otherMb = field(compared, &Sample::rssMb);
        const auto otherCpu = field(compared, &Sample::cpuMs);
        std::printf("compared (%s): spawn → mapped %.1f / %.1f ms, %s / %s × floor; CPU to mapped %.1f / %.1f ms, "
                    "%s / %s × floor; idle RSS %.1f MB, %s × floor\n",
                    other.c_str(), minOf(otherMs), medianOf(otherMs),
                    benchgoals::ratio(minOf(otherMs) / minOf(floorMs)).c_str(),
                    benchgoals::ratio(medianOf(otherMs) / medianOf(floorMs)).c_str(), minOf(otherCpu),
                    medianOf(otherCpu), benchgoals::ratio(minOf(otherCpu) / minOf(floorCpu)).c_str(),
                    benchgoals::ratio(medianOf(otherCpu) / medianOf(floorCpu)).c_str(), medianOf(otherMb),
                    benchgoals::ratio(medianOf(otherMb) / medianOf(floorMb)).c_str());
    }
    const std::string where = display.offscreen ? " (offscreen first expose)" : "";
    // snprintf cuts the text to fit the buffer if it is longer.
    char now[160];
    std::snprintf(now, sizeof now, "%s / %s × (min / median: %.1f / %.1f ms vs %.1f / %.1f ms)%s",
                  benchgoals::ratio(minRatio).c_str(), benchgoals::ratio(medianRatio).c_str(), minOf(deskMs),
                  medianOf(deskMs), minOf(floorMs), medianOf(floorMs), where.c_str());
    // Medians of each side, so 62 against 41 libraries is reported as 21 more.
    const double deskLibs = medianOf(field(desk, &Sample::libraries));
    const double floorLibs = medianOf(field(base, &Sample::libraries));
    // Both ratios must be within 1.3; the explanation is printed only when the goal is not met.
    const bool startMet = minRatio <= 1.3 && medianRatio <= 1.3;
    char why[320];
    std::snprintf(why, sizeof why,
                  "captiondesk builds, lays out and paints a whole window of controls with Chinese text (the floor: "
                  "one label), maps its startup wait window first, as its start sequence does, and loads %.0f more "
                  "libraries (QtNetwork, QtSerialPort and theirs)",
                  deskLibs - floorLibs);
    benchgoals::print("window: start → main window mapped", "≤ 1.3 × a QMainWindow+QLabel floor", now, startMet,
                      startMet ? std::string() : why);
    std::snprintf(now, sizeof now, "%s × (median %.1f vs %.1f MB)", benchgoals::ratio(rssRatio).c_str(),
                  medianOf(deskMb), medianOf(floorMb));
    // Only the median RSS ratio decides this goal.
    const bool rssMet = rssRatio <= 1.3;
    std::snprintf(why, sizeof why,
                  "file-backed +%.1f MB (the Chinese glyphs the window draws, widget and network library code), "
                  "heap +%.1f MB (the window's widgets)",
                  medianOf(field(desk, &Sample::fileMb)) - medianOf(field(base, &Sample::fileMb)),
                  medianOf(field(desk, &Sample::anonMb)) - medianOf(field(base, &Sample::anonMb)));
    benchgoals::print("window: idle RSS", "≤ 1.3 × floor", now, rssMet, rssMet ? std::string() : why);
    // A missed goal does not change the exit code; only a failed start gives 1.
    return 0;
}
