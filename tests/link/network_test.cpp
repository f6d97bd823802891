// Serial device servers: the names that choose them and the lines that
// reach them, against a scripted server on loopback.
#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "link/porterrors.h"
#include "link/portnames.h"
#include "link/seriallink.h"
#include "link/telnetcodec.h"
#include "link/timing.h"
#include "link/line_network.h"
#include "settings/settingsfolder.h"
#include "support/recordingoperator.h"

namespace {

TEST(NetworkNames, SchemesHostsAndPorts)
{
    using Kind = portnames::NetworkAddress::Kind;
    struct Case {
        const char* name;
        bool valid;
        Kind kind;
        const char* host;
        int port;
    };
    const Case cases[] = {
        {"tcp://127.0.0.1:4001", true, Kind::RawTcp, "127.0.0.1", 4001},
        {"RFC2217://studio-b.example:4001", true, Kind::Rfc2217, "studio-b.example", 4001},
        {"rfc2217://[::1]:7000/", true, Kind::Rfc2217, "::1", 7000},
        {"tcp://host", false, Kind::RawTcp, "", 0},
        {"tcp://:4001", false, Kind::RawTcp, "", 0},
        {"tcp://host:0", false, Kind::RawTcp, "", 0},
        {"tcp://host:70000", false, Kind::RawTcp, "", 0},
        {"tcp://host:4001/dev/ttyS0", false, Kind::RawTcp, "", 0},
        {"telnet://host:23", false, Kind::RawTcp, "", 0},
        {"/dev/ttyUSB0", false, Kind::RawTcp, "", 0},
    };
    for (const Case& c : cases) {
        const auto address = portnames::networkAddress(c.name);
        ASSERT_EQ(address.has_value(), c.valid) << c.name;
        if (!address)
            continue;
        EXPECT_EQ(address->kind, c.kind) << c.name;
        EXPECT_EQ(address->host, c.host) << c.name;
        EXPECT_EQ(address->port, c.port) << c.name;
    }
    EXPECT_EQ(portnames::networkAddress("RFC2217://[::1]:7000")->name(), "rfc2217://[::1]:7000");
}

TEST(NetworkNames, PortmapLinesNameServers)
{
    QTemporaryDir dir;
    SettingsFolder folder(dir.path());
    ASSERT_TRUE(portnames::setMapping(folder, 3, "rfc2217://studio-b.example:4001"));
    ASSERT_TRUE(portnames::setMapping(folder, 4, "tcp://host"));
    ASSERT_TRUE(portnames::setMapping(folder, 5, "/dev/ttyUSB0"));
    // Kept as written, never made into a path under the program folder.
    EXPECT_EQ(portnames::deviceFor(3, folder), "rfc2217://studio-b.example:4001");
    EXPECT_EQ(portnames::remoteFor(3, folder)->name(), "rfc2217://studio-b.example:4001");
    // A malformed server name is not replaced by some local port.
    EXPECT_EQ(portnames::deviceFor(4, folder), "tcp://host");
    EXPECT_FALSE(portnames::remoteFor(4, folder));
    EXPECT_FALSE(portnames::remoteFor(5, folder));
    EXPECT_FALSE(portnames::remoteFor(6, folder));
}

// One connection on a loopback port, served by a script on its own thread.
class ScriptedServer {
public:
    using Script = std::function<void(int fd)>;
    explicit ScriptedServer(Script script)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listen, 1);
        socklen_t length = sizeof address;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this, script] {
            pollfd p{m_listen, POLLIN, 0};
            if (::poll(&p, 1, 10000) <= 0)
                return;
            const int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0)
                return;
            script(fd);
            ::close(fd);
        });
    }
    ~ScriptedServer()
    {
        m_thread.join();
        ::close(m_listen);
    }
    portnames::NetworkAddress address(portnames::NetworkAddress::Kind kind) const
    {
        return {kind, QStringLiteral("127.0.0.1"), m_port};
    }

    // Reads until `count` bytes came or the peer is quiet for a second.
    static QByteArray read(int fd, qsizetype count)
    {
        QByteArray got;
        char buffer[4096];
        while (got.size() < count) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 1000) <= 0)
                break;
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            got.append(buffer, n);
        }
        return got;
    }
    static void send(int fd, const QByteArray& bytes) { ::send(fd, bytes.constData(), size_t(bytes.size()), 0); }

