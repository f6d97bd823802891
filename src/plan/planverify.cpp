/*
 * Checks after a send whether each machine shows what was sent, by reading its status back over
 * the same link and comparing the parts the reply carries. VerifiedMachines picks the addresses to
 * read, VerifyOnMachine reads one machine and decides, and VerifyCostMs estimates how much line
 * time those reads take. Messages from the read-back are captured through ReadBackOperator and
 * become the reason of an unconfirmed result.
 */
#include "plan/planverify.h"
#include "operator/silentoperator.h"

#include <algorithm>

#include "link/seriallink.h"
#include "link/timing.h"
#include "maintenance/statusreport.h"
#include "operator/operator.h"
#include "plan/planops.h"

namespace {

// The read-back's own messages are kept as the reason it failed; nobody is asked anything.
class ReadBackOperator : public SilentOperator {
public:
    // Each message replaces the previous one, so only the last is kept as the reason.
    void message(const QString& text, const QString&, Icon) override { said = text.simplified(); }
    bool confirm(const QString& text, const QString&, Icon, bool) override
    {
        said = text.simplified();
        return false;
    }
    QString said;
};

Verification confirmed()
{
    return {true, {}};
}

Verification unconfirmed(const QString& why)
{
    return {false, why};
}

// Texts compared as a machine shows them: line breaks and blanks do not count.
QString comparable(QString text)
{
    // Example: "Hello\r\n  World" becomes "HelloWorld"; simplified() turns tabs and other
    // whitespace into single spaces before the spaces are removed.
    text.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    return text.simplified().remove(QLatin1Char(' '));
}

// What the status block says of a picture's size: width in bytes, height in rows.
struct BoxAt {
    // Offset of the one-byte width, counted in bytes of eight pixels.
    int widthOffset;
    // Offset of the two-byte row count, high byte first.
    int heightOffset;
};
constexpr BoxAt kStaticBox{28, 29};
constexpr BoxAt kLogoBox{21, 22};

Verification comparePicture(const QByteArray& block, BoxAt box, const PreparedItem* prepared, const QString& what)
{
    if (!prepared || !prepared->picture)
        return unconfirmed(QStringLiteral("没有可核对的图片"));
    // Bytes past the end of a short block read as zero instead of failing.
    auto p = [&](int k) { return k < block.size() ? int(quint8(block.at(k))) : 0; };
    const int widthBytes = p(box.widthOffset);
    // Example: width byte 16 and height bytes 0x01 0x20 give 128 x 288 pixels, which must equal
    // the prepared raster exactly.
    const int rows = p(box.heightOffset) * 256 + p(box.heightOffset + 1);
    const Raster& raster = prepared->picture->raster;
    if (widthBytes * 8 == raster.width && rows == raster.height)
        return confirmed();
    return unconfirmed(QStringLiteral("设备上的%1为 %2 x %3，发送的是 %4 x %5")
                           .arg(what)
                           .arg(widthBytes * 8)
                           .arg(rows)
                           .arg(raster.width)
                           .arg(raster.height));
}

} // namespace

QList<quint8> VerifiedMachines(const Plan& plan, const LineTarget& target)
{
    // Specified and queued sends are checked on exactly the addresses they named.
    if (target.mode != LineTarget::Mode::Broadcast)
        return target.addresses;
    QList<quint8> out;
    for (const PlanGroup& group : plan.groups)
        for (const GroupMember& m : group.members)
            if (m.line == target.line && !out.contains(m.address) && m.address != 255)
                out << m.address;
    // Sorted, so the read-backs and their detail follow address order.
    std::sort(out.begin(), out.end());
    return out;
}

