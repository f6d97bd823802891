#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include "history/sendrecorder.h"
#include "operator/operator.h"
#include "link/seriallink.h"
#include "settings/settingsfolder.h"

namespace cli {

inline constexpr int kDone = 0;
inline constexpr int kFailed = 1;
inline constexpr int kUsage = 2;
// A question needed a Yes and --yes was not given: nothing was done.
inline constexpr int kNeedsYes = 3;
// Everything was done and sent, but its record could not be written to the history.
inline constexpr int kNotRecorded = 4;

// The exit codes as the help pages list them.
QString exitCodeTable();

// Operator of the command line: messages to stderr, confirmations answered by --yes.
// Files the folder ignored for their size are named before the next message.
class CliOperator : public Operator {
public:
    CliOperator(bool yes, const SettingsFolder& folder)
        : m_yes(yes)
        , m_folder(folder)
    {
    }
    // -q: progress and notices are not printed; messages and reports are.
    void setQuiet(bool quiet) { m_quiet = quiet; }
    bool quiet() const { return m_quiet; }
    void message(const QString& text, const QString& title, Icon icon) override;
    bool confirm(const QString& text, const QString& title, Icon icon, bool defaultYes) override;
    void busyNotice(const QString& text) override;
    void hideNotice() override {}
    void timedNotice(const QString& text, int ms) override;
    void beep() override {}
    void progress(int done, int total, const QString& what) override;
    void report(const QString& title, const QString& text) override;
    void saveFailed(const QString& fileName) override;

    bool refused() const { return m_refused; }
    // The settings files a save was asked for and failed, in order.
    QStringList failedSaves() const { return m_failedSaves; }
    // Prints the folder's notices not yet shown.
    void showFileNotices();
    // The recorder of the running command's sends: it hears every message,
    // question, notice and report first, so that the frames written so far
    // are in the history before anything is printed or asked.
    void setSendRecorder(SendRecorder* recorder) { m_recorder = recorder; }

private:
    bool m_yes;
    bool m_quiet = false;
    const SettingsFolder& m_folder;
    bool m_refused = false;
    QStringList m_failedSaves;
    SendRecorder* m_recorder = nullptr;
};

// Text for the terminal: control characters (ESC, the C1 codes, DEL …) read
// from files or from a machine are shown as \xHH so that they cannot drive
// the terminal; line breaks, tabs and every printable character stay.
QString visible(const QString& text);

// The --to option: every machine, one address, or the checked entries of the
// address book.
struct TargetOption {
    enum class Kind { All, Address, Book };
    Kind kind = Kind::All;
    quint8 address = 255;
};
// all, book, or an address 0..255 in the forms the window's address field
// takes; nullopt for anything else.
std::optional<TargetOption> parseTargetOption(const QString& text);

// One option of a command or of captionctl itself, as the operator types it.
struct Option {
    QString name{}; // "--spacing"
    // What follows it ("0-16", "SECONDS", "FILE"); empty for an option that stands alone.
    QString value{};
    // What it does, in the operator's words.
    QString help{};
    // Shown with the option before it as one choice: [--power-on|--logo].
    bool orPrevious = false;
};

struct Command;

// Arguments of one command, read by its declaration: a declared option takes
// its value, an undeclared --name is an error, what remains is positional.
// Everything after "--" is positional, whatever it looks like.
class Args {
public:
    Args(const Command& command, const QStringList& args, QStringList operands = {});
    bool flag(const QString& name);
    // The value after name; nullopt when absent.
    std::optional<QString> value(const QString& name);
    // An integer option within [lo, hi]; a bad value sets an error.
    std::optional<int> intValue(const QString& name, int lo, int hi);
    QStringList positional() const { return m_positional + m_operands; }
    // No unknown option, no missing value, no bad value.
    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

private:
    const Option* declared(const QString& name);
    const Command& m_command;
    QHash<QString, QString> m_values;
    QSet<QString> m_flags;
    QStringList m_positional;
    QStringList m_operands;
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
    TargetOption to;
    // No --port and COM.TXT on "关闭": the link still names port 1, as the
    // window's does; the commands that check the port list see this.
    bool portClosed = false;
    QTextStream out{stdout};
    QTextStream err{stderr};
    // The command running, and its usage line made from its declaration
    // ("usage: captionctl NAME SYNOPSIS", as usage() takes it).
    const Command* command = nullptr;
    QString commandUsage() const;
    // Prints a usage error and returns kUsage.
    int usage(const QString& text);
};

// A command declared once: the parser, its help page, the global page, the
// manual page and the bash completion are all made from this.
struct Command {
    QString name{};
    // The choices of its first argument (plan check|run), offered by the completion.
    QStringList subcommands{};
    // The other arguments as the synopsis shows them: "[TEXT]", "FILE", "0-7".
    QString arguments{};
    QList<Option> options{};
    // What it does, in Chinese; the first line also stands in the global page.
    QString what{};
    QString examples{};
    // The line under the command in the manual page.
    QString manSummary{};
    std::function<int(Context&, Args&)> run{};
    // Kept out of the help, the manual page and the completion.
    bool hidden = false;

