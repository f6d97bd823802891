// The commands that draw text into pictures: the picture editors' and the
// plan's (a plan may hold pictures). They are listed here, apart from their
// code, so that the captionctl that starts without the GUI module can show
// them in its help and hand them over to the one that has it.
#include <QByteArray>
#include <QSet>

#include "cli/cli.h"
#include "cli/drawing.h"

namespace {

const cli::Registrar picture({"picture",
                              "FILE [--power-on|--logo] [--offset 0-255] [--position 0-590] [--brightness 0-9] "
                              "[--background 0-16] [--grey -650..650] [--time SECONDS] [--dry-run] [--preview OUT.png]"
                              "   static picture or logo from a picture file (- reads standard input)",
                              drawing::RunPicture});
const cli::Registrar pictureText({"picture-text",
                                  "TEXT [--font NAME] [--dots N] [--spacing 0-16] [--shift -60..60] [--heighten 0-60] "
                                  "[--no-bold] [--vertical] [--power-on|--logo] [--offset N] [--position N] "
                                  "[--brightness N] [--background N] [--time SECONDS] [--dry-run] [--preview OUT.png]"
                                  "   static picture or logo drawn from text (--shift in steps of 2 dots, minus = up)",
                                  drawing::RunPictureText});
const cli::Registrar pictureDisplay({"picture-display",
                                     "[--power-on|--logo] [--offset 0-255] [--position 0-590] [--brightness 0-9] "
                                     "[--background 0-16] [--dry-run]   move or restyle the static picture",
                                     drawing::RunPictureDisplay});
const cli::Registrar message({"message",
                              "TEXT [--small] [--slot 1-30] [--font NAME] [--zoom -20..20] [--shift -20..20] [--bold] "
                              "[--no-show] [--dry-run] [--preview OUT.png]   scrolling picture message from text",
                              drawing::RunMessage});
const cli::Registrar messagePicture({"message-picture",
                                     "FILE [--small] [--slot 1-30] [--no-show] [--dry-run] [--preview OUT.png]"
                                     "   scrolling picture message from a picture file",
                                     drawing::RunMessagePicture});

const cli::Registrar
    plan({"plan",
          "check|run FILE [--from DATE[THH:MM]] [--hours N] [--json] [--cue-stdin]   check: the plan's "
          "problems, warnings and sends of the next 24 hours, nothing sent (--json for scripts; status 1: "
          "refused); run: sends them until SIGTERM (history and stderr); "
          "--cue-stdin: each line read is GO for the next cued item",
          drawing::RunPlan});

} // namespace

bool drawing::NeedsFonts(int argc, char** argv)
{
    static const QSet<QByteArray> withValue{"--dir", "--port", "--baud", "--to", "--encoding"};
    static const QSet<QByteArray> drawingCommands{"picture", "picture-text",    "picture-display",
                                                  "message", "message-picture", "plan"};
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--")
            return false;
        if (withValue.contains(a)) {
            ++i;
            continue;
        }
        if (a.startsWith('-'))
            continue;
        return drawingCommands.contains(a);
    }
    return false;
}
