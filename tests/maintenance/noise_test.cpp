// A line that carries noise instead of a machine: no read-back takes it for
// an answer, none saves anything, and each ends within the ceiling that
// captionctl's help gives, on a clock that moves only when the link waits.
#include <gtest/gtest.h>

#include <functional>

#include <QTemporaryDir>

#include "link/seriallink.h"
#include "maintenance/answercheck.h"
#include "maintenance/deviceparams.h"
#include "maintenance/readceilings.h"
#include "maintenance/service.h"
#include "maintenance/statusreport.h"
#include "settings/settingsfolder.h"
#include "support/fakeclock.h"
#include "support/memoryline.h"
#include "support/recordingoperator.h"

namespace {

using Sends = QList<MemoryPeer::Send>;

// Bytes that look like nothing in particular, the same in every run.
QByteArray noiseBytes(int count, int seed)
{
    QByteArray bytes;
    quint32 x = 2463534242u + quint32(seed);
    for (int i = 0; i < count; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes.append(char(x & 0xFF));
    }
    return bytes;
}

// One byte every gapMs, for as long as any read-back could wait.
Sends drip(int gapMs, int seed)
{
    Sends sends;
    const QByteArray bytes = noiseBytes(3000, seed);
    for (char b : bytes)
        sends.append({gapMs, QByteArray(1, b)});
    return sends;
}

// 400 s of it: longer than any read-back may take.
Sends flood(char byte)
{
    Sends sends;
    for (int i = 0; i < 20000; ++i)
        sends.append({20, QByteArray(256, byte)});
    return sends;
}

// What a line sends, started by every frame written (streams overlap as a
// noisy line's would not mind).
struct LineKind {
    const char* name;
    std::function<Sends(int writes)> afterWrite;
};

const LineKind kLines[] = {
    {"drip every 50 ms", [](int writes) { return writes == 1 ? drip(50, 1) : Sends{}; }},
    {"flood of 0x55", [](int writes) { return writes == 1 ? flood('\x55') : Sends{}; }},
    // One byte soon after each frame, then silence: every ask gets an
    // answer, but never the same one twice.
    {"a different byte after each frame",
     [](int writes) {
         return Sends{{5, noiseBytes(writes, 7).right(1)}};
     }},
};

struct Operation {
    const char* name;
    int baud;
    // Runs it; true when it reported success.
    std::function<bool(SerialLink&, Operator&, const SettingsFolder&)> run;
    std::function<int()> ceilingMs;
    // Which lines a single read cannot tell from an answer (every other
    // line the read itself refuses).
    bool oneByte;
};

const Operation kOperations[] = {
    {"device-params", 115200,
     [](SerialLink& link, Operator& op, const SettingsFolder& folder) {
         const auto found = ReadDeviceParameters(link, op, folder, {});
         return found && found->version;
     },
     [] { return readceilings::DeviceParamsMs(); }, true},
    {"status at 1200", 1200,
     [](SerialLink& link, Operator& op, const SettingsFolder&) { return bool(ReadDeviceStatus(link, op, "3")); },
     [] { return readceilings::StatusMs(1200); }, false},
    {"status at 9600", 9600,
     [](SerialLink& link, Operator& op, const SettingsFolder&) { return bool(ReadDeviceStatus(link, op, "3")); },
     [] { return readceilings::StatusMs(9600); }, false},
    {"caption-data at 1200", 1200,
     [](SerialLink& link, Operator& op, const SettingsFolder&) {
         const auto reply = ReadCaptionData(link, op, "3");
         return reply && *reply != "Err";
     },
     [] { return readceilings::CaptionDataMs(1200); }, false},
    {"diag 0", 9600,
     [](SerialLink& link, Operator& op, const SettingsFolder&) {
         const auto reply = ReadDiagnostic(link, op, 0);
         return reply && *reply != "Err";
     },
     [] { return readceilings::DiagnosticMs(0, 9600); }, false},
    {"diag 4", 9600,
     [](SerialLink& link, Operator& op, const SettingsFolder&) {
         const auto reply = ReadDiagnostic(link, op, 4);
         return reply && *reply != "Err";
     },
     [] { return readceilings::DiagnosticMs(4, 9600); }, true},
};

TEST(NoiseOnTheLine, IsNeverTakenForAnAnswerAndEndsWithinTheCeiling)
{
    for (const Operation& operation : kOperations) {
        for (const LineKind& line : kLines) {
            SCOPED_TRACE(std::string(operation.name) + ", " + line.name);
            QTemporaryDir dir;
            SettingsFolder folder(dir.path());
            folder.ensureSaveDir();
            ASSERT_TRUE(folder.writeSaveValue(QStringLiteral("BTL.TXT"), QStringLiteral("7")));
            MemoryPeer peer;
            int writes = 0;
            peer.setRule([&](const QByteArray&) { return line.afterWrite(++writes); });
            SerialLink link;
            link.setLineMaker(peer.maker());
            link.setLineSettings(SerialLink::lineSettingsFor(operation.baud));
            RecordingOperator op;
            op.answerNext(true);
            FakeClock clock;

            EXPECT_FALSE(operation.run(link, op, folder));

            // One byte and silence is a short answer ("Err") to a read of more.
            const bool shortAnswer = !operation.oneByte && QByteArray(line.name).startsWith("a different");
            if (!shortAnswer) {
                ASSERT_FALSE(op.messages().isEmpty());
                const QString last = op.messages().last().text;
                EXPECT_TRUE(last.startsWith(QStringLiteral("应答无法识别"))) << last.toStdString();
            }
            EXPECT_EQ(folder.readSaveValue(QStringLiteral("BTL.TXT")), QStringLiteral("7"));
            EXPECT_EQ(link.lineSettings(), SerialLink::lineSettingsFor(operation.baud));
            EXPECT_FALSE(link.isOpen());
            EXPECT_LE(clock.elapsed(), std::chrono::milliseconds(operation.ceilingMs()));
        }
    }
}

// What the operator is shown: each read's bytes, or that one got nothing.
TEST(NoiseOnTheLine, TheMessageShowsWhatCame)
{
    const QString twoReads = QStringLiteral("应答无法识别\r\n第1次收到：0C\r\n第2次收到：（无）");
    MemoryPeer peer;
    int writes = 0;
    // A byte after the first probe at 1200 only: the second ask is not answered.
    peer.setRule([&](const QByteArray&) { return ++writes == 1 ? Sends{{5, QByteArray(1, '\x0C')}} : Sends{}; });
    SerialLink link;
    link.setLineMaker(peer.maker());
    RecordingOperator op;
    op.answerNext(true);
    QTemporaryDir dir;
    SettingsFolder folder(dir.path());
    FakeClock clock;
    EXPECT_FALSE(ReadDeviceParameters(link, op, folder, {}));
    EXPECT_EQ(op.messages().last().text, twoReads);
    EXPECT_FALSE(folder.readSaveValue(QStringLiteral("BTL.TXT")));

    // A long read's noise is shown in part and counted.
    const QString longRead = answercheck::UnrecognisedText({QByteArray(100, '\x55')});
    EXPECT_TRUE(longRead.startsWith(QStringLiteral("应答无法识别\r\n收到：55 55"))) << longRead.toStdString();
    EXPECT_TRUE(longRead.endsWith(QStringLiteral("55 ……（共 100 个字节）"))) << longRead.toStdString();
    EXPECT_EQ(longRead.count(QStringLiteral("55")), 48);
}

} // namespace