private:
    int m_listen = -1;
    quint16 m_port = 0;
    std::thread m_thread;
};

quint16 freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

QByteArray ack(telnet::ComCommand command, const QByteArray& value)
{
    QByteArray out = telnet::comPortRequest(command, value);
    out[3] = char(quint8(out[3]) + telnet::kServerOffset);
    return out;
}

const QByteArray kOpenRequest = QByteArray::fromHex("fffb00fffd00fffb2c") + telnet::setLineStateMask(0x60) +
                                telnet::setBaudRate(9600) + telnet::setDataSize(8) + telnet::setParity(1) +
                                telnet::setStopSize(1);

QByteArray acks(quint32 baud)
{
    using telnet::ComCommand;
    return QByteArray::fromHex("fffd2cfffb00fffd00") +
           ack(ComCommand::SetBaudRate, QByteArray::fromHex(QByteArray::number(baud, 16).rightJustified(8, '0'))) +
           ack(ComCommand::SetDataSize, "\x08") + ack(ComCommand::SetParity, "\x01") +
           ack(ComCommand::SetStopSize, "\x01");
}

TEST(Rfc2217Line, SetsTheLineAndEscapesBothWays)
{
    QByteArray heard;
    QByteArray written;
    ScriptedServer server([&](int fd) {
        heard = ScriptedServer::read(fd, kOpenRequest.size());
        // Serial data may come with the acknowledgements; it belongs to the reply.
        ScriptedServer::send(fd, acks(9600) + QByteArray::fromHex("01ffff"));
        written = ScriptedServer::read(fd, 4);
        ScriptedServer::send(fd, QByteArray::fromHex("fffa2c6a02fff002"));
        ScriptedServer::read(fd, 1); // until the client goes
    });
    Rfc2217Line transport(server.address(portnames::NetworkAddress::Kind::Rfc2217));
    ASSERT_EQ(transport.open(9600), 0);
    EXPECT_EQ(heard.toHex(), kOpenRequest.toHex());
    EXPECT_EQ(transport.write(QByteArray::fromHex("5aff07")), 0);
    EXPECT_EQ(transport.drain(), 0);
    QByteArray got;
    for (int i = 0; i < 50 && got.size() < 3; ++i) {
        ASSERT_EQ(transport.waitForReadyRead(100), 0);
        got += transport.readAll();
    }
    EXPECT_EQ(got.toHex(), "01ff02");
    EXPECT_EQ(written.toHex(), "5affff07");
    EXPECT_EQ(transport.takeLineState(), telnet::kLineOverrun);
    transport.close();
    EXPECT_FALSE(transport.isOpen());
}

TEST(Rfc2217Line, RefusedSettingsFailOpen)
{
    timing::setScale(0.2); // the settings' time-out, when the server never answers
    struct Case {
        const char* what;
        QByteArray answer;
        bool hangUp;
        int failure;
    };
    const Case cases[] = {
        {"other rate", acks(115200), false, porterrors::kBaudUnsupported},
        {"option refused", QByteArray::fromHex("fffe2c"), false, porterrors::kSettingsRejected},
        {"no answer", QByteArray(), false, porterrors::kSettingsRejected},
        {"hung up", QByteArray(), true, porterrors::kPortBusy},
    };
    for (const Case& c : cases) {
        ScriptedServer server([&](int fd) {
            ScriptedServer::read(fd, kOpenRequest.size());
            if (c.hangUp)
                return;
            ScriptedServer::send(fd, c.answer);
            ScriptedServer::read(fd, 1);
        });
        Rfc2217Line transport(server.address(portnames::NetworkAddress::Kind::Rfc2217));
        EXPECT_EQ(transport.open(9600), c.failure) << c.what;
        EXPECT_FALSE(transport.isOpen()) << c.what;
        EXPECT_NE(transport.write("x"), 0) << c.what;
    }
    timing::setScale(1.0);
}

