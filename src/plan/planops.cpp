/*
 * Runs a plan item's operation on one line and measures what it would send, both by way of the
 * editors' own send functions. Caption, switch, video and display items are sent directly. Picture
 * and message items are first read or drawn into a PreparedItem, and each send gets a copy
 * stripped down to what the frames need. CheckItemContent follows the same steps as a dry run
 * against an operator that records every message and agrees to every question. It totals bytes,
 * writes and pauses, and EstimateLineTimeMs turns those totals into a line time. Parameters come
 * from the item's JSON, with the editors' defaults where a key is missing.
 */
#include "plan/planops.h"
#include "operator/silentoperator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

#include "protocol/captionswitch.h"
#include "captions/captiontiming.h"
#include "captions/fieldchecks.h"
#include "captions/staticlayout.h"
#include "captions/textsend.h"
#include "captions/scrollparams.h"
#include "graphics/glyphs.h"
#include "graphics/picturechecks.h"
#include "graphics/picturemessage.h"
#include "graphics/staticpicture.h"
#include "graphics/textrender.h"
#include "link/seriallink.h"
#include "link/timing.h"
#include "maintenance/othercommands.h"
#include "operator/operator.h"
#include "plan/plan.h"
#include "protocol/framebuilder.h"
#include "settings/settingsfolder.h"
#include "text/captioncode.h"