Verification VerifyOnMachine(SerialLink& link, const PlanItem& item, const PreparedItem* prepared, quint8 address)
{
    ReadBackOperator op;
    const auto read = ReadDeviceStatus(link, op, QString::number(address));
    if (!read)
        return unconfirmed(op.said.isEmpty() ? QStringLiteral("读回失败") : QStringLiteral("读回失败：") + op.said);
    auto h = [&](int i) { return i < read->header.size() ? int(quint8(read->header.at(i))) : 0; };
    // The header's first two bytes, high byte first, give the length n of the caption part of the
    // body; the status block follows it. Example: header 0x00 0x40 puts the block at body offset
    // 64.
    const int n = h(0) * 256 + h(1);
    const QByteArray block = read->body.mid(n);
    auto p = [&](int k) { return k < block.size() ? int(quint8(block.at(k))) : 0; };
    const QJsonObject& params = item.params;

    if (item.op == "scroll") {
        const QString shown = comparable(DecodeCaptionPairs(read->body.left(n)));
        const QString sent = comparable(params.value("text").toString());
        // In append mode, the sent text only has to end the text the machine shows.
        const bool textOk = params.value("append").toBool() ? shown.endsWith(sent) : shown == sent;
        if (!textOk)
            return unconfirmed(QStringLiteral("设备上的滚动信息与发送的不同"));
        // Header byte 2 is the font flag: 1 when the item asked for the small font, otherwise 0.
        if (h(2) != (params.value("small").toBool() ? 1 : 0))
            return unconfirmed(QStringLiteral("设备上的滚动字体尺寸与发送的不同"));
        return confirmed();
    }
    if (item.op == "picture" || item.op == "picture-text") {
        // A picture with no mode is taken as temporary. It is checked against the static box, as
        // is any mode other than logo or power-on.
        const QString mode = params.value("mode").toString(QStringLiteral("temporary"));
        if (mode == "logo")
            return comparePicture(block, kLogoBox, prepared, QStringLiteral("台标图文"));
        // The reply carries nothing for the power-on picture, so it can never be confirmed.
        if (mode == "power-on")
            return unconfirmed(QStringLiteral("读回的信息不含开机画面"));
        return comparePicture(block, kStaticBox, prepared, QStringLiteral("静止信息"));
    }
    if (item.op == "display") {
        const QString function = params.value("function").toString();
        // Block byte 7 holds the display items: bit value 1 for scrolling, 2 for static. Example:
        // static-off with byte 7 = 1 confirms, since bit 2 is clear.
        const int items = p(7);
        struct Bit {
            const char* name;
            int bit;
            bool on;
        };
        for (const Bit& b : {Bit{"scroll-on", 1, true}, Bit{"scroll-off", 1, false}, Bit{"static-on", 2, true},
                             Bit{"static-off", 2, false}}) {
            if (function != QLatin1String(b.name))
                continue;
            if (bool(items & b.bit) == b.on)
                return confirmed();
            return unconfirmed(QStringLiteral("设备的字幕显示项与发送的不同"));
        }
    }
    // Reached for any other operation, and for a display function not in the list above.
    return unconfirmed(QStringLiteral("设备有应答，但读回的信息核对不了这项操作"));
}

qint64 VerifyCostMs(const Plan& plan, const PlanItem& item)
{
    if (!WantsVerify(plan, item))
        return 0;
    // The scrolling text comes back with the reply: two bytes a character.
    const int textBytes = item.op == "scroll" ? 2 * int(item.params.value("text").toString().size()) : 0;
    // Reply size in bytes: fixed framing, the scroll text and the status block.
    const qint64 replyBytes = 5 + 3 + textBytes + statusreport::kBlockBytes;
    const qint64 portMs = timing::kOpenSettleMs + timing::kCloseLeadMs + timing::kCloseSettleMs;
    qint64 longest = 0;
    for (const LineTarget& t : SpreadTarget(plan, item.target)) {
        const PlanLine* line = plan.line(t.line);
        const int baud = line && line->baud > 0 ? line->baud : 115200;
        // Ten bits per byte on the wire, rounded up to whole ms. Example: 200 reply bytes at 9600
        // baud take (2,000,000 + 9,599) / 9,600 = 209 ms, plus the port open and close times.
        const qint64 perMachine = portMs + (replyBytes * 10 * 1000 + baud - 1) / baud;
        // Machines on one line are read one after another, so the cost is multiplied by their
        // count; lines read at the same time, so only the longest line counts.
        longest = std::max(longest, perMachine * VerifiedMachines(plan, t).size());
    }
    return longest;
}