TEST(RawTcpLine, FailuresCloseTheConnection)
{
    // Nothing listens on a port just given back.
    portnames::NetworkAddress nobody{portnames::NetworkAddress::Kind::RawTcp, "127.0.0.1", freePort()};
    RawTcpLine refused(nobody);
    EXPECT_EQ(refused.open(115200), porterrors::kPortMissing);

    // A server that never answers: a listener whose queue is full drops the
    // connection request, and the connect time-out ends the wait.
    {
        timing::setScale(0.1);
        const int full = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(full, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::listen(full, 0);
        socklen_t length = sizeof address;
        ::getsockname(full, reinterpret_cast<sockaddr*>(&address), &length);
        std::vector<int> fillers;
        for (int i = 0; i < 3; ++i) {
            fillers.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
            ::connect(fillers.back(), reinterpret_cast<sockaddr*>(&address), sizeof address);
        }
        RawTcpLine silent({portnames::NetworkAddress::Kind::RawTcp, "127.0.0.1", ntohs(address.sin_port)});
        EXPECT_EQ(silent.open(115200), porterrors::kDeviceBusy);
        EXPECT_FALSE(silent.isOpen());
        for (int fd : fillers)
            ::close(fd);
        ::close(full);
        timing::setScale(1.0);
    }

    // The server goes away after taking part of a frame: the next write or
    // read reports it and the line stays closed.
    QByteArray taken;
    ScriptedServer server([&](int fd) { taken = ScriptedServer::read(fd, 2); });
    RawTcpLine transport(server.address(portnames::NetworkAddress::Kind::RawTcp));
    ASSERT_EQ(transport.open(9600), 0);
    EXPECT_TRUE(transport.rateIsFixed());
    EXPECT_TRUE(transport.isOpen());
    ASSERT_EQ(transport.write("AB"), 0);
    int failure = 0;
    for (int i = 0; i < 50 && failure == 0; ++i)
        failure = transport.waitForReadyRead(100);
    EXPECT_EQ(failure, porterrors::kReadFailure);
    EXPECT_FALSE(transport.isOpen());
    EXPECT_NE(transport.write("C"), 0);
    EXPECT_EQ(taken, "AB");
}

// Reads until the peer hangs up (true) or waitMs pass with the connection
// still up (false); what comes meanwhile is dropped.
bool hangsUpWithin(int fd, int waitMs)
{
    char buffer[4096];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, waitMs) <= 0)
            return false;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return true;
    }
}

QByteArray lineNotice(quint8 state)
{
    const char bytes[] = {char(0xff), char(0xfa), 44, 106, char(state), char(0xff), char(0xf0)};
    return QByteArray(bytes, sizeof bytes);
}

