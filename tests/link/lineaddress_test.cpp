/*
 * Checks that a line name is read once into a LineAddress: its kind, whether it is valid, whether
 * the rate is fixed, whether it is a relative path, and its host and port. The name itself is kept
 * exactly as written. Further cases resolve a port name through portnames::resolvePort against a
 * mapping of COM3 to a raw TCP server. The last test shows how the address set on a SerialLink
 * decides canSetRate.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "link/lineaddress.h"
#include "link/portnames.h"
#include "link/seriallink.h"
#include "settings/settingsfolder.h"

namespace {

// Expected readings for one name. valid is false when the scheme is known but the rest is
// rejected: a raw TCP name with no port, or an RFC 2217 name that carries a path.
struct AddressCase {
    const char* name;
    const char* text;
    LineAddress::Kind kind;
    bool valid;
    bool rateIsFixed;
    bool relative;
};

class LineAddressKinds : public ::testing::TestWithParam<AddressCase> {};

TEST_P(LineAddressKinds, KindRateAndPathComeFromTheNameOnce)
{
    const AddressCase& c = GetParam();
    const LineAddress address = LineAddress::parse(QString::fromUtf8(c.text));
    EXPECT_EQ(address.kind(), c.kind);
    EXPECT_EQ(address.valid(), c.valid);
    EXPECT_EQ(address.rateIsFixed(), c.rateIsFixed);
    EXPECT_EQ(address.isRelativePath(), c.relative);
    EXPECT_EQ(address.networkAddress() != nullptr, c.kind != LineAddress::Kind::Local && c.valid);
    // The name stays as written: messages and portmap.txt show it unchanged.
    EXPECT_EQ(address.name(), QString::fromUtf8(c.text));
}

using K = LineAddress::Kind;
// rateIsFixed follows the kind even for invalid names: true for every RawTcp case and false for
// every Rfc2217 case. Only the names without a scheme are ever relative, and only those containing
// a slash but not starting with one.
INSTANTIATE_TEST_SUITE_P(
    Names, LineAddressKinds,
    ::testing::Values(AddressCase{"DevicePath", "/dev/ttyUSB0", K::Local, true, false, false},
                      AddressCase{"BareDevice", "ttyUSB0", K::Local, true, false, false},
                      AddressCase{"FileBesideTheFolder", "sim/tty", K::Local, true, false, true},
                      AddressCase{"DotRelative", "./run/tty", K::Local, true, false, true},
                      AddressCase{"RawTcp", "tcp://10.0.0.7:4001", K::RawTcp, true, true, false},
                      AddressCase{"Rfc2217UpperCase", "RFC2217://[::1]:7000", K::Rfc2217, true, false, false},
                      AddressCase{"RawTcpWithoutPort", "tcp://host", K::RawTcp, false, true, false},
                      AddressCase{"Rfc2217WithPath", "rfc2217://host:4001/x", K::Rfc2217, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LineAddress, ServerAddressKeepsItsHostAndPort)
{
    const LineAddress address = LineAddress::parse("RFC2217://[::1]:7000");
    ASSERT_TRUE(address.networkAddress());
    EXPECT_EQ(address.host(), "::1");
    EXPECT_EQ(address.port(), 7000);
    // The network address lowers the scheme while name() keeps the upper case. server() rebuilds
    // an address from it and carries the lowered name.
    EXPECT_EQ(address.networkAddress()->name(), "rfc2217://[::1]:7000");
    EXPECT_EQ(LineAddress::server(*address.networkAddress()).name(), "rfc2217://[::1]:7000");
}

struct PortCase {
    const char* name;
    const char* port;
    int number;
    const char* device; // %1: the folder the port is found in
    const char* text;
};

class ResolvePort : public ::testing::TestWithParam<PortCase> {};

// An unmapped COMn is the system's own port: COMn on Windows, the n-th
// serial device elsewhere.
#ifdef Q_OS_WIN
constexpr const char* kUnmappedCom2 = "COM2";
#else
constexpr const char* kUnmappedCom2 = "/dev/ttyS1";
#endif

// captionctl's --port and a plan's line name a port the same way.
TEST_P(ResolvePort, NamesAPortAsCaptionctlAndAPlanDo)
{
    const PortCase& c = GetParam();
    QTemporaryDir dir;
    SettingsFolder folder(dir.path());
    // Only COM3 is mapped. Any other COMn falls back to the system port, and its text is written
    // in upper case.
    ASSERT_TRUE(portnames::setMapping(folder, 3, "tcp://10.0.0.7:4001"));
    // "/plans" is the folder that relative names are joined to: "sim/tty" becomes
    // "/plans/sim/tty". Names that are not COMn get number 0.
    const portnames::PortTarget target = portnames::resolvePort(c.port, folder, "/plans");
    EXPECT_EQ(target.number, c.number);
    EXPECT_EQ(target.address.name(), QString::fromUtf8(c.device));
    EXPECT_EQ(target.text, QString::fromUtf8(c.text));
}

INSTANTIATE_TEST_SUITE_P(Ports, ResolvePort,
                         ::testing::Values(PortCase{"MappedCom", "COM3", 3, "tcp://10.0.0.7:4001", "COM3"},
                                           PortCase{"UnmappedCom", "com2", 2, kUnmappedCom2, "COM2"},
                                           PortCase{"RelativePath", "sim/tty", 0, "/plans/sim/tty", "/plans/sim/tty"},
                                           // A bare name is the system's device, wherever it is named.
                                           PortCase{"BareDevice", "ttyUSB0", 0, "ttyUSB0", "ttyUSB0"},
                                           PortCase{"Server", "rfc2217://studio-b.example:4001", 0,
                                                    "rfc2217://studio-b.example:4001",
                                                    "rfc2217://studio-b.example:4001"},
                                           PortCase{"MalformedServer", "tcp://host", 0, "tcp://host", "tcp://host"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Raw TCP cannot set the rate, because the server fixes it. RFC 2217 can. A malformed server name
// has no network address, so nothing stops the rate from being set.
TEST(SerialLinkAddress, RateIsANumberAndTheKindDecidesWhetherItCanBeSet)
{
    SerialLink link;
    link.setBaudRate(9600);
    EXPECT_EQ(link.baudRate(), 9600);
    EXPECT_EQ(link.lineSettings(), "9600,N,8,1");
    link.setAddress(LineAddress::parse("tcp://127.0.0.1:4001"));
    EXPECT_FALSE(link.canSetRate());
    link.setAddress(LineAddress::parse("rfc2217://127.0.0.1:4001"));
    EXPECT_TRUE(link.canSetRate());
    link.setAddress(LineAddress::parse("tcp://nowhere"));
    EXPECT_TRUE(link.canSetRate()); // leads to no line; the open reports it
}

} // namespace
