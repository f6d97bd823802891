#include "plan/planops.h"

#include <QDir>
#include <QJsonArray>

#include "protocol/captionswitch.h"
#include "captions/textsend.h"
#include "captions/scrollparams.h"
#include "graphics/glyphs.h"
#include "graphics/picturechecks.h"
#include "graphics/picturemessage.h"
#include "graphics/staticpicture.h"
#include "graphics/textrender.h"
#include "maintenance/othercommands.h"
#include "operator/operator.h"
#include "plan/plan.h"

namespace {

// The display functions by the names captionctl's display subcommand uses,
// with the other-functions entry (0 is ⒈) that sends each.
struct DisplayFunction {
    const char* name;
    int entry;
};
constexpr DisplayFunction kDisplayFunctions[] = {
    {"captions-off", 7},     {"captions-on", 8}, {"intermission-off", 10}, {"scroll-off", 17},
    {"intermission-on", 11}, {"static-off", 12}, {"static-on", 13},        {"logo-off", 15},
    {"logo-on", 16},         {"scroll-on", 14},  {"nonstop", 19},
};

// An integer parameter in [lo, hi]; the default when absent.
struct IntParam {
    const char* name;
    int lo;
    int hi;
};

QString checkInts(const QJsonObject& p, std::initializer_list<IntParam> params)
{
    for (const IntParam& i : params) {
        const QJsonValue v = p.value(QLatin1String(i.name));
        if (v.isUndefined())
            continue;
        if (!v.isDouble() || v.toDouble() != double(v.toInt()) || v.toInt() < i.lo || v.toInt() > i.hi)
            return QStringLiteral("%1 takes a whole number from %2 to %3").arg(i.name).arg(i.lo).arg(i.hi);
    }
    return {};
}

QString needsString(const QJsonObject& p, const char* name)
{
    return p.value(QLatin1String(name)).toString().isEmpty() ? QStringLiteral("%1 is missing").arg(name) : QString();
}

int intParam(const QJsonObject& p, const char* name, int fallback)
{
    return p.value(QLatin1String(name)).toInt(fallback);
}

// Plan texts keep LF or CR LF; the machines take CR LF.
QString captionText(const QJsonObject& p)
{
    QString text = p.value("text").toString();
    text.replace("\r\n", "\n");
    text.replace('\r', '\n');
    return text.replace("\n", "\r\n");
}

QString pictureMode(const QJsonObject& p)
{
    return p.value("mode").toString(QStringLiteral("temporary"));
}

QString checkPictureFields(const QJsonObject& p)
{
    const QString mode = pictureMode(p);
    if (mode != "temporary" && mode != "power-on" && mode != "logo")
        return QStringLiteral("mode is temporary, power-on or logo");
    return checkInts(
        p, {{"offset", 0, 255}, {"position", 0, 590}, {"brightness", 0, 9}, {"background", 0, 16}, {"time", 0, 65535}});
}

PictureDisplayFields pictureFields(const QJsonObject& p)
{
    PictureDisplayFields f;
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
    return mode == "logo" ? 6 : mode == "power-on" ? 5 : 4;
}

QString resolvedFile(const QJsonObject& p, const QString& baseDir)
{
    const QString file = p.value("file").toString();
    return QDir::isAbsolutePath(file) || baseDir.isEmpty() ? file : QDir(baseDir).filePath(file);
}

bool sendCaption(SerialLink& link, Operator& op, const QJsonObject& p, bool scrolling, const AddressingInput& a)
{
    CaptionSend in;
    const bool small = p.value("small").toBool();
    in.mode = scrolling ? (small ? SendMode::ScrollSmall : SendMode::ScrollLarge)
                        : (small ? SendMode::StaticSmall : SendMode::StaticLarge);
    in.kind = p.value("append").toBool() ? SendKind::Append : SendKind::Refresh;
    in.powerOnTick = p.value("powerOn").toBool();
    in.autoClose = intParam(p, "autoClose", 0);
    in.text = captionText(p);
    in.look.spacing = intParam(p, "spacing", in.look.spacing);
    in.look.offset = intParam(p, "offset", in.look.offset);
    in.look.position = intParam(p, "position", in.look.position);
    in.look.brightness = intParam(p, "brightness", in.look.brightness);
    in.look.background = intParam(p, "background", in.look.background);
    const QString positionBox = scrolling ? QString() : QString::number(in.look.position);
    if (auto refusal = PrecheckCaptionSend(in.mode, in.kind, in.powerOnTick, in.text, positionBox)) {
        op.message(refusal->text, refusal->title, Operator::Icon::Critical);
        return false;
    }
    const auto target = ResolveTarget(a, op);
    if (!target)
        return false;
    in.target = *target;
    return SendCaption(link, op, in).sent;
}

bool sendStaticPicture(SerialLink& link, Operator& op, const QJsonObject& p, const AddressingInput& a,
                       PreparedPicture picture, bool fromText)
{
    StaticPictureSend in;
    in.addressing = a;
    in.fields = pictureFields(p);
    in.sendMode = sendModeOf(p);
    in.fromText = fromText;
    in.picture = std::move(picture);
    return DownloadStaticPicture(link, op, in);
}

bool sendMessage(SerialLink& link, Operator& op, const SettingsFolder& folder, const QJsonObject& p,
                 const AddressingInput& a, const PreparedMessage& message)
{
    MessageSend in;
    in.addressing = a;
    in.message = message;
    in.slot = intParam(p, "slot", 1) - 1;
    in.show = p.value("show").toBool(true);
    return DownloadPictureMessage(link, op, folder, in).sent;
}

MessageSize messageSize(const QJsonObject& p)
{
    return p.value("small").toBool() ? MessageSize::Small : MessageSize::Large;
}

} // namespace