    // Subcommands, arguments and options as typed: "check|run FILE [--hours N]".
    QString synopsis() const;
    const Option* option(const QString& optionName) const;
};

void registerCommand(Command command);
const std::vector<Command>& commands();
const Command* findCommand(const QString& name);

// captionctl's own options, which may stand anywhere before "--".
struct GlobalOption {
    Option option;
    QString shortName; // "-q"
    // The manual page's value name and text (English, as the page is).
    QString manValue;
    QString manHelp;
};
const QList<GlobalOption>& globalOptions();

// The command line split by the global options: their values, the command's
// name and its own arguments. error is a usage error.
struct GlobalArgs {
    QHash<QString, QString> values;
    QSet<QString> flags;
    QString command;
    QStringList args;
    QStringList operands;
    QString error;
};
GlobalArgs parseGlobalArgs(const QStringList& args);

// The exit codes: code, what it means in Chinese and in the manual page.
struct ExitCode {
    int code;
    const char* chinese;
    const char* english;
};
const QList<ExitCode>& exitCodes();

// The page of one command: synopsis, what it does, options, examples and
// exit codes.
QString commandHelp(const Command& command);
// The page of captionctl --help: the global options and every command with
// what it does, in Chinese; command and option names stay as they are typed.
QString globalHelp();
// "--help" or "-h" among a command's own arguments (before "--").
bool asksForHelp(const QStringList& args);

// What is made from the declarations for packaging: the manual page
// captionctl(1), the bash completion, and the declarations as JSON for the
// test that checks all of them. nullopt for another kind.
std::optional<QString> generated(const QString& kind, const QString& version);

// help, --help, the generated files: what needs neither folder nor line.
// nullopt when the command line asks for something else.
std::optional<int> runWithoutFolder(const GlobalArgs& global, const QString& version);

struct Registrar {
    explicit Registrar(Command command) { registerCommand(std::move(command)); }
};

// How the bytes of a text argument or of standard input are read: --encoding,
// else the locale's character set (GBK for a GBK, GB2312 or GB18030 locale,
// else UTF-8).
enum class TextEncoding { Utf8, Gbk };
void setTextEncoding(TextEncoding encoding);
TextEncoding textEncoding();
// "gbk", "cp936", "gb2312", "utf-8", "utf8" in any case; nullopt otherwise.
std::optional<TextEncoding> parseTextEncoding(const QString& name);
TextEncoding localeTextEncoding();
// The arguments as the shell gave them, before any decoding, so that a text
// in another encoding than the locale's can be read from its own bytes.
void keepRawArguments(int argc, char** argv);

// Text bytes in the chosen encoding; nullopt when they are not valid UTF-8
// and the encoding is UTF-8 (never turned into question marks).
std::optional<QString> decodeText(const QByteArray& bytes);

// Command-line text argument: "-" reads standard input; "\n" and real line
// breaks become CR LF. Input that is not valid in the chosen encoding is a
// usage error (printed, nullopt).
std::optional<QString> textArgument(Context& ctx, const QString& arg);

// The first character of text that code page 936 cannot hold (the machine
// would show '?'), or nullopt.
std::optional<QString> characterOutsideGbk(const QString& text);

} // namespace cli

#include "link/addressing.h"

namespace cli {
// The --to option as addressing inputs; book takes the checked entries of the
// folder's address book.
AddressingInput addressingFromOption(Context& ctx);
// addressingFromOption + ResolveTarget; nullopt when nothing may be sent.
std::optional<TargetSelection> resolveTarget(Context& ctx);
// The one machine a read-back asks, as the window's address field would hold
// it ("255" for all); nullopt after a usage error for --to book.
std::optional<QString> readBackAddressText(Context& ctx, const QString& usage);
} // namespace cli
