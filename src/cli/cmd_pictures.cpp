// Subcommands of the picture editors: static pictures and the logo from a
// file or from text, their display parameters, and scrolling picture messages.
#include <cstdio>

#include <QFile>
#include <QImage>

#include "cli/cli.h"
#include "cli/drawing.h"
#include "graphics/picturechecks.h"
#include "graphics/picturemessage.h"
#include "graphics/picturesettings.h"
#include "graphics/staticpicture.h"

namespace {

// The name a picture read from standard input is recorded under.
const QString kStdinName = QStringLiteral("stdin");

// The argument "-" reads standard input and records the picture under the name "stdin"; any other
// argument is a file path. On failure it prints "cannot read", the argument made visible and the
// problem when there is one, and returns nothing.
std::optional<PictureFile> readPicture(cli::Context& ctx, const QString& arg)
{
    QString problem;
    std::optional<PictureFile> file;
    if (arg == "-") {
        QFile in;
        // If standard input cannot be opened, file stays empty and problem stays empty, so only
        // the name is printed.
        if (in.open(stdin, QIODevice::ReadOnly))
            file = ReadPictureStream(in, kStdinName, &problem);
    } else {
        file = ReadPictureFile(arg, &problem);
    }
    if (!file)
        ctx.err << "cannot read " << cli::visible(arg) << (problem.isEmpty() ? QString() : ": " + problem) << Qt::endl;
    return file;
}

// The display fields: jz_pic_cs.txt where it has them, then the options.
PictureEditorSettings savedSettings(cli::Context& ctx, int fontCount)
{
    // Starts from default settings and applies what was loaded for fontCount fonts. Fields the
    // saved file lacks keep their defaults.
    PictureEditorSettings s;
    ApplyPictureEditorSettings(LoadPictureEditorSettings(ctx.folder, fontCount), s);
    return s;
}

// Each option, when given, replaces the saved value. The display time does not come from the saved
// settings: it is "0" unless --time is given, and it is filled only when withTime is true.
PictureDisplayFields displayFields(cli::Args& args, const PictureEditorSettings& s, bool withTime)
{
    PictureDisplayFields f;
    f.offset = args.value("--offset").value_or(s.offset);
    f.position = args.value("--position").value_or(s.position);
    f.brightness = args.intValue("--brightness", 0, 9).value_or(s.brightness);
    f.background = args.intValue("--background", 0, 16).value_or(s.background);
    if (withTime)
        f.displayTime = args.value("--time").value_or(QStringLiteral("0"));
    return f;
}

// A field's own check, reported as the editor would; false when refused.
bool checked(cli::Context& ctx, FieldCheck (*check)(const QString&), const QString& text)
{
    // The operator sees the check's message, title and icon only when the text is refused.
    const FieldCheck v = check(text);
    if (!v.accepted)
        ctx.op.message(v.message, v.title, v.icon);
    return v.accepted;
}

// Nothing is written when there is no --preview path or the raster is empty, and the result is
// then true. Otherwise it writes a one-bit PNG with ink pixels black (index 1) and all other
// pixels white. A save failure returns false, and callers then stop before sending.
bool writePreview(cli::Context& ctx, const std::optional<QString>& path, const Raster& r, InkRule rule)
{
    if (!path || r.isEmpty())
        return true;
    const Raster ink = InkOnly(r, rule);
    QImage img(ink.width, ink.height, QImage::Format_Mono);
    img.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    for (int y = 0; y < ink.height; ++y)
        for (int x = 0; x < ink.width; ++x)
            img.setPixel(x, y, ink.at(x, y) == Raster::kBlack ? 1 : 0);
    if (!img.save(*path, "PNG")) {
        ctx.err << "cannot write " << cli::visible(*path) << Qt::endl;
        return false;
    }
    return true;
}

void printWrites(cli::Context& ctx, const QList<QByteArray>& writes)
{
    for (const QByteArray& w : writes)
        ctx.out << w.toHex(' ').toUpper() << '\n';
    ctx.out.flush();
}

// --power-on and --logo: the send mode of a static picture.
struct ModeFlags {
    bool powerOn = false;
    bool logo = false;
};

ModeFlags takeModeFlags(cli::Args& args)
{
    ModeFlags f;
    f.powerOn = args.flag("--power-on");
    f.logo = args.flag("--logo");
    return f;
}

// 4 temporary, 5 power-on, 6 logo; the logo asks first. nullopt: refused,
// with the status to end with in status.
std::optional<int> pictureMode(cli::Context& ctx, const ModeFlags& f, int& status)
{
    // Both flags together are a usage error. Neither flag gives 4, --power-on gives 5, and --logo
    // gives 6, but only after the operator confirms; declining sets kFailed.
    if (f.powerOn && f.logo) {
        status = ctx.usage(QStringLiteral("--power-on 和 --logo 不能同时使用"));
        return std::nullopt;
    }
    if (f.logo && !ctx.op.confirm(QString::fromUtf8(kLogoModeWarning), QString(), Operator::Icon::Information, false)) {
        status = cli::kFailed;
        return std::nullopt;
    }
    return f.logo ? 6 : f.powerOn ? 5 : 4;
}

// Every option taken and exactly count arguments left; else the usage error
// is printed and false returned.
bool complete(cli::Context& ctx, cli::Args& args, qsizetype count, const QString& usage)
{
    // On a parser error, the parser's error is shown instead of usage; the argument count is
    // checked only after parsing succeeded.
    if (!args.ok())
        ctx.usage(args.error());
    else if (args.positional().size() != count)
        ctx.usage(usage);
    else
        return true;
    return false;
}

// --dry-run and --preview, which every download takes.
struct Output {
    bool dryRun = false;
    std::optional<QString> preview;
};

Output takeOutput(cli::Args& args)
{
    Output o;
    o.dryRun = args.flag("--dry-run");
    o.preview = args.value("--preview");
    return o;
}

// Runs a download; on --dry-run its writes are collected instead of sent and printed.
template <typename Input, typename Download> int download(cli::Context& ctx, Input& in, bool dryRun, Download send)
{
    QList<QByteArray> writes;
    // The dry-run list is a local here, so in.dryRun points at it only for the length of this
    // call. The writes are printed only when send reports success.
    if (dryRun)
        in.dryRun = &writes;
    const bool sent = send(in);
    if (sent && dryRun)
        printWrites(ctx, writes);
    return sent ? cli::kDone : cli::kFailed;
}

int sendStatic(cli::Context& ctx, StaticPictureSend& in, const Output& out)
{
    // The preview is written only for a prepared picture, and it is written before the download,
    // so a failed preview stops the send.
    if (in.picture.ok() && !writePreview(ctx, out.preview, in.picture.raster, in.picture.rule))
        return cli::kFailed;
    // The countdown prints each time value to the error stream; it holds ctx by reference.
    in.countdown = [&ctx](int seconds) { ctx.err << QStringLiteral("显示时间 %1 秒").arg(seconds) << Qt::endl; };
    return download(ctx, in, out.dryRun,
                    [&](StaticPictureSend& s) { return DownloadStaticPicture(ctx.link, ctx.op, s); });
}

// The checks both static downloads share, after their own.
bool staticFieldsChecked(cli::Context& ctx, const PictureDisplayFields& f)
{
    return checked(ctx, CheckPicturePosition, f.position) && checked(ctx, CheckPictureDisplayTime, f.displayTime);
}

// Options are read first, then the argument count is checked. After that come the mode and the
// optional logo prompt, then the grey, position and time checks, and only then is the picture file
// read.
int runPicture(cli::Context& ctx, cli::Args& args)
{
    const Output out = takeOutput(args);
    const ModeFlags modeFlags = takeModeFlags(args);
    const PictureEditorSettings saved = savedSettings(ctx, 1 << 16);
    StaticPictureSend in;
    in.fields = displayFields(args, saved, true);
    const QString grey = args.value("--grey").value_or(saved.grey);
    if (!complete(ctx, args, 1, ctx.commandUsage()))
        return cli::kUsage;
    int status = cli::kDone;
    const auto mode = pictureMode(ctx, modeFlags, status);
    if (!mode)
        return status;
    if (!checked(ctx, CheckGreyAdjustment, grey) || !staticFieldsChecked(ctx, in.fields))
        return cli::kFailed;
    const auto file = readPicture(ctx, args.positional().first());
    if (!file)
        return cli::kFailed;
    in.addressing = cli::addressingFromOption(ctx);
    in.sendMode = *mode;
    // The grey text has already passed CheckGreyAdjustment before GreyValue turns it into a
    // number.
    in.picture = PrepareFilePicture(*file, GreyValue(grey));
    return sendStatic(ctx, in, out);
}

// Font of the picture editor: --font, else the saved index into the installed list.
QString pictureFont(const QStringList& fonts, const std::optional<QString>& option, int savedIndex)
{
    if (option)
        return *option;
    // A saved index outside the list falls back to the first installed font, and an empty list
    // gives an empty name.
    return fonts.value(savedIndex, fonts.value(0));
}

int runPictureText(cli::Context& ctx, cli::Args& args)
{
    const Output out = takeOutput(args);
    const ModeFlags modeFlags = takeModeFlags(args);
    const QStringList fonts = PictureEditorFontOrder(InstalledFontFamilies());
    const PictureEditorSettings saved = savedSettings(ctx, int(fonts.size()));
    StaticPictureSend in;
    in.fields = displayFields(args, saved, true);
    const auto font = args.value("--font");
    const QString dots = args.value("--dots").value_or(saved.dots);
    const int spacing = args.intValue("--spacing", 0, 16).value_or(saved.spacing);
    // The saved shift is stored 60 higher than the option range. Here it is brought into -60 to
    // 60, and later doubled; for example, a saved 70 becomes 10 and t.shift becomes 20.
    const int shift = args.intValue("--shift", -60, 60).value_or(saved.shift - 60);
    const int heighten = args.intValue("--heighten", 0, 60).value_or(saved.extra);
    // Bold follows the saved setting unless --no-bold turns it off; no option here turns it on.
    const bool bold = args.flag("--no-bold") ? false : saved.bold;
    const bool vertical = args.flag("--vertical");
    if (!complete(ctx, args, 1, ctx.commandUsage()))
        return cli::kUsage;
    int status = cli::kDone;
    const auto mode = pictureMode(ctx, modeFlags, status);
    if (!mode)
        return status;
    if (!checked(ctx, CheckPictureDotSize, dots) || !staticFieldsChecked(ctx, in.fields))
        return cli::kFailed;
    TextPictureInput t;
    // A text argument that cannot be read ends with kUsage.
    const auto text = cli::textArgument(ctx, args.positional().first());
    if (!text)
        return cli::kUsage;
    t.text = *text;
    // The vertical conversion is applied to the text before the picture is drawn.
    if (vertical)
        t.text = ToVerticalText(t.text);
    // The dot size has passed CheckPictureDotSize; if FieldNumber still finds no number, 0 is
    // used.
    t.font = {pictureFont(fonts, font, saved.font), int(FieldNumber(dots).value_or(0)), bold};
    t.spacing = spacing;
    t.shift = 2 * shift;
    t.extraHeight = heighten;
    in.addressing = cli::addressingFromOption(ctx);
    in.sendMode = *mode;
    in.fromText = true;
    in.picture = PrepareTextPicture(t);
    return sendStatic(ctx, in, out);
}

int runPictureDisplay(cli::Context& ctx, cli::Args& args)
{
    const bool dryRun = args.flag("--dry-run");
    const ModeFlags modeFlags = takeModeFlags(args);
    PictureDisplaySend in;
    // This command takes no time field and has no --preview; of the field checks, only position is
    // applied.
    in.fields = displayFields(args, savedSettings(ctx, 1 << 16), false);
    if (!complete(ctx, args, 0, ctx.commandUsage()))
        return cli::kUsage;
    int status = cli::kDone;
    const auto mode = pictureMode(ctx, modeFlags, status);
    if (!mode)
        return status;
    if (!checked(ctx, CheckPicturePosition, in.fields.position))
        return cli::kFailed;
    in.addressing = cli::addressingFromOption(ctx);
    in.sendMode = *mode;
    return download(ctx, in, dryRun,
                    [&](PictureDisplaySend& s) { return SetStaticPictureDisplay(ctx.link, ctx.op, s); });
}

// The options both message downloads take: size, slot and whether it shows at once.
struct MessageOptions {
    Output out;
    MessageSize size = MessageSize::Large;
    int slot = 1;
    bool show = true;
};

MessageOptions takeMessageOptions(cli::Args& args)
{
    MessageOptions m;
    m.out = takeOutput(args);
    m.size = args.flag("--small") ? MessageSize::Small : MessageSize::Large;
    // --slot accepts 1 to 30 and defaults to 1; the slot is sent zero-based below, so 1 becomes 0
    // and 30 becomes 29.
    m.slot = args.intValue("--slot", 1, 30).value_or(1);
    m.show = !args.flag("--no-show");
    return m;
}

int sendMessage(cli::Context& ctx, const MessageOptions& m, const PreparedMessage& message)
{
    // The preview shows the message strip, with ink taken as pixels below kPixelThreshold.
    if (message.ok() && !writePreview(ctx, m.out.preview, message.strip, InkRule::below(kPixelThreshold)))
        return cli::kFailed;
    MessageSend in;
    in.addressing = cli::addressingFromOption(ctx);
    in.message = message;
    in.slot = m.slot - 1;
    in.show = m.show;
    return download(ctx, in, m.out.dryRun,
                    [&](MessageSend& s) { return DownloadPictureMessage(ctx.link, ctx.op, ctx.folder, s).sent; });
}

int runMessage(cli::Context& ctx, cli::Args& args)
{
    const MessageOptions m = takeMessageOptions(args);
    MessageStripInput strip;
    const auto font = args.value("--font");
    // --zoom and --shift each accept -20 to 20 and default to 0.
    strip.zoom = args.intValue("--zoom", -20, 20).value_or(0);
    strip.shift = args.intValue("--shift", -20, 20).value_or(0);
    strip.bold = args.flag("--bold");
    if (!complete(ctx, args, 1, ctx.commandUsage()))
        return cli::kUsage;
    const auto text = cli::textArgument(ctx, args.positional().first());
    if (!text)
        return cli::kUsage;
    strip.text = *text;
    // Without --font, the first family in the message editor's font order is used, or an empty
    // name when none is installed.
    strip.family = font.value_or(MessageEditorFontOrder(InstalledFontFamilies()).value(0));
    return sendMessage(ctx, m, PrepareTextMessage(strip, m.size));
}

int runMessagePicture(cli::Context& ctx, cli::Args& args)
{
    const MessageOptions m = takeMessageOptions(args);
    if (!complete(ctx, args, 1, ctx.commandUsage()))
        return cli::kUsage;
    // The picture is read only after the options and the argument count have passed.
    const auto file = readPicture(ctx, args.positional().first());
    if (!file)
        return cli::kFailed;
    return sendMessage(ctx, m, PreparePictureMessage(*file, m.size));
}

} // namespace

namespace drawing {

// These wrappers let code outside this file call the runners in the anonymous namespace; each
// passes its arguments straight through.
int RunPicture(cli::Context& ctx, cli::Args& args)
{
    return runPicture(ctx, args);
}
int RunPictureText(cli::Context& ctx, cli::Args& args)
{
    return runPictureText(ctx, args);
}
int RunPictureDisplay(cli::Context& ctx, cli::Args& args)
{
    return runPictureDisplay(ctx, args);
}
int RunMessage(cli::Context& ctx, cli::Args& args)
{
    return runMessage(ctx, args);
}
int RunMessagePicture(cli::Context& ctx, cli::Args& args)
{
    return runMessagePicture(ctx, args);
}

} // namespace drawing
