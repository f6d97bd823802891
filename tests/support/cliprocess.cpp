/*
 * Runs captionctl with args, feeds input on its standard input and returns its exit code and
 * output. When the process fails to start or runs past timeoutMs, it returns the default result:
 * exit code -1 and empty text.
 */
#include "support/cliprocess.h"

#include <QProcess>

CliResult runCaptionctl(const QStringList& args, const QByteArray& input, int timeoutMs)
{
    QProcess p;
    p.start(QStringLiteral(CAPTIONCTL_PATH), args);
    CliResult r;
    if (!p.waitForStarted(10000))
        return r;
    if (!input.isEmpty())
        p.write(input);
    // Closing stdin even when input is empty lets a program that reads to end of input go on.
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    // A crash counts as -1 too.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}