namespace {

// The parameters each operation takes; anything else is a mistake (a typo
// would otherwise send the default in its place).
QStringList knownParams(const QString& op)
{
    const QStringList pictureFields{"mode", "offset", "position", "brightness", "background", "time"};
    if (op == "scroll")
        return {"text", "small", "append", "powerOn", "autoClose"};
    if (op == "static")
        return {"text", "small", "powerOn", "autoClose", "spacing", "offset", "position", "brightness", "background"};
    if (op == "picture")
        return pictureFields + QStringList{"file", "grey"};
    if (op == "picture-text")
        return pictureFields + QStringList{"text", "font", "dots", "spacing", "shift", "heighten", "bold", "vertical"};
    if (op == "message")
        return {"text", "slot", "small", "font", "zoom", "shift", "bold", "show"};
    if (op == "message-picture")
        return {"file", "slot", "small", "show"};
    if (op == "switch")
        return {"state"};
    if (op == "video")
        return {"source"};
    if (op == "display")
        return {"function"};
    return {};
}

QString checkOp(const QString& op, const QJsonObject& p)
{
    if (op == "scroll")
        return needsString(p, "text") + checkInts(p, {{"autoClose", 0, 65535}});
    if (op == "static")
        return needsString(p, "text") + checkInts(p, {{"spacing", 0, 16},
                                                      {"offset", 0, 72},
                                                      {"position", 0, 590},
                                                      {"brightness", 0, 9},
                                                      {"background", 0, 16},
                                                      {"autoClose", 0, 65535}});
    if (op == "picture" || op == "message-picture") {
        const QString fields = op == "picture" ? checkPictureFields(p) + checkInts(p, {{"grey", -650, 650}})
                                               : checkInts(p, {{"slot", 1, 30}});
        return needsString(p, "file") + fields;
    }
    if (op == "picture-text")
        return needsString(p, "text") + checkPictureFields(p) +
               checkInts(p, {{"dots", 1, 590}, {"spacing", 0, 16}, {"shift", -60, 60}, {"heighten", 0, 60}});
    if (op == "message")
        return needsString(p, "text") + checkInts(p, {{"slot", 1, 30}, {"zoom", -20, 20}, {"shift", -20, 20}});
    if (op == "switch") {
        const QString state = p.value("state").toString();
        return state == "close" || state == "restore" ? QString() : QStringLiteral("state is close or restore");
    }
    if (op == "video")
        return p.contains("source") ? checkInts(p, {{"source", 0, 7}}) : QStringLiteral("source is missing");
    if (op == "display") {
        const QString name = p.value("function").toString();
        for (const DisplayFunction& d : kDisplayFunctions)
            if (name == QLatin1String(d.name))
                return {};
        QStringList names;
        for (const DisplayFunction& d : kDisplayFunctions)
            names << QLatin1String(d.name);
        return "function is one of " + names.join(", ");
    }
    return "unknown operation \"" + op + "\" (" + PlanOperations().join(", ") + ")";
}

} // namespace

QString CheckItemParams(const QString& op, const QJsonObject& params)
{
    if (const QString error = checkOp(op, params); !error.isEmpty())
        return error;
    const QStringList known = knownParams(op);
    for (const QString& key : params.keys())
        if (!known.contains(key))
            return QStringLiteral("%1 takes no parameter \"%2\" (%3)").arg(op, key, known.join(", "));
    return {};
}

namespace {

// The frames need a picture's size, its packed rows and its verdict, not its
// pixels: each line's send carries these, and the pixels stay with the one
// prepared copy.
PreparedPicture forSending(const PreparedPicture& p)
{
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
        TextPictureInput t;
        t.text = captionText(p);
        if (p.value("vertical").toBool())
            t.text = ToVerticalText(t.text);
        const QString family = p.value("font").toString(PictureEditorFontOrder(InstalledFontFamilies()).value(0));
        t.font = {family, intParam(p, "dots", 32), p.value("bold").toBool(true)};
        t.spacing = intParam(p, "spacing", 5);
        t.shift = 2 * intParam(p, "shift", 0);
        t.extraHeight = intParam(p, "heighten", 0);
        prepared->picture = PrepareTextPicture(t);
    } else if (item.op == "message") {
        MessageStripInput strip;
        strip.text = captionText(p);
        strip.family = p.value("font").toString(MessageEditorFontOrder(InstalledFontFamilies()).value(0));
        strip.zoom = intParam(p, "zoom", 0);
        strip.shift = intParam(p, "shift", 0);
        strip.bold = p.value("bold").toBool();
        prepared->message = PrepareTextMessage(strip, messageSize(p));
    } else {
        return nullptr;
    }
    return prepared;
}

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
