// What packaging takes from the commands' declarations: the manual page
// captionctl(1) and the bash completion, written at build time by
// `captionctl declarations man|bash-completion`, and the declarations as JSON
// for the test that checks the parser, the help, the page and the completion
// against each other.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "cli/cli.h"

namespace cli {

namespace {

// Text for roff: a backslash stays itself, a minus is a minus (not a hyphen).
QString roff(const QString& text)
{
    // Backslashes are doubled before minus signs are escaped, so the backslashes the second step
    // adds are not doubled again: "a-b\c" becomes "a-b\\c", then "a\-b\\c". In the other order
    // "a-b" would come out as "a\\-b", which roff reads as a printed backslash followed by a
    // hyphen.
    QString out = text;
    out.replace(u'\\', QStringLiteral("\\\\"));
    out.replace(u'-', QStringLiteral("\\-"));
    return out;
}

// Builds the page as one string, in section order. The title line carries the version. The
// synopsis has one bracket per global option and a separate line for --version and --help. OPTIONS
// lists every global option. COMMANDS has one entry per command that is not hidden. EXIT STATUS
// gives each exit code with its English text.
QString manPage(const QString& version)
{
    QString page =
        QStringLiteral(".TH CAPTIONCTL 1 \"December 2026\" \"CaptionDesk %1\" \"User Commands\"\n").arg(version);
    page += QStringLiteral(".SH NAME\n"
                           "captionctl \\- every caption machine operation from the command line\n"
                           ".SH SYNOPSIS\n"
                           ".B captionctl\n");
    // --version and --help are left out of the bracketed synopsis because the second synopsis line
    // names them. A short name is shown in place of the long one when there is one, so --quiet
    // appears as [-q].
    for (const GlobalOption& g : globalOptions()) {
        if (g.option.name == QLatin1String("--version") || g.option.name == QLatin1String("--help"))
            continue;
        const QString name = g.shortName.isEmpty() ? g.option.name : g.shortName;
        page += QStringLiteral("[\\fB%1\\fR").arg(roff(name));
        // manValue is inserted without roff(): the table's values already carry roff escapes (for
        // example "utf\-8|gbk"), and escaping them again would double the backslashes.
        if (!g.manValue.isEmpty())
            page += QStringLiteral(" \\fI%1\\fR").arg(g.manValue);
        page += QStringLiteral("] ");
    }
    // Each bracket was followed by a space, and this drops the one after the last bracket, before
    // the line break.
    page.chop(1);
    page += QStringLiteral("\n\\fICOMMAND\\fR [\\fIARGS\\fR...]\n"
                           ".br\n"
                           ".B captionctl\n"
                           "\\fB\\-\\-version\\fR | \\fB\\-\\-help\\fR | \\fBhelp\\fR \\fICOMMAND\\fR\n"
                           ".SH DESCRIPTION\n"
                           ".B captionctl\n"
                           "performs every operation of the \\fBcaptiondesk\\fR window on video caption\n"
                           "machines, for scripts and automation. It sends the same bytes as the window,\n"
                           "keeps the same settings files, and prints the window's messages on standard\n"
                           "error. Without \\fB\\-\\-port\\fR it uses the port and rate chosen in the window.\n"
                           ".SH OPTIONS\n");
    // Unlike the synopsis, this loop lists every global option, --version and --help included.
    // When there is a short form it comes first, for example "-q, --quiet".
    for (const GlobalOption& g : globalOptions()) {
        page += QStringLiteral(".TP\n");
        const QString names =
            g.shortName.isEmpty()
                ? QStringLiteral("\\fB%1\\fR").arg(roff(g.option.name))
                : QStringLiteral("\\fB%1\\fR, \\fB%2\\fR").arg(roff(g.shortName), roff(g.option.name));
        page += names + (g.manValue.isEmpty() ? QString() : QStringLiteral(" \\fI%1\\fR").arg(g.manValue)) + u'\n';
        // manHelp is written already in roff (\fB, \fI, \-), so it is appended as it stands.
        page += g.manHelp + u'\n';
    }
    // "--" is not in the global option table, so its entry and the COMMANDS header are written
    // here.
    page += QStringLiteral(".TP\n.B \\-\\-\n"
                           "Ends the options: what follows is text even when it begins with \\fB\\-\\-\\fR.\n"
                           ".SH COMMANDS\n"
                           "\\fBcaptionctl help \\fICOMMAND\\fR explains one command.\n"
                           "A text argument \\fB\\-\\fR reads standard input; \\fB\\\\n\\fR starts a new line.\n");
    for (const Command& c : commands()) {
        if (c.hidden)
            continue;
        // The synopsis goes through roff() so that option dashes print as minus signs. A command
        // with an empty synopsis gets no trailing space. manSummary is appended without escaping.
        const QString synopsis = c.synopsis();
        page += QStringLiteral(".TP\n.B %1%2\n%3\n")
                    .arg(roff(c.name), synopsis.isEmpty() ? QString() : u' ' + roff(synopsis), c.manSummary);
    }
    page += QStringLiteral(".SH EXIT STATUS\n");
    // The code is formatted as a number, and the English text is converted from UTF-8 bytes.
    for (const ExitCode& e : exitCodes())
        page += QStringLiteral(".TP\n.B %1\n%2\n").arg(e.code).arg(QString::fromUtf8(e.english));
    page += QStringLiteral(".SH FILES\n"
                           "Without \\fB\\-\\-dir\\fR the folder is \\fB$CAPTIONDESK_DIR\\fR when it is set; else\n"
                           "the program's own folder when it is a portable copy (not a system folder, and a\n"
                           "file can be created there); else \\fI~/.local/share/captiondesk\\fR, shared with\n"
                           "the window. \\fBcaptionctl where\\fR prints it.\n"
                           ".TP\n"
                           ".I savefiles/COM.TXT, savefiles/BTL.TXT, savefiles/portmap.txt\n"
                           "The window's port, rate and port mapping.\n"
                           ".TP\n"
                           ".I data.txt\n"
                           "The address book (\\fB\\-\\-to book\\fR).\n"
                           ".SH ENVIRONMENT\n"
                           ".TP\n"
                           ".B CAPTIONDESK_DIR\n"
                           "The settings folder, when \\fB\\-\\-dir\\fR is not given.\n"
                           ".SH EXAMPLES\n"
                           ".nf\n"
                           "captionctl \\-\\-port /dev/ttyUSB0 scroll \"欢迎光临\"\n"
                           "captionctl \\-\\-to 3 static \"今日影讯\\\\n19:30\"\n"
                           "echo 欢迎 | captionctl \\-\\-port COM2 scroll \\-\n"
                           "captionctl \\-\\-port rfc2217://10.0.0.7:4001 status \\-\\-json\n"
                           "captionctl plan check news.json\n"
                           ".fi\n"
                           ".SH SEE ALSO\n"
                           ".BR captiondesk (1),\n"
                           ".BR captionsim (1)\n");
    return page;
}

// A value the completion answers with file names.
bool namesFile(const QString& value)
{
    // The decision rests only on the text of the value placeholder or the arguments description.
    // Anything containing "FILE", or ending in ".png", gets file-name completion; a placeholder
    // written another way gets none.
    return value.contains(QLatin1String("FILE")) || value.endsWith(QLatin1String(".png"));
}

QString bashCompletion()
{
    // "help" is seeded at the front because the command list does not contain it. @HELPED@ later
    // drops it with mid(1), so that "help <TAB>" offers only commands.
    QStringList globalNames, globalValued, commandNames{QStringLiteral("help")};
    for (const GlobalOption& g : globalOptions()) {
        globalNames << g.option.name;
        if (!g.shortName.isEmpty())
            globalNames << g.shortName;
        // Only long names of options that take a value are collected. In the script they become a
        // case pattern that skips the option's value word while it looks for the command; in
        // "--port COM2 scroll", COM2 is skipped and scroll is found.
        if (!g.option.value.isEmpty())
            globalValued << g.option.name;
    }
    QString cases;
    // Each visible command becomes one bash case arm. The arm sets the shell variables options,
    // valued, filevalued, subcommands and files, which the end of the script reads. Empty lists
    // leave their variable empty.
    for (const Command& c : commands()) {
        if (c.hidden)
            continue;
        commandNames << c.name;
        QStringList options, valued, fileValued;
        for (const Option& o : c.options) {
            options << o.name;
            if (!o.value.isEmpty())
                valued << o.name;
            // An option with no value never counts as file-valued, because an empty value contains
            // no "FILE". So filevalued is always a subset of valued.
            if (namesFile(o.value))
                fileValued << o.name;
        }
        cases += QStringLiteral("        %1)\n").arg(c.name);
        if (!options.isEmpty())
            cases += QStringLiteral("            options=\"%1\"\n").arg(options.join(u' '));
        if (!valued.isEmpty())
            cases += QStringLiteral("            valued=\"%1\"\n").arg(valued.join(u' '));
        if (!fileValued.isEmpty())
            cases += QStringLiteral("            filevalued=\"%1\"\n").arg(fileValued.join(u' '));
        if (!c.subcommands.isEmpty())
            cases += QStringLiteral("            subcommands=\"%1\"\n").arg(c.subcommands.join(u' '));
        // files=1 makes plain words complete as file names once any subcommand has been given, or
        // when the command has no subcommands.
        if (namesFile(c.arguments))
            cases += QStringLiteral("            files=1\n");
        cases += QStringLiteral("            ;;\n");
    }
    // This is a template with @NAME@ placeholders, filled by the replacements below. @CASES@ sits
    // directly before the esac that closes the command case, so the generated arms follow the help
    // arm.
    static const char kScript[] = R"script(# bash completion for captionctl, made from the declarations of its commands
# by `captionctl declarations bash-completion`: each command offers its own
# options and subcommands.

# --port: the COM names portmap.txt maps (as `captionctl ports` lists them),
# the serial device servers' forms and the serial devices present.
_captionctl_ports()
{
    local dir="" i
    for ((i = 1; i < cword; i++)); do
        [[ ${words[i]} == --dir ]] && dir=${words[i + 1]/#\~/$HOME}
    done
    local mapped
    mapped="$("${words[0]}" ${dir:+--dir "$dir"} ports 2>/dev/null | sed -n 's/^\(COM[0-9]*\) .*(portmap\.txt).*/\1/p')"
    local devices=() d
    for d in /dev/ttyUSB* /dev/ttyACM* /dev/ttyAMA* /dev/ttyXRUSB* /dev/rfcomm* /dev/serial/by-id/* /dev/serial/by-path/*; do
        [[ -e $d ]] && devices+=("$d")
    done
    COMPREPLY=($(compgen -W "$mapped tcp:// rfc2217:// ${devices[*]}" -- "$cur"))
}

_captionctl()
{
    local cur prev words cword
    _init_completion || return

    case $prev in
        --dir)
            _filedir -d
            return
            ;;
        --port)
            _captionctl_ports
            return
            ;;
        --baud)
            COMPREPLY=($(compgen -W "1200 2400 4800 9600 19200 38400 57600 115200" -- "$cur"))
            return
            ;;
        --to)
            COMPREPLY=($(compgen -W "all book" -- "$cur"))
            return
            ;;
        --encoding)
            COMPREPLY=($(compgen -W "utf-8 gbk" -- "$cur"))
            return
            ;;
    esac

    local global="@GLOBAL@"
    local command="" at=0 i
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            @GLOBALVALUED@) ((i++)) ;;
            -*) ;;
            *)
                command=${words[i]}
                at=$i
                break
                ;;
        esac
    done
    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "$global" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "@COMMANDS@" -- "$cur"))
        fi
        return
    fi

    local options="" valued="" filevalued="" subcommands="" files=""
    case $command in
        help)
            subcommands="@HELPED@"
            ;;
@CASES@    esac
    if [[ " $valued " == *" $prev "* ]]; then
        [[ " $filevalued " == *" $prev "* ]] && _filedir
        return
    fi
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options $global" -- "$cur"))
        return
    fi
    local given=0
    for ((i = at + 1; i < cword; i++)); do
        case ${words[i]} in
            @GLOBALVALUED@) ((i++)) ;;
            -*) [[ " $valued " == *" ${words[i]} "* ]] && ((i++)) ;;
            *) ((given++)) ;;
        esac
    done
    if [[ -n $subcommands && $given -eq 0 ]]; then
        COMPREPLY=($(compgen -W "$subcommands" -- "$cur"))
    elif [[ -n $files ]]; then
        _filedir
    fi
} &&
    complete -F _captionctl captionctl
)script";
    QString script = QString::fromUtf8(kScript);
    // The names are joined with " | " so they form a bash case alternation. With the current table
    // it reads "--dir | --port | --baud | --to | --encoding", and each of these consumes the next
    // word.
    script.replace(QStringLiteral("@GLOBALVALUED@"), globalValued.join(QStringLiteral(" | ")));
    // @GLOBAL@ is not a substring of @GLOBALVALUED@, so the two replacements do not interfere.
    script.replace(QStringLiteral("@GLOBAL@"), globalNames.join(u' '));
    script.replace(QStringLiteral("@COMMANDS@"), commandNames.join(u' '));
    script.replace(QStringLiteral("@HELPED@"), commandNames.mid(1).join(u' '));
    script.replace(QStringLiteral("@CASES@"), cases);
    return script;
}

// Writes the same declarations the help page, the manual page and the completion are built from,
// skipping hidden commands. Each command has its name, subcommands, arguments text, synopsis and
// options as name/value pairs.
QString declarationsJson()
{
    auto optionsOf = [](const QList<Option>& options) {
        QJsonArray list;
        for (const Option& o : options)
            list.append(QJsonObject{{"name", o.name}, {"value", o.value}});
        return list;
    };
    QJsonArray list;
    for (const Command& c : commands()) {
        if (c.hidden)
            continue;
        list.append(QJsonObject{{"name", c.name},
                                {"subcommands", QJsonArray::fromStringList(c.subcommands)},
                                {"arguments", c.arguments},
                                {"synopsis", c.synopsis()},
                                {"options", optionsOf(c.options)}});
    }
    // The global options are reduced to their Option part, --version and --help included. Their
    // short names are listed separately, because Option has no field for one.
    QList<Option> global;
    QJsonArray shortNames;
    for (const GlobalOption& g : globalOptions()) {
        global << g.option;
        if (!g.shortName.isEmpty())
            shortNames.append(g.shortName);
    }
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{"commands", list}, {"global", optionsOf(global)}, {"shortNames", shortNames}})
            .toJson(QJsonDocument::Indented));
}

} // namespace

// Returns nullopt for an unknown kind, which the caller turns into a usage message. Only the
// manual page uses version; the caller passes just the first word of the version string.
std::optional<QString> generated(const QString& kind, const QString& version)
{
    if (kind == QLatin1String("man"))
        return manPage(version);
    if (kind == QLatin1String("bash-completion"))
        return bashCompletion();
    if (kind == QLatin1String("json"))
        return declarationsJson();
    return std::nullopt;
}

} // namespace cli