// A frame through servers that say different things about their transmitter,
// and what the operation that sent it reports. The line runs at 9600: the
// estimate of its time is 67 ms, the ceiling for a report 2.1 s.
TEST(Rfc2217Line, TheServersReportsDecideWhenAFrameHasGone)
{
    enum class Server {
        Reports,
        ReportsButMissesTheFrame,
        NeverReports,
        AnswersTheMaskWithNothing,
        DropsMidFrame,
        Stalls
    };
    struct Case {
        const char* name;
        Server server;
        const char* failure; // part of the message shown, or empty
        bool estimated;      // the line's description says the end is estimated
    };
    const Case cases[] = {
        {"reports", Server::Reports, "", false},
        // A server that looks at its transmitter now and then may never see
        // a short frame busy: no report of it, and the estimate ends the wait.
        {"reports, misses a short frame", Server::ReportsButMissesTheFrame, "", true},
        {"never reports", Server::NeverReports, "", true},
        // Debian's ser2net answers the mask with a notice of nothing and reports no more.
        {"answers the mask with nothing", Server::AnswersTheMaskWithNothing, "", true},
        {"drops mid-frame", Server::DropsMidFrame, "断开了连接", false},
        {"stalls", Server::Stalls, "没有响应", false},
    };
    const QByteArray frame(64, 'A');
    for (const Case& c : cases) {
        // A stall is told by the ceiling; the scaled clock shortens its allowance.
        timing::setScale(c.server == Server::Stalls ? 0.1 : 1.0);
        QByteArray heard;
        bool hungUpWhileBusy = false;
        ScriptedServer server([&](int fd) {
            ScriptedServer::read(fd, kOpenRequest.size());
            QByteArray answer = acks(9600);
            if (c.server != Server::NeverReports && c.server != Server::AnswersTheMaskWithNothing)
                answer.prepend(lineNotice(0x60)); // the mask's answer: idle, as it stands
            if (c.server == Server::AnswersTheMaskWithNothing)
                answer.prepend(lineNotice(0x00));
            ScriptedServer::send(fd, answer);
            heard = ScriptedServer::read(fd, frame.size());
            switch (c.server) {
            case Server::Reports:
                // Busy for far longer than the estimate and its lag: the
                // connection must stay until the report of the end.
                ScriptedServer::send(fd, lineNotice(0x00));
                hungUpWhileBusy = hangsUpWithin(fd, 600);
                ScriptedServer::send(fd, lineNotice(0x20));
                ScriptedServer::send(fd, lineNotice(0x60));
                break;
            case Server::DropsMidFrame:
                ScriptedServer::send(fd, lineNotice(0x00));
                hungUpWhileBusy = hangsUpWithin(fd, 600);
                return; // hangs up with the frame on its line
            case Server::Stalls: ScriptedServer::send(fd, lineNotice(0x00)); break;
            default: break;
            }
            hangsUpWithin(fd, 10000);
        });
        const auto address = server.address(portnames::NetworkAddress::Kind::Rfc2217);
        SerialLink link;
        link.setDevice(address.name());
        link.setLineSettings(SerialLink::lineSettingsFor(9600));
        RecordingOperator op;
        ASSERT_TRUE(link.openPort(op)) << c.name;
        EXPECT_TRUE(link.writeFrame(frame)) << c.name;
        link.closePort();
        EXPECT_EQ(heard, frame) << c.name;
        EXPECT_FALSE(hungUpWhileBusy) << c.name;
        const QStringList shown = op.messageTexts();
        if (*c.failure) {
            EXPECT_EQ(shown.size(), 1) << c.name;
            EXPECT_TRUE(!shown.isEmpty() && shown.first().contains(QString::fromUtf8(c.failure)))
                << c.name << shown.join('|').toStdString();
            EXPECT_EQ(link.portFailures(), 1) << c.name;
        } else {
            EXPECT_TRUE(shown.isEmpty()) << c.name << shown.join('|').toStdString();
            EXPECT_EQ(link.portFailures(), 0) << c.name;
            EXPECT_EQ(NetworkLine::completionNote(address).contains(QStringLiteral("估计")), c.estimated) << c.name;
        }
    }
    timing::setScale(1.0);
}

TEST(NetworkLine, DescriptionSaysWhenTheEndOfASendIsEstimated)
{
    const portnames::NetworkAddress raw{portnames::NetworkAddress::Kind::RawTcp, "10.0.0.7", 4001};
    const portnames::NetworkAddress unknown{portnames::NetworkAddress::Kind::Rfc2217, "10.0.0.8", 4001};
    EXPECT_TRUE(NetworkLine::completionNote(raw).contains(QStringLiteral("估计")));
    // Until a server has reported its line empty, the end is the estimate's.
    EXPECT_TRUE(NetworkLine::completionNote(unknown).contains(QStringLiteral("估计")));

    QTemporaryDir dir;
    SettingsFolder folder(dir.path());
    ASSERT_TRUE(portnames::setMapping(folder, 4, raw.name()));
    ASSERT_TRUE(portnames::setMapping(folder, 5, "/dev/ttyUSB0"));
    EXPECT_EQ(portnames::statusName(4, "COM4", folder), "COM4 tcp://10.0.0.7:4001" + NetworkLine::completionNote(raw));
    EXPECT_EQ(portnames::statusName(5, "COM5", folder), "COM5");
}

} // namespace
