#pragma once

#include <memory>

#include <QString>

class History;
class SendRecorder;

namespace cli {

struct Context;

// The sends of one subcommand in the history: anything that wrote bytes,
// recorded as soon as its frames are out (before the command prints its
// answer), and a send that failed before it could write.
class CommandSends {
public:
    CommandSends(Context& ctx, const QString& command);
    ~CommandSends();
    CommandSends(const CommandSends&) = delete;
    CommandSends& operator=(const CommandSends&) = delete;

    // Records what no record holds yet. False when a record could not be
    // written; that is said on standard error ("发送记录未能写入历史：…").
    bool finish(int status);

private:
    Context& m_ctx;
    QString m_command;
    std::unique_ptr<History> m_history;
    std::unique_ptr<SendRecorder> m_recorder;
};

} // namespace cli
