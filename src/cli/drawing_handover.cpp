// The captionctl without the GUI module hands the commands that draw over to
// captionctl-draw, found beside it (a build tree, an unpacked copy) or in the
// installed program folder.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <limits.h>
#include <unistd.h>

#include "cli/cli.h"
#include "cli/drawing.h"
#include "settings/programdir.h"

#ifndef CAPTIONCTL_DRAW_INSTALLED
// A relative default is taken from the folder of the running executable. A build may define an
// absolute path instead, which is then used as it is.
#define CAPTIONCTL_DRAW_INSTALLED "../libexec/captiondesk/captionctl-draw"
#endif

namespace {

std::string ownFolder()
{
    char path[PATH_MAX];
    // readlink does not add a terminating NUL, so the string is built from the returned length. On
    // failure the current directory "." is used.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    std::string self(path, size_t(n));
    const size_t slash = self.rfind('/');
    // For "/usr/bin/x" this gives "/usr/bin".
    return slash == std::string::npos ? "." : self.substr(0, slash);
}

int notReached(cli::Context& ctx)
{
    ctx.err << QStringLiteral("这个命令由 captionctl-draw 执行，但没有交给它。\n");
    ctx.err.flush();
    return cli::kFailed;
}

} // namespace

int drawing::HandOver(char** argv)
{
    const std::string folder = ownFolder();
    const std::string relative(CAPTIONCTL_DRAW_INSTALLED);
    // The file beside the executable is tried first, then the installed location. The first one
    // that is executable is started.
    for (const std::string& candidate :
         {folder + "/captionctl-draw", relative.front() == '/' ? relative : folder + "/" + relative}) {
        if (access(candidate.c_str(), X_OK) != 0)
            continue;
        // Buffered output would be lost when execv replaces the process image, so it is written
        // out first.
        std::fflush(stdout);
        std::fflush(stderr);
        // Tells the started program which folder it was handed over from.
        setenv(programdir::kHandedOverFromVariable, folder.c_str(), 1);
        execv(candidate.c_str(), argv);
        // execv returns only when it fails, and errno then holds the reason.
        std::fprintf(stderr, "captionctl：无法启动 %s：%s\n", candidate.c_str(), std::strerror(errno));
        return cli::kFailed;
    }
    std::fprintf(stderr, "captionctl：找不到画图片的 captionctl-draw（应在 %s 或 %s/%s）\n", folder.c_str(),
                 folder.c_str(), relative.c_str());
    return cli::kFailed;
}

// Never called: main hands these commands over before any command runs.
int drawing::RunPicture(cli::Context& ctx, cli::Args&)
{
    return notReached(ctx);
}
int drawing::RunPictureText(cli::Context& ctx, cli::Args&)
{
    return notReached(ctx);
}
int drawing::RunPictureDisplay(cli::Context& ctx, cli::Args&)
{
    return notReached(ctx);
}
int drawing::RunMessage(cli::Context& ctx, cli::Args&)
{
    return notReached(ctx);
}
int drawing::RunMessagePicture(cli::Context& ctx, cli::Args&)
{
    return notReached(ctx);
}
int drawing::RunPlan(cli::Context& ctx, cli::Args&)
{
    return notReached(ctx);
}
