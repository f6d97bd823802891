// Subcommands of the picture editors: static pictures and the logo from a
// file or from text, their display parameters, and scrolling picture messages.
#include <cstdio>

#include <QFile>
#include <QImage>

#include "cli/cli.h"
#include "graphics/picturechecks.h"
#include "graphics/picturemessage.h"
#include "graphics/picturesettings.h"
#include "graphics/staticpicture.h"

namespace {

// The name a picture read from standard input is recorded under.
const QString kStdinName = QStringLiteral("stdin");

std::optional<PictureFile> readPicture(cli::Context& ctx, const QString& arg)
{
    if (arg == "-") {
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly))
            return std::nullopt;
        return PictureFile{kStdinName, in.readAll()};
    }
    auto file = ReadPictureFile(arg);
    if (!file)
        ctx.err << "cannot read " << cli::visible(arg) << Qt::endl;
    return file;
}

// Send mode of the static picture: 4 temporary, 5 power-on, 6 logo; the logo
// asks first. nullopt: refused.
std::optional<int> pictureMode(cli::Context& ctx, cli::Args& args)
{
    const bool powerOn = args.flag("--power-on");
    const bool logo = args.flag("--logo");
    if (powerOn && logo) {
        ctx.usage("--power-on and --logo exclude each other");
        return std::nullopt;
    }
    if (logo && !ctx.op.confirm(QString::fromUtf8(kLogoModeWarning), QString(), Operator::Icon::Information, false))
        return std::nullopt;
    return logo ? 6 : powerOn ? 5 : 4;
}

// The display fields: jz_pic_cs.txt where it has them, then the options.
PictureEditorSettings savedSettings(cli::Context& ctx, int fontCount)
{
    PictureEditorSettings s;
    ApplyPictureEditorSettings(LoadPictureEditorSettings(ctx.folder, fontCount), s);
    return s;
}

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
    const FieldCheck v = check(text);
    if (!v.accepted)
        ctx.op.message(v.message, v.title, v.icon);
    return v.accepted;
}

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

int sendStatic(cli::Context& ctx, StaticPictureSend& in, bool dryRun, const std::optional<QString>& preview)
{
    if (in.picture.ok() && !writePreview(ctx, preview, in.picture.raster, in.picture.rule))
        return cli::kFailed;
    QList<QByteArray> writes;
    if (dryRun)
        in.dryRun = &writes;
    in.countdown = [&ctx](int seconds) { ctx.err << QStringLiteral("显示时间 %1 秒").arg(seconds) << Qt::endl; };
    const bool sent = DownloadStaticPicture(ctx.link, ctx.op, in);
    if (sent && dryRun)
        printWrites(ctx, writes);
    return sent ? cli::kDone : cli::kFailed;
}

int runPicture(cli::Context& ctx, cli::Args& args)
{
    const bool dryRun = args.flag("--dry-run");
    const auto preview = args.value("--preview");
    const auto mode = pictureMode(ctx, args);
    const PictureEditorSettings saved = savedSettings(ctx, 1 << 16);
    StaticPictureSend in;
    in.fields = displayFields(args, saved, true);
    const QString grey = args.value("--grey").value_or(saved.grey);
    if (!args.ok())
        return ctx.usage(args.error());
    if (args.positional().size() != 1)
        return ctx.usage("usage: captionctl picture FILE [--power-on|--logo] [--offset 0-255] [--position 0-590] "
                         "[--brightness 0-9] [--background 0-16] [--grey -650..650] [--time SECONDS]");
    if (!mode)
        return ctx.op.refused() ? cli::kFailed : cli::kUsage;
    if (!checked(ctx, CheckGreyAdjustment, grey) || !checked(ctx, CheckPicturePosition, in.fields.position) ||
        !checked(ctx, CheckPictureDisplayTime, in.fields.displayTime))
        return cli::kFailed;
    const auto file = readPicture(ctx, args.positional().first());
    if (!file)
        return cli::kFailed;
    in.addressing = cli::addressingFromOption(ctx);
    in.sendMode = *mode;
    in.picture = PrepareFilePicture(*file, GreyValue(grey));
    return sendStatic(ctx, in, dryRun, preview);
}

