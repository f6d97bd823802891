#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>
#include <QTextStream>

#include "operator/operator.h"
#include "link/seriallink.h"
#include "settings/settingsfolder.h"

namespace cli {

inline constexpr int kDone = 0;
inline constexpr int kFailed = 1;
inline constexpr int kUsage = 2;

// Operator of the command line: messages to stderr, confirmations answered by --yes.
// Files the folder ignored for their size are named before the next message.
class CliOperator : public Operator {
public:
    CliOperator(bool yes, const SettingsFolder& folder)
        : m_yes(yes)
        , m_folder(folder)
    {
    }
    void message(const QString& text, const QString& title, Icon icon) override;
    bool confirm(const QString& text, const QString& title, Icon icon, bool defaultYes) override;
    void busyNotice(const QString& text) override;
    void hideNotice() override {}
    void timedNotice(const QString& text, int ms) override;
    void beep() override {}
    void progress(int done, int total, const QString& what) override;
    void report(const QString& title, const QString& text) override;

    bool refused() const { return m_refused; }
    bool sawError() const { return m_sawError; }
    // Prints the folder's notices not yet shown.
    void showFileNotices();

private:
    bool m_yes;
    const SettingsFolder& m_folder;
    bool m_refused = false;
    bool m_sawError = false;
};

// Arguments of one subcommand: options are taken out by name, what remains is positional.
class Args {
public:
    explicit Args(QStringList args)
        : m_args(std::move(args))
    {
    }
    bool flag(const QString& name);
    // The value after name; nullopt when absent. A missing value sets an error.
    std::optional<QString> value(const QString& name);
    // An integer option within [lo, hi]; a bad value sets an error.
    std::optional<int> intValue(const QString& name, int lo, int hi);
    QStringList positional() const { return m_args; }
    // Any option left over (an unknown --name) or an earlier bad value.
    bool ok() const;
    QString error() const;

private:
    QStringList m_args;
    QString m_error;
};

struct Context {
    explicit Context(const QString& programDir, bool yes)
        : folder(programDir)
        , op(yes, folder)
    {
    }
    ~Context() { op.showFileNotices(); }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    SettingsFolder folder;
    SerialLink link;
    CliOperator op;
    QString to = QStringLiteral("all"); // all | ADDRESS | book
    // No --port and COM.TXT on "关闭": the link still names port 1, as the
    // window's does; the commands that check the port list see this.
    bool portClosed = false;
    QTextStream out{stdout};
    QTextStream err{stderr};
    // Prints a usage error and returns kUsage.
    int usage(const QString& text);
};

struct Command {
    QString name;
    QString synopsis;
    std::function<int(Context&, Args&)> run;
};

void registerCommand(Command command);
const std::vector<Command>& commands();

struct Registrar {
    explicit Registrar(Command command) { registerCommand(std::move(command)); }
};

// Command-line text argument: "-" reads standard input; "\n" and real line
// breaks become CR LF.
QString textArgument(const QString& arg);

} // namespace cli

#include "link/addressing.h"

namespace cli {
// The --to option as addressing inputs: all, an address 0..255, or book (the
// checked entries of the folder's address book). nullopt: a usage error was printed.
std::optional<AddressingInput> addressingFromOption(Context& ctx);
// addressingFromOption + ResolveTarget; nullopt when nothing may be sent.
std::optional<TargetSelection> resolveTarget(Context& ctx);
} // namespace cli
