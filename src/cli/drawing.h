#pragma once

namespace cli {
struct Context;
class Args;
} // namespace cli

// The commands that draw text into pictures need fonts, and fonts need the
// GUI module, whose libraries take longer to load than everything else the
// program does for a short command. On Linux captionctl is therefore two
// programs: captionctl itself, without the GUI module, and captionctl-draw,
// with every command, to which captionctl hands these commands over (same
// arguments, same standard input and output, its exit code).
namespace drawing {

int RunPicture(cli::Context& ctx, cli::Args& args);
int RunPictureText(cli::Context& ctx, cli::Args& args);
int RunPictureDisplay(cli::Context& ctx, cli::Args& args);
int RunMessage(cli::Context& ctx, cli::Args& args);
int RunMessagePicture(cli::Context& ctx, cli::Args& args);
int RunPlan(cli::Context& ctx, cli::Args& args);

// Whether the command line names one of these commands (or glyph, which
// draws a character to compare).
bool NeedsFonts(int argc, char** argv);

// Replaces this process by captionctl-draw with the same arguments; returns
// only when that fails, with the exit code for a failed start.
int HandOver(char** argv);

} // namespace drawing