namespace {

// The display functions by the names captionctl's display subcommand uses,
// with the other-functions entry (0 is ⒈) that sends each.
struct DisplayFunction {
    const char* name;
    int entry;
};
// Looked up by name only. The entry is passed unchanged to RunSendingEntry, and
// PlanDisplayFunctions lists the names in this order.
constexpr DisplayFunction kDisplayFunctions[] = {
    {"captions-off", 7},     {"captions-on", 8}, {"intermission-off", 10}, {"scroll-off", 17},
    {"intermission-on", 11}, {"static-off", 12}, {"static-on", 13},        {"logo-off", 15},
    {"logo-on", 16},         {"scroll-on", 14},  {"nonstop", 19},
};

int intParam(const QJsonObject& p, const char* name, int fallback)
{
    // A missing key, or one that is not an integer, gives the fallback.
    return p.value(QLatin1String(name)).toInt(fallback);
}

// Plan texts keep LF or CR LF; the machines take CR LF.
QString captionText(const QJsonObject& p)
{
    QString text = p.value("text").toString();
    // CR LF is folded first so it does not become two line ends; "a\rb\r\nc" ends up as
    // "a\r\nb\r\nc".
    text.replace("\r\n", "\n");
    text.replace('\r', '\n');
    return text.replace("\n", "\r\n");
}

QString pictureMode(const QJsonObject& p)
{
    return p.value("mode").toString(QStringLiteral("temporary"));
}

PictureDisplayFields pictureFields(const QJsonObject& p)
{
    PictureDisplayFields f;
    // Offset, position and display time go into the fields as text, brightness and background as
    // numbers.
    f.offset = QString::number(intParam(p, "offset", 8));
    f.position = QString::number(intParam(p, "position", 150));
    f.brightness = intParam(p, "brightness", 1);
    f.background = intParam(p, "background", 16);
    f.displayTime = QString::number(intParam(p, "time", 0));
    return f;
}

int sendModeOf(const QJsonObject& p)
{
    const QString mode = pictureMode(p);
    // "logo" gives 6 and "power-on" gives 5; "temporary", the default, and any other mode give 4.
    return mode == "logo" ? 6 : mode == "power-on" ? 5 : 4;
}

QString resolvedFile(const QJsonObject& p, const QString& baseDir)
{
    const QString file = p.value("file").toString();
    // Absolute paths stay as they are; "a.bmp" with baseDir "/plans" becomes "/plans/a.bmp"; an
    // empty baseDir leaves the path relative to the working folder.
    return QDir::isAbsolutePath(file) || baseDir.isEmpty() ? file : QDir(baseDir).filePath(file);
}

MessageSize messageSize(const QJsonObject& p)
{
    return p.value("small").toBool() ? MessageSize::Small : MessageSize::Large;
}

// The editors' inputs an item's parameters stand for; the send and the check
// both start from these.
CaptionSend captionSendOf(const QJsonObject& p, bool scrolling)
{
    CaptionSend in;
    const bool small = p.value("small").toBool();
    // Scrolling and small together choose one of the four send modes.
    in.mode = scrolling ? (small ? SendMode::ScrollSmall : SendMode::ScrollLarge)
                        : (small ? SendMode::StaticSmall : SendMode::StaticLarge);
    in.kind = p.value("append").toBool() ? SendKind::Append : SendKind::Refresh;
    in.powerOnTick = p.value("powerOn").toBool();
    in.autoClose = intParam(p, "autoClose", 0);
    in.text = captionText(p);
    // Each look value missing from the parameters keeps CaptionSend's own default.
    in.look.spacing = intParam(p, "spacing", in.look.spacing);
    in.look.offset = intParam(p, "offset", in.look.offset);
    in.look.position = intParam(p, "position", in.look.position);
    in.look.brightness = intParam(p, "brightness", in.look.brightness);
    in.look.background = intParam(p, "background", in.look.background);
    return in;
}

std::optional<CaptionRefusal> captionRefusal(const CaptionSend& in)
{
    // Only static captions have a position box to check; scrolling passes it empty.
    const QString positionBox = IsScrollMode(in.mode) ? QString() : QString::number(in.look.position);
    return PrecheckCaptionSend(in.mode, in.kind, in.powerOnTick, in.text, positionBox);
}

TextPictureInput textPictureOf(const QJsonObject& p)
{
    TextPictureInput t;
    t.text = captionText(p);
    // The vertical conversion happens before anything else reads the text.
    if (p.value("vertical").toBool())
        t.text = ToVerticalText(t.text);
    // Without "font", the first family in the picture editor's order among the installed fonts is
    // used; bold defaults to true here, unlike messages.
    const QString family = p.value("font").toString(PictureEditorFontOrder(InstalledFontFamilies()).value(0));
    t.font = {family, intParam(p, "dots", 32), p.value("bold").toBool(true)};
    t.spacing = intParam(p, "spacing", 5);
    // The stored shift is doubled, so "shift": 3 gives 6.
    t.shift = 2 * intParam(p, "shift", 0);
    t.extraHeight = intParam(p, "heighten", 0);
    return t;
}

MessageStripInput messageStripOf(const QJsonObject& p)
{
    MessageStripInput strip;
    strip.text = captionText(p);
    // Without "font", the first family in the message editor's order is used; bold defaults to
    // false.
    strip.family = p.value("font").toString(MessageEditorFontOrder(InstalledFontFamilies()).value(0));
    strip.zoom = intParam(p, "zoom", 0);
    strip.shift = intParam(p, "shift", 0);
    strip.bold = p.value("bold").toBool();
    return strip;
}

StaticPictureSend pictureSendOf(const QJsonObject& p, const AddressingInput& a, PreparedPicture picture, bool fromText)
{
    StaticPictureSend in;
    in.addressing = a;
    in.fields = pictureFields(p);
    in.sendMode = sendModeOf(p);
    in.fromText = fromText;
    in.picture = std::move(picture);
    return in;
}

MessageSend messageSendOf(const QJsonObject& p, const AddressingInput& a, const PreparedMessage& message)
{
    MessageSend in;
    in.addressing = a;
    in.message = message;
    // The plan counts slots from 1, and the send counts them from 0, so a missing "slot" means
    // slot 0.
    in.slot = intParam(p, "slot", 1) - 1;
    in.show = p.value("show").toBool(true);
    return in;
}

bool sendCaption(SerialLink& link, Operator& op, const QJsonObject& p, bool scrolling, const AddressingInput& a)
{
    CaptionSend in = captionSendOf(p, scrolling);
    // A refused caption is reported as a critical message before any target is resolved, and
    // nothing is sent.
    if (auto refusal = captionRefusal(in)) {
        op.message(refusal->text, refusal->title, Operator::Icon::Critical);
        return false;
    }
    const auto target = ResolveTarget(a, op);
    // ResolveTarget may yield nothing, and then the item counts as not sent.
    if (!target)
        return false;
    in.target = *target;
    return SendCaption(link, op, in).sent;
}

bool sendStaticPicture(SerialLink& link, Operator& op, const QJsonObject& p, const AddressingInput& a,
                       PreparedPicture picture, bool fromText)
{
    // The picture arrives already prepared; this send only adds addressing and the display fields.
    return DownloadStaticPicture(link, op, pictureSendOf(p, a, std::move(picture), fromText));
}

bool sendMessage(SerialLink& link, Operator& op, const SettingsFolder& folder, const QJsonObject& p,
                 const AddressingInput& a, const PreparedMessage& message)
{
    return DownloadPictureMessage(link, op, folder, messageSendOf(p, a, message)).sent;
}

} // namespace