// Font of the picture editor: --font, else the saved index into the installed list.
QString pictureFont(const QStringList& fonts, const std::optional<QString>& option, int savedIndex)
{
    if (option)
        return *option;
    return fonts.value(savedIndex, fonts.value(0));
}

int runPictureText(cli::Context& ctx, cli::Args& args)
{
    const bool dryRun = args.flag("--dry-run");
    const auto preview = args.value("--preview");
    const auto mode = pictureMode(ctx, args);
    const QStringList fonts = PictureEditorFontOrder(InstalledFontFamilies());
    const PictureEditorSettings saved = savedSettings(ctx, int(fonts.size()));
    StaticPictureSend in;
    in.fields = displayFields(args, saved, true);
    const auto font = args.value("--font");
    const QString dots = args.value("--dots").value_or(saved.dots);
    const int spacing = args.intValue("--spacing", 0, 16).value_or(saved.spacing);
    const int shift = args.intValue("--shift", -60, 60).value_or(saved.shift - 60);
    const int heighten = args.intValue("--heighten", 0, 60).value_or(saved.extra);
    const bool bold = args.flag("--no-bold") ? false : saved.bold;
    const bool vertical = args.flag("--vertical");
    if (!args.ok())
        return ctx.usage(args.error());
    if (args.positional().size() != 1)
        return ctx.usage("usage: captionctl picture-text TEXT [--font NAME] [--dots N] [--spacing 0-16] "
                         "[--shift -60..60] [--heighten 0-60] [--no-bold] [--vertical] [--power-on|--logo] ...");
    if (!mode)
        return ctx.op.refused() ? cli::kFailed : cli::kUsage;
    if (!checked(ctx, CheckPictureDotSize, dots) || !checked(ctx, CheckPicturePosition, in.fields.position) ||
        !checked(ctx, CheckPictureDisplayTime, in.fields.displayTime))
        return cli::kFailed;
    TextPictureInput t;
    t.text = cli::textArgument(args.positional().first());
    if (vertical)
        t.text = ToVerticalText(t.text);
    t.font = {pictureFont(fonts, font, saved.font), int(FieldNumber(dots).value_or(0)), bold};
    t.spacing = spacing;
    t.shift = 2 * shift;
    t.extraHeight = heighten;
    in.addressing = cli::addressingFromOption(ctx);
    in.sendMode = *mode;
    in.fromText = true;
    in.picture = PrepareTextPicture(t);
    return sendStatic(ctx, in, dryRun, preview);
}

int runPictureDisplay(cli::Context& ctx, cli::Args& args)
{
    const bool dryRun = args.flag("--dry-run");
    const auto mode = pictureMode(ctx, args);
    PictureDisplaySend in;
    in.fields = displayFields(args, savedSettings(ctx, 1 << 16), false);
    if (!args.ok())
        return ctx.usage(args.error());
    if (!args.positional().isEmpty())
        return ctx.usage("usage: captionctl picture-display [--power-on|--logo] [--offset 0-255] [--position 0-590] "
                         "[--brightness 0-9] [--background 0-16]");
    if (!mode)
        return ctx.op.refused() ? cli::kFailed : cli::kUsage;
    if (!checked(ctx, CheckPicturePosition, in.fields.position))
        return cli::kFailed;
    in.addressing = cli::addressingFromOption(ctx);
    in.sendMode = *mode;
    QList<QByteArray> writes;
    if (dryRun)
        in.dryRun = &writes;
    const bool sent = SetStaticPictureDisplay(ctx.link, ctx.op, in);
    if (sent && dryRun)
        printWrites(ctx, writes);
    return sent ? cli::kDone : cli::kFailed;
}

int sendMessage(cli::Context& ctx, MessageSend& in, bool dryRun, const std::optional<QString>& preview)
{
    if (in.message.ok() && !writePreview(ctx, preview, in.message.strip, InkRule::below(kPixelThreshold)))
        return cli::kFailed;
    QList<QByteArray> writes;
    if (dryRun)
        in.dryRun = &writes;
    const MessageResult r = DownloadPictureMessage(ctx.link, ctx.op, ctx.folder, in);
    if (r.sent && dryRun)
        printWrites(ctx, writes);
    return r.sent ? cli::kDone : cli::kFailed;
}

