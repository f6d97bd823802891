// captionsim: simulated caption machines on a pseudo-terminal or a serial port.
#include <csignal>
#include <cstdio>

#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <QTimer>

#include "captiondesk_version.h"
#include "link/baudrates.h"
#include "sim/lineio.h"
#include "sim/picturenotes.h"
#include "sim/screen.h"
#include "sim/simrunner.h"
#include "sim/tcplisten.h"

namespace {

// Set by the signal handler, which does nothing else, and polled every 100 ms by a timer that
// quits the event loop from the main thread.
volatile std::sig_atomic_t g_stop = 0;

void onSignal(int)
{
    g_stop = 1;
}

// "3,7@9600,12": addresses, each with its own speed when given.
// "--version N" (and "--version=N") set the machines' version, as they always
// did; "--version" alone asks for the program's version.
QStringList MachineVersionArguments(QStringList args)
{
    auto isNumber = [](const QString& text) {
        bool ok = false;
        text.toInt(&ok);
        return ok;
    };
    // Only the arguments after the program name and before "--" are rewritten.
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == "--")
            break;
        // "--version" followed by a number becomes --machine-version with that number as its
        // value. A bare "--version", or one before a non-number, stays the program-version flag.
        if (args.at(i) == "--version" && i + 1 < args.size() && isNumber(args.at(i + 1)))
            args[i] = QStringLiteral("--machine-version");
        else if (args.at(i).startsWith("--version="))
            args[i].replace(0, int(qstrlen("--version")), QStringLiteral("--machine-version"));
    }
    return args;
}

std::optional<QList<MachineSetup>> parseMachines(const QString& text, int baud, int version)
{
    QList<MachineSetup> out;
    // Empty pieces from doubled or trailing commas are skipped; "3,7@9600" gives address 3 at the
    // default speed and address 7 at 9600.
    for (const QString& piece : text.split(',', Qt::SkipEmptyParts)) {
        MachineSetup m;
        m.baud = baud;
        m.version = quint8(version);
        const QStringList parts = piece.trimmed().split('@');
        bool ok = false;
        const int address = parts.at(0).toInt(&ok);
        // A second '@' makes three parts and fails, as does an address outside 0..254.
        if (!ok || address < 0 || address > 254 || parts.size() > 2)
            return std::nullopt;
        m.address = quint8(address);
        if (parts.size() == 2) {
            m.baud = parts.at(1).toInt(&ok);
            if (!ok || baudrates::indexOf(m.baud) < 0)
                return std::nullopt;
        }
        out.append(m);
    }
    // A list of nothing but commas yields no machine and is refused.
    if (out.isEmpty())
        return std::nullopt;
    return out;
}

QString eventLine(const SimLine::Event& e)
{
    // Seconds with three decimals, right-aligned in nine characters, then the line speed: 1.5 s at
    // 9600 gives "    1.500 @9600 ".
    QString line = QStringLiteral("%1 @%2 ").arg(e.atMs / 1000.0, 9, 'f', 3).arg(e.lineSpeed);
    line += DescribeItem(e.item);
    if (e.item.kind == FrameDecoder::Item::Kind::Frame) {
        QStringList heard;
        for (quint8 a : e.heardBy)
            heard << QString::number(a);
        line += " -> " + (heard.isEmpty() ? QStringLiteral("nobody") : "machine " + heard.join(','));
        if (!e.reply.isEmpty())
            line += " reply " + SpacedHex(e.reply, 24);
        for (const SimLine::Event::Change& c : e.changes) {
            line += QStringLiteral("; machine %1 now address %2 at %3").arg(c.before).arg(c.address).arg(c.baud);
        }
    }
    if (const QString note = PictureFrameNote(e.item); !note.isEmpty())
        line += "  " + note;
    return line;
}

// --font-out: every acknowledged font block at 4096 * k, to compare with the file sent.
void recordFontBlock(QFile& out, const SimLine::Event& e)
{
    const DecodedFrame& f = e.item.frame;
    // Only font block frames answered with a single 0x55 are recorded, so refused blocks never
    // reach the file.
    if (e.item.kind != FrameDecoder::Item::Kind::Frame || f.command() != protocol::Command::FontBlock ||
        e.reply != QByteArray(1, '\x55'))
        return;
    // Block k lands at offset 4096 * k, so blocks that arrive out of order still rebuild the file
    // in place.
    if (out.seek(qint64(f.at(4)) * 4096))
        out.write(f.payload);
    out.flush();
}