QStringList PlanDisplayFunctions()
{
    QStringList names;
    for (const DisplayFunction& d : kDisplayFunctions)
        names << QLatin1String(d.name);
    return names;
}

namespace {

// The frames need a picture's size, its packed rows and its verdict, not its
// pixels: each line's send carries these, and the pixels stay with the one
// prepared copy.
PreparedPicture forSending(const PreparedPicture& p)
{
    // Copies the size, rule, packed rows and refusal but not the pixels, so each line's send does
    // not carry a full raster.
    PreparedPicture out;
    out.raster.width = p.raster.width;
    out.raster.height = p.raster.height;
    out.rule = p.rule;
    out.data = p.data;
    out.refusal = p.refusal;
    return out;
}

PreparedMessage forSending(const PreparedMessage& m)
{
    // Copies everything and then swaps the strip for an empty Raster that keeps only its width and
    // height.
    PreparedMessage out = m;
    out.strip = Raster();
    out.strip.width = m.strip.width;
    out.strip.height = m.strip.height;
    return out;
}

QString unreadableFile(const QJsonObject& p)
{
    return QStringLiteral("无法读取图片文件：") + p.value("file").toString();
}

} // namespace

// Picture and message-picture read the file. If it cannot be read, only problem is set and both
// picture and message stay empty. Text-based items are drawn.
std::shared_ptr<const PreparedItem> PreparePlanItem(const PlanItem& item, const QString& baseDir)
{
    const QJsonObject& p = item.params;
    auto prepared = std::make_shared<PreparedItem>();
    if (item.op == "picture" || item.op == "message-picture") {
        const auto file = ReadPictureFile(resolvedFile(p, baseDir));
        if (!file)
            prepared->problem = unreadableFile(p);
        else if (item.op == "picture")
            prepared->picture = PrepareFilePicture(*file, intParam(p, "grey", 50));
        else
            prepared->message = PreparePictureMessage(*file, messageSize(p));
    } else if (item.op == "picture-text") {
        prepared->picture = PrepareTextPicture(textPictureOf(p));
    } else if (item.op == "message") {
        prepared->message = PrepareTextMessage(messageStripOf(p), messageSize(p));
    } else {
        return nullptr;
    }
    return prepared;
}

// Operations with nothing to prepare are sent straight away. Otherwise the given PreparedItem is
// used, or one is made here and kept alive by `own` until the function returns.
bool RunPlanItem(SerialLink& link, Operator& op, const SettingsFolder& folder, const PlanItem& item,
                 const AddressingInput& a, const QString& baseDir, const PreparedItem* prepared)
{
    const QJsonObject& p = item.params;
    if (item.op == "scroll" || item.op == "static")
        return sendCaption(link, op, p, item.op == "scroll", a);
    if (item.op == "switch")
        return SendCaptionSwitch(
            link, op, a, p.value("state").toString() == "close" ? CaptionSwitch::Close : CaptionSwitch::Restore);
    if (item.op == "video") {
        const auto target = ResolveTarget(a, op);
        return target && SelectVideoSource(link, op, *target, intParam(p, "source", 0));
    }
    if (item.op == "display") {
        // A "function" missing from the table sends nothing and returns false.
        for (const DisplayFunction& d : kDisplayFunctions)
            if (p.value("function").toString() == QLatin1String(d.name))
                return RunSendingEntry(link, op, a, d.entry);
        return false;
    }
    std::shared_ptr<const PreparedItem> own;
    if (!prepared) {
        own = PreparePlanItem(item, baseDir);
        prepared = own.get();
    }
    // Still null only for an operation that PreparePlanItem does not know.
    if (!prepared)
        return false;
    if (!prepared->problem.isEmpty()) {
        op.message(prepared->problem, QStringLiteral("错误"), Operator::Icon::Critical);
        return false;
    }
    if (prepared->picture)
        return sendStaticPicture(link, op, p, a, forSending(*prepared->picture), item.op == "picture-text");
    if (prepared->message)
        return sendMessage(link, op, folder, p, a, forSending(*prepared->message));
    return false;
}