int runMessage(cli::Context& ctx, cli::Args& args)
{
    const bool dryRun = args.flag("--dry-run");
    const auto preview = args.value("--preview");
    const MessageSize size = args.flag("--small") ? MessageSize::Small : MessageSize::Large;
    const int slot = args.intValue("--slot", 1, 30).value_or(1);
    const auto font = args.value("--font");
    const int zoom = args.intValue("--zoom", -20, 20).value_or(0);
    const int shift = args.intValue("--shift", -20, 20).value_or(0);
    const bool bold = args.flag("--bold");
    const bool show = !args.flag("--no-show");
    if (!args.ok())
        return ctx.usage(args.error());
    if (args.positional().size() != 1)
        return ctx.usage("usage: captionctl message TEXT [--small] [--slot 1-30] [--font NAME] [--zoom -20..20] "
                         "[--shift -20..20] [--bold] [--no-show]");
    MessageStripInput strip;
    strip.text = cli::textArgument(args.positional().first());
    strip.family = font.value_or(MessageEditorFontOrder(InstalledFontFamilies()).value(0));
    strip.zoom = zoom;
    strip.shift = shift;
    strip.bold = bold;
    MessageSend in;
    in.addressing = cli::addressingFromOption(ctx);
    in.message = PrepareTextMessage(strip, size);
    in.slot = slot - 1;
    in.show = show;
    return sendMessage(ctx, in, dryRun, preview);
}

int runMessagePicture(cli::Context& ctx, cli::Args& args)
{
    const bool dryRun = args.flag("--dry-run");
    const auto preview = args.value("--preview");
    const MessageSize size = args.flag("--small") ? MessageSize::Small : MessageSize::Large;
    const int slot = args.intValue("--slot", 1, 30).value_or(1);
    const bool show = !args.flag("--no-show");
    if (!args.ok())
        return ctx.usage(args.error());
    if (args.positional().size() != 1)
        return ctx.usage("usage: captionctl message-picture FILE [--small] [--slot 1-30] [--no-show]");
    const auto file = readPicture(ctx, args.positional().first());
    if (!file)
        return cli::kFailed;
    MessageSend in;
    in.addressing = cli::addressingFromOption(ctx);
    in.message = PreparePictureMessage(*file, size);
    in.slot = slot - 1;
    in.show = show;
    return sendMessage(ctx, in, dryRun, preview);
}

const cli::Registrar picture({"picture",
                              "FILE [--power-on|--logo] [--offset 0-255] [--position 0-590] [--brightness 0-9] "
                              "[--background 0-16] [--grey -650..650] [--time SECONDS] [--dry-run] [--preview OUT.png]"
                              "   static picture or logo from a picture file (- reads standard input)",
                              runPicture});
const cli::Registrar pictureText({"picture-text",
                                  "TEXT [--font NAME] [--dots N] [--spacing 0-16] [--shift -60..60] [--heighten 0-60] "
                                  "[--no-bold] [--vertical] [--power-on|--logo] [--offset N] [--position N] "
                                  "[--brightness N] [--background N] [--time SECONDS] [--dry-run] [--preview OUT.png]"
                                  "   static picture or logo drawn from text (--shift in steps of 2 dots, minus = up)",
                                  runPictureText});
const cli::Registrar pictureDisplay({"picture-display",
                                     "[--power-on|--logo] [--offset 0-255] [--position 0-590] [--brightness 0-9] "
                                     "[--background 0-16] [--dry-run]   move or restyle the static picture",
                                     runPictureDisplay});
const cli::Registrar message({"message",
                              "TEXT [--small] [--slot 1-30] [--font NAME] [--zoom -20..20] [--shift -20..20] [--bold] "
                              "[--no-show] [--dry-run] [--preview OUT.png]   scrolling picture message from text",
                              runMessage});
const cli::Registrar messagePicture({"message-picture",
                                     "FILE [--small] [--slot 1-30] [--no-show] [--dry-run] [--preview OUT.png]"
                                     "   scrolling picture message from a picture file",
                                     runMessagePicture});

} // namespace
