#pragma once

#include <QString>

namespace cli {

struct Context;

// Appends what a subcommand put on the line to the send history: anything
// that wrote bytes, and a send that failed before it could.
void recordSend(Context& ctx, const QString& command, int status, qint64 bytesWritten);

} // namespace cli