namespace {

// Keeps what an operation would tell the operator, and agrees to what it asks.
class CollectingOperator : public SilentOperator {
public:
    QStringList messages;
    // Answering yes to every confirm lets a dry run go through whatever question the real send
    // would ask.
    void message(const QString& text, const QString&, Icon) override { messages << text; }
    bool confirm(const QString&, const QString&, Icon, bool) override { return true; }
};

void addWrites(ItemContent& c, const QList<QByteArray>& writes, int pauseMs)
{
    for (const QByteArray& w : writes)
        c.bytes += w.size();
    c.writes += int(writes.size());
    c.pausesMs += pauseMs * int(std::max<qsizetype>(writes.size() - 1, 0));
}

// The picture file of an item, read as the send reads it; nullopt with the problem told.
std::optional<PictureFile> readItemFile(const QJsonObject& p, const QString& baseDir, ItemContent& c)
{
    // Existence, regular file and size are checked before reading, each with its own problem, and
    // the size limit is shown in MB.
    const QString path = resolvedFile(p, baseDir);
    const QString name = u'"' + p.value("file").toString() + u'"';
    const QFileInfo info(path);
    if (!info.exists()) {
        c.problems << QStringLiteral("\"file\" 的文件 %1 不存在（相对的路径从计划所在的文件夹找起）").arg(name);
        return std::nullopt;
    }
    if (!info.isFile()) {
        c.problems << QStringLiteral("\"file\" 的 %1 不是普通文件").arg(name);
        return std::nullopt;
    }
    if (info.size() > kMaxPictureFileBytes) {
        c.problems << QStringLiteral("\"file\" 的文件 %1 太大（超过 %2 MB）").arg(name).arg(kMaxPictureFileBytes >> 20);
        return std::nullopt;
    }
    QString problem;
    // The reader's own explanation goes into the problem when decoding fails.
    auto file = ReadPictureFile(path, &problem);
    if (!file)
        c.problems << QStringLiteral("无法读取 \"file\" 的文件 %1：%2").arg(name, problem);
    return file;
}

// What the editor's send would refuse or warn of, and what it would write.
void dryPicture(ItemContent& c, const QJsonObject& p, PreparedPicture picture, bool fromText)
{
    // With dryRun set, the send puts its frames into `writes`; SerialLink and the operator only
    // satisfy the signature.
    CollectingOperator op;
    SerialLink link;
    QList<QByteArray> writes;
    StaticPictureSend in = pictureSendOf(p, AddressingInput{}, std::move(picture), fromText);
    in.dryRun = &writes;
    if (DownloadStaticPicture(link, op, in))
        addWrites(c, writes, fromText ? kPictureTextPauseMs : kPictureFilePauseMs);
    else
        c.problems << op.messages;
}

void dryMessage(ItemContent& c, const QJsonObject& p, const PreparedMessage& message)
{
    CollectingOperator op;
    SerialLink link;
    const SettingsFolder folder(QDir::tempPath()); // a dry run records nothing in it
    QList<QByteArray> writes;
    MessageSend in = messageSendOf(p, AddressingInput{}, message);
    in.dryRun = &writes;
    if (DownloadPictureMessage(link, op, folder, in).sent)
        addWrites(c, writes, 0);
    else
        c.problems << op.messages;
}

void checkCaption(ItemContent& c, const QJsonObject& p, bool scrolling)
{
    const CaptionSend in = captionSendOf(p, scrolling);
    // A refused caption gets no size, since it would never be sent.
    if (const auto refusal = captionRefusal(in)) {
        c.problems << refusal->text;
        return;
    }
    // Frames are built for a default TargetSelection, one broadcast send; each extra addressed
    // machine is added in EstimateLineTimeMs.
    const TargetSelection broadcast;
    // The three frame shapes are: a power-on scrolling refresh (two writes, no pause), other
    // scrolling captions (three writes with the scroll pause between), and static text (header and
    // caption with the header pause).
    if (scrolling && in.kind == SendKind::Refresh && in.powerOnTick) {
        const PowerOnScrollFrames f =
            BuildPowerOnScrollFrames(broadcast, EncodeCaptionText(in.text), static_cast<int>(in.mode));
        addWrites(c, {f.header, f.payload}, 0);
    } else if (scrolling) {
        const ScrollTextFrames f = BuildScrollTextFrames({broadcast, in.text, in.kind, static_cast<int>(in.mode)});
        addWrites(c, {f.header, f.sizes, f.caption}, captiontiming::kScrollPiecePauseMs);
    } else {
        // The screen's height is a warning the editor shows and sends anyway; the buffer refuses.
        CollectingOperator op;
        const QString wrapped = LayoutStaticText(in.text, static_cast<int>(in.mode), in.look.spacing, op);
        // An empty layout means refused: the last message is the refusal, and the ones before it
        // are warnings.
        if (wrapped.isEmpty()) {
            c.problems << op.messages.takeLast();
            c.warnings << op.messages;
            return;
        }
        c.warnings << op.messages;
        StaticTextSend send{broadcast, wrapped, static_cast<int>(in.mode), in.look, in.powerOnTick, in.autoClose};
        const QByteArray caption = EncodeCaptionTextWithBreaks(wrapped);
        addWrites(c, {BuildStaticTextHeader(send, int(caption.size())), caption}, captiontiming::kStaticHeaderPauseMs);
    }
    if (in.autoClose > 0) {
        // Auto-close adds its own frame, plus a lead and a pause not counted between writes.
        addWrites(c, {BuildAutoCloseFrame(broadcast, in.autoClose, scrolling)}, 0);
        c.pausesMs += captiontiming::kAutoCloseLeadMs + captiontiming::kAutoClosePauseMs;
    }
}

} // namespace

