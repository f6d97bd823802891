/*
 * Checks the text form of faults and what a parsed fault does on a simulated line. ParseFault
 * takes a kind, an optional argument after a colon and an optional target after @, and turns them
 * into a Fault. The target is a command and, after a dot, a first parameter, each as two hex
 * digits. Machine::addFault then changes only the replies to frames whose command and first
 * parameter match. The last test checks the address and rate changes that SimLine::receive reports
 * in each event.
 */
#include <gtest/gtest.h>

#include "sim/fault.h"
#include "sim/simline.h"

namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

TEST(FaultGrammar, ParsesKindArgumentAndTarget)
{
    // command and firstParam stay -1 when the text names no target; for a text that must be
    // rejected, the other fields are never compared.
    struct Case {
        const char* text;
        bool ok;
        Fault::Kind kind;
        int command, firstParam;
    } cases[] = {
        {"no-answer", true, Fault::Kind::NoAnswer, -1, -1},
        {"no-answer@10", true, Fault::Kind::NoAnswer, 0x10, -1},
        {"reply:FFFF00@84", true, Fault::Kind::Reply, 0x84, -1},
        {"short:20@84", true, Fault::Kind::Short, 0x84, -1},
        {"reply:01200005B0A1@90.55", true, Fault::Kind::Reply, 0x90, 0x55},
        {"late:400@91.03", true, Fault::Kind::Late, 0x91, 0x03},
        {"extra:AA", true, Fault::Kind::ExtraBytes, -1, -1},
        {"reply:F@84", false, {}, 0, 0},
        {"reply:@84", false, {}, 0, 0},
        {"short:x@84", false, {}, 0, 0},
        {"no-answer@", false, {}, 0, 0},
        {"no-answer@100", false, {}, 0, 0},
        {"no-answer@90.55.1", false, {}, 0, 0},
        {"no-answer:5", false, {}, 0, 0},
        {"sideways", false, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto f = ParseFault(c.text);
        // ASSERT stops the case here, so f is never dereferenced when parsing gave a different
        // result than expected.
        ASSERT_EQ(f.has_value(), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(f->kind, c.kind);
        EXPECT_EQ(f->command, c.command);
        EXPECT_EQ(f->firstParam, c.firstParam);
    }
    // A reply argument is hex and becomes the bytes sent; a short count is read as decimal, so
    // short:20 keeps twenty bytes.
    EXPECT_EQ(ParseFault("reply:FFFF00@84")->extra, hex("FFFF00"));
    EXPECT_EQ(ParseFault("short:20@84")->count, 20);
}

TEST(FaultGrammar, TargetedFaultsTouchOnlyTheirFrames)
{
    SimLine line({{3, 115200, 15}});
    Machine& m = *line.machine(3);
    m.addFault(*ParseFault("reply:01200005B0A1@90.55"));
    m.addFault(*ParseFault("short:20@84"));
    m.addFault(*ParseFault("no-answer@10"));
    m.addFault(*ParseFault("reply:07@13")); // a command without a reply gets one
    // short:20@84 cuts the status reply, header and body together, to its first 20 bytes.
    const QByteArray status = (m.statusHeader() + m.statusBody()).left(20);
    struct Case {
        const char* frame;
        QByteArray reply;
    } cases[] = {
        {"5A5B03905509", hex("01200005B0A1")},
        {"5A5B039000", hex("55")}, // the font download start is another frame
        {"5A5B0384FE", status},
        {"5A5B03100102", {}},
        {"5A5B03120000", hex("03")},
        {"5A5B0313000C00", hex("07")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        const auto events = line.receive(hex(c.frame), 115200, 0);
        ASSERT_EQ(events.size(), 1);
        EXPECT_EQ(events[0].reply.toHex(), c.reply.toHex());
    }
}

TEST(SimLineEvents, NameEachNewAddressAndRate)
{
    SimLine line({{3, 115200, 15}});
    // fromHex skips the space, so the frame is 5A5BFF11000C: a broadcast address write that moves
    // machine 3 from address 3 to 12.
    auto events = line.receive(hex("5A5BFF1100 0C"), 115200, 0);
    ASSERT_EQ(events[0].changes.size(), 1);
    EXPECT_EQ(events[0].changes[0].before, 3);
    EXPECT_EQ(events[0].changes[0].address, 12);
    events = line.receive(hex("5A5BFF177703"), 115200, 0);
    ASSERT_EQ(events[0].changes.size(), 1);
    EXPECT_EQ(events[0].changes[0].baud, 9600);
    // Reading the address at the new rate changes nothing, so no change is named.
    EXPECT_TRUE(line.receive(hex("5A5BFF120000"), 9600, 0)[0].changes.isEmpty());
}

} // namespace
