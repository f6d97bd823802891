// Subcommands that work on the line itself: raw frames.
#include "cli/cli.h"
#include "cli/rawhex.h"

namespace {

// Joins every HEX argument into one frame, opens the port, and writes the frame. With --reply it
// then reads that many bytes, waiting --timeout ms or 1000 by default. The port is closed before
// either result is looked at, so it is closed on every path after it has been opened.
int runRaw(cli::Context& ctx, cli::Args& args)
{
    const auto reply = args.intValue("--reply", 1, 32767);
    const auto timeout = args.intValue("--timeout", 1, 600000);
    if (!args.ok())
        return ctx.usage(args.error());
    QByteArray frame;
    for (const QString& piece : args.positional()) {
        const auto bytes = cli::rawHexBytes(piece);
        if (!bytes)
            return ctx.usage(QStringLiteral("不是十六进制字节：") + piece);
        frame += *bytes;
    }
    if (frame.isEmpty())
        return ctx.usage(ctx.commandUsage());

    if (!ctx.link.openPort(ctx.op))
        return cli::kFailed;
    const bool written = ctx.link.writeFrame(frame);
    QString text;
    // A reply is read only after a write that succeeded.
    if (written && reply)
        text = ctx.link.readReply(*reply, timeout.value_or(1000));
    ctx.link.closePort();
    if (!written)
        return cli::kFailed;
    if (reply) {
        ctx.out << text << Qt::endl;
        // A reply equal to "Err" is still printed but makes the exit status kFailed.
        return text == "Err" ? cli::kFailed : cli::kDone;
    }
    return cli::kDone;
}

const cli::Registrar raw({
    .name = "raw",
    .arguments = "HEX...",
    .options = {{"--reply", "N", "等待的应答字节数"}, {"--timeout", "MS", "等待应答的时间"}},
    .what = "把十六进制字节作为一帧发送，打印应答。",
    .examples = "captionctl raw 5A 5B 01 --reply 1",
    .manSummary = "Write bytes as one frame, print the reply.",
    .run = runRaw,
});

} // namespace