// Only the known operations produce content; any other leaves it empty, with no bytes and no
// problems.
ItemContent CheckItemContent(const PlanItem& item, const QString& baseDir)
{
    ItemContent c;
    const QJsonObject& p = item.params;
    const TargetSelection broadcast;
    if (item.op == "scroll" || item.op == "static") {
        checkCaption(c, p, item.op == "scroll");
    } else if (item.op == "picture") {
        if (const auto file = readItemFile(p, baseDir, c))
            dryPicture(c, p, PrepareFilePicture(*file, intParam(p, "grey", 50)), false);
    } else if (item.op == "picture-text") {
        dryPicture(c, p, PrepareTextPicture(textPictureOf(p)), true);
    } else if (item.op == "message") {
        dryMessage(c, p, PrepareTextMessage(messageStripOf(p), messageSize(p)));
    } else if (item.op == "message-picture") {
        if (const auto file = readItemFile(p, baseDir, c))
            dryMessage(c, p, PreparePictureMessage(*file, messageSize(p)));
    } else if (item.op == "switch") {
        // A switch is sized from the close frame whatever its "state", and a display from a
        // DisplayItems frame with two zero bytes whatever its function.
        addWrites(c, {BuildCaptionSwitchFrame(broadcast, CaptionSwitch::Close).withQueue()}, 0);
    } else if (item.op == "video") {
        addWrites(c, {BuildVideoSourceFrame(broadcast, intParam(p, "source", 0)).withQueue()}, 0);
    } else if (item.op == "display") {
        protocol::FrameBuilder frame(broadcast, protocol::Command::DisplayItems);
        addWrites(c, {frame.byte(0).byte(0).queueCount().withQueue()}, 0);
    }
    return c;
}

// For example, 1148 bytes to 3 machines make 1150 bytes, and 11,500,000 bit-ms at 115200 baud
// round up to 100 ms. To that are added one frame pause per piece of kFramePieceBytes, one per
// write, the operation's own pauses, and the open and close settling times.
qint64 EstimateLineTimeMs(const ItemContent& content, int baud, int machines)
{
    // 8N1: ten bits a byte. Each machine of an address queue adds its address byte.
    const qint64 bytes = content.bytes + std::max(machines - 1, 0);
    const qint64 pieces = (bytes + timing::kFramePieceBytes - 1) / timing::kFramePieceBytes + content.writes;
    return (bytes * 10 * 1000 + baud - 1) / std::max(baud, 1) + pieces * timing::kFramePauseMs + content.pausesMs +
           timing::kOpenSettleMs + timing::kCloseLeadMs + timing::kCloseSettleMs;
}
