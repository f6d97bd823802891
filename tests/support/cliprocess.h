/*
 * Declares the captionctl runner and its result; exitCode stays -1 unless the process ended
 * normally.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Runs the real captionctl binary.
struct CliResult {
    int exitCode = -1;
    QString out;
    QString err;
};

CliResult runCaptionctl(const QStringList& args, const QByteArray& input = {}, int timeoutMs = 60000);