void print(const QString& line)
{
    // Each line is written in the local 8-bit encoding and flushed at once, so a program reading
    // the output sees every event as it happens.
    const QByteArray bytes = line.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    // The simulator never opens a window; it only paints its screen into a file.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName("captionsim");

    QCommandLineParser parser;
    parser.setApplicationDescription("Simulated caption machines on one line (a pseudo-terminal unless --port)");
    parser.addHelpOption();
    const QCommandLineOption machinesOpt("machines", "Addresses of the machines, e.g. 3,7@9600,12 (default 1).", "LIST",
                                         "1");
    const QCommandLineOption baudOpt("baud", "Speed of the machines without their own (default 115200).", "RATE",
                                     "115200");
    const QCommandLineOption versionOpt(
        "machine-version", "Version number the machines report (default 15; also --version N).", "N", "15");
    const QCommandLineOption linkOpt("link", "Symbolic link to create to the pseudo-terminal.", "PATH");
    const QCommandLineOption portOpt("port", "Serve a real serial port instead of a pseudo-terminal.", "DEVICE");
    const QCommandLineOption listenOpt(
        "listen", "Serve raw TCP on HOST:PORT (port 0: a free one) instead of a pseudo-terminal.", "HOST:PORT");
    const QCommandLineOption screenOpt("screen", "Write the first machine's screen to this PNG on every change.",
                                       "FILE.png");
    const QCommandLineOption rateOpt("rate", "Let bytes take the time they take at the line's speed.");
    const QCommandLineOption faultOpt(
        "fault", QStringLiteral("For tests, repeatable: ") + QString::fromLatin1(kFaultSyntax) + ".", "FAULT");
    const QCommandLineOption readyOpt("ready-ms", "Delay before the 55 that answers 90 00 (default 0).", "MS", "0");
    const QCommandLineOption blockOpt("block-ms", "Delay before the answer to each font block (default 0).", "MS", "0");
    const QCommandLineOption bytesOpt(
        "bytes", "Write the bytes of every frame the PC sends, one frame per line in hex, to FILE.", "FILE");
    const QCommandLineOption fontOutOpt("font-out", "Write every acknowledged font block at 4096 * k into FILE.",
                                        "FILE");
    parser.addOptions({machinesOpt, baudOpt, versionOpt, linkOpt, portOpt, listenOpt, screenOpt, rateOpt, faultOpt,
                       readyOpt, blockOpt, fontOutOpt, bytesOpt});
    const QCommandLineOption programVersionOpt("version", "Print the program's version (with N: --machine-version N).");
    parser.addOption(programVersionOpt);
    // The rewritten arguments are processed, so "--version 20" sets the machine version while a
    // bare "--version" prints the program's version and exits.
    parser.process(MachineVersionArguments(app.arguments()));
    if (parser.isSet(programVersionOpt)) {
        print(QStringLiteral("captionsim ") + QString::fromLatin1(CAPTIONDESK_VERSION_FULL));
        return 0;
    }

    bool ok = false;
    const int baud = parser.value(baudOpt).toInt(&ok);
    if (!ok || baudrates::indexOf(baud) < 0) {
        print("captionsim: --baud takes one of 1200 2400 4800 9600 19200 38400 57600 115200");
        return 2;
    }
    const int version = parser.value(versionOpt).toInt(&ok);
    if (!ok || version < 0 || version > 255) {
        print("captionsim: --machine-version takes a number from 0 to 255");
        return 2;
    }
    const auto machines = parseMachines(parser.value(machinesOpt), baud, version);
    if (!machines) {
        print("captionsim: --machines takes addresses 0..254 separated by commas, each optionally @RATE");
        return 2;
    }
    QList<Fault> faults;
    // Each --fault is parsed in order; one malformed fault ends the program with status 2.
    for (const QString& text : parser.values(faultOpt)) {
        const auto fault = ParseFault(text);
        if (!fault) {
            print("captionsim: --fault takes " + QString::fromLatin1(kFaultSyntax));
            return 2;
        }
        faults.append(*fault);
    }

    const int readyMs = parser.value(readyOpt).toInt(&ok);
    bool blockOk = false;
    const int blockMs = parser.value(blockOpt).toInt(&blockOk);
    // Both delays are checked together after both conversions.
    if (!ok || !blockOk || readyMs < 0 || blockMs < 0) {
        print("captionsim: --ready-ms and --block-ms take milliseconds (0 or more)");
        return 2;
    }
    QFile fontOut(parser.value(fontOutOpt));
    // The font file is truncated once at start; blocks are later written at their own offsets.
    if (parser.isSet(fontOutOpt) && !fontOut.open(QIODevice::ReadWrite | QIODevice::Truncate)) {
        print("captionsim: cannot write " + fontOut.fileName());
        return 1;
    }

    QFile bytesOut(parser.value(bytesOpt));
    if (parser.isSet(bytesOpt) && !bytesOut.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        print("captionsim: cannot write " + bytesOut.fileName());
        return 1;
    }

    std::unique_ptr<LineIo> io;
#ifdef _WIN32
    // No pseudo-terminals here: the machines sit behind a TCP port.
    struct PtyIo {
        // On Windows this empty type lets the pty pointer and its linkTo call compile; pty stays
        // null there.
        bool linkTo(const QString&) const { return false; }
    };
    if (!parser.isSet(listenOpt)) {
        print("captionsim: on Windows the machines listen on a TCP port: --listen 127.0.0.1:4001");
        return 2;
    }
#endif
    PtyIo* pty = nullptr;
    if (parser.isSet(listenOpt)) {
        QString host;
        int listenPort = 0;
        if (!TcpListenIo::parse(parser.value(listenOpt), host, listenPort)) {
            print("captionsim: --listen takes an IPv4 address and a port, e.g. 127.0.0.1:4001");
            return 2;
        }
        // The TCP line starts at the first machine's speed, as the serial port and the
        // pseudo-terminal do.
        io = std::make_unique<TcpListenIo>(host, listenPort, machines->front().baud);
    }
#ifndef _WIN32
    else if (parser.isSet(portOpt)) {
        io = std::make_unique<SerialIo>(parser.value(portOpt), machines->front().baud);
    } else {
        // Until the PC sets its speed the line runs at the first machine's.
        auto p = std::make_unique<PtyIo>(machines->front().baud);
        // The raw pointer is kept for linkTo after start; ownership moves to the runner.
        pty = p.get();
        io = std::move(p);
    }
#endif
    SimRunner runner(std::move(io), *machines);
    runner.setRateEmulation(parser.isSet(rateOpt));
    // Every machine gets every fault in command-line order, so the first matching fault applies on
    // each machine.
    runner.withLine([&](SimLine& line) {
        for (Machine& m : line.machines()) {
            for (const Fault& f : faults)
                m.addFault(f);
            m.setFontDelays(readyMs, blockMs);
        }
        return 0;
    });
    runner.setEventHandler([&fontOut, &bytesOut](const SimLine::Event& e) {
        if (fontOut.isOpen())
            recordFontBlock(fontOut, e);
        if (bytesOut.isOpen()) {
            // One line per event item, its bytes as spaced hex.
            bytesOut.write(e.item.bytes.toHex(' ') + '\n');
            bytesOut.flush();
        }
        print(eventLine(e));
    });

    const QString screenPath = parser.value(screenOpt);
    QTimer redraw;
    redraw.setSingleShot(true);
    // A burst of changes is drawn once, 50 ms after the last change, since each change restarts
    // the single-shot timer.
    redraw.setInterval(50);
    QObject::connect(&redraw, &QTimer::timeout, [&] {
        // A copy of the first machine's state is taken through withLine and drawn after withLine
        // returns.
        const MachineState state = runner.withLine([](SimLine& line) { return line.machines().front().state(); });
        if (!screen::save(state, screenPath))
            print("captionsim: cannot write " + screenPath);
    });
    if (!screenPath.isEmpty()) {
        // invokeMethod starts the timer in the timer's own thread, whichever thread reports the
        // change.
        runner.setChangeHandler([&redraw] { QMetaObject::invokeMethod(&redraw, qOverload<>(&QTimer::start)); });
    }

    if (!runner.start()) {
        print("captionsim: cannot open the line: " + runner.error());
        return 1;
    }
    const QString link = parser.value(linkOpt);
    // The link is made only after the runner has opened the line, and only for a pseudo-terminal.
    if (pty && !link.isEmpty() && !pty->linkTo(link)) {
        print("captionsim: cannot create the link " + link);
        return 1;
    }
    QStringList who;
    for (const MachineSetup& m : *machines)
        who << QStringLiteral("%1@%2").arg(m.address).arg(m.baud);
    print(QStringLiteral("captionsim: line %1%2, machines %3, version %4")
              .arg(runner.device(), link.isEmpty() ? QString() : " (linked at " + link + ")", who.join(' '))
              .arg(version));
    if (!screenPath.isEmpty())
        redraw.start();

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    QTimer stopCheck;
    QObject::connect(&stopCheck, &QTimer::timeout, [] {
        if (g_stop)
            QCoreApplication::quit();
    });
    // Quitting the event loop, rather than exiting in the handler, lets the cleanup below run.
    stopCheck.start(100);
    const int rc = app.exec();
    // After the loop the runner stops, the final screen is drawn, and the link made at start is
    // removed.
    runner.stop();
    if (!screenPath.isEmpty()) {
        const MachineState state = runner.withLine([](SimLine& line) { return line.machines().front().state(); });
        screen::save(state, screenPath);
    }
    if (pty && !link.isEmpty())
        QFile::remove(link);
    return rc;
}
