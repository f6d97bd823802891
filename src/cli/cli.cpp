/*
 * Runs the command-line side: printing operator messages, parsing global and per-command
 * arguments, keeping the command registry and decoding text arguments. CliOperator writes notices
 * and messages to standard error and reports to standard output, answering confirmations from
 * --yes. parseGlobalArgs separates global options from the command name and its arguments, which
 * Args checks against the command's declared options, keeping only the first error.
 * keepRawArguments must run before textArgument so an argument can be decoded again from its own
 * bytes.
 */
#include "cli/cli.h"

#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#endif

#include <QFile>
#include <QStringDecoder>

#include "text/codepage.h"

namespace cli {

namespace {
QTextStream& errStream()
{
    // One stream shared by every call; Qt::endl flushes it after each line.
    static QTextStream s(stderr);
    return s;
}

// A message as one block for the terminal: CR LF as line breaks, the title in front.
QString shown(const QString& text, const QString& title = {})
{
    QString lines = text;
    lines.replace("\r\n", "\n");
    return visible(title.isEmpty() ? lines : title + ": " + lines);
}
} // namespace

QString visible(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Cc: C0, DEL and C1; a line break and a tab are layout, not commands.
        if (c.category() == QChar::Other_Control && c != u'\n' && c != u'\t')
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QChar(u'0'));
        else
            out += c;
    }
    return out;
}

void CliOperator::showFileNotices()
{
    // Notices are taken from the folder as they are printed, so each shows once and before the
    // message that follows.
    for (const QString& notice : m_folder.takeNotices())
        errStream() << visible(notice) << Qt::endl;
}

void CliOperator::message(const QString& text, const QString& title, Icon icon)
{
    if (m_recorder)
        m_recorder->shown(title, text, icon == Icon::Critical);
    showFileNotices();
    errStream() << shown(text, title) << Qt::endl;
}

bool CliOperator::confirm(const QString& text, const QString& title, Icon, bool)
{
    if (m_recorder)
        m_recorder->asked();
    showFileNotices();
    // Without --yes the answer is no, and m_refused records that a question was declined.
    if (m_yes)
        return true;
    m_refused = true;
    errStream() << shown(text, title) << Qt::endl
                << QStringLiteral("（没有执行：要回答“是”，请加 --yes 再运行一次）") << Qt::endl;
    return false;
}

void CliOperator::busyNotice(const QString& text)
{
    showFileNotices();
    if (m_quiet)
        return;
    errStream() << shown(text) << Qt::endl;
}

void CliOperator::timedNotice(const QString& text, int)
{
    // The window holds its notice up for a while; a command line has nobody
    // to hold it for, so it says it once and goes on.
    if (m_recorder)
        m_recorder->shown({}, text, false);
    // Quiet mode hides only the terminal line; the recorder still gets the notice.
    if (m_quiet)
        return;
    errStream() << shown(text) << Qt::endl;
}

void CliOperator::progress(int done, int total, const QString& what)
{
    if (m_quiet)
        return;
    errStream() << QStringLiteral("%1/%2 %3").arg(done).arg(total).arg(shown(what)) << Qt::endl;
}

void CliOperator::report(const QString& title, const QString& text)
{
    if (m_recorder)
        m_recorder->shown(title, text, false);
    showFileNotices();
    // Only the report text reaches standard output, so it can be piped on its own; the title goes
    // to standard error.
    static QTextStream out(stdout);
    if (!title.isEmpty())
        errStream() << shown(title) << Qt::endl;
    out << shown(text) << Qt::endl;
}

void CliOperator::saveFailed(const QString& fileName)
{
    m_failedSaves << fileName;
    Operator::saveFailed(fileName);
}

Args::Args(const Command& command, const QStringList& args, QStringList operands)
    : m_command(command)
    , m_operands(std::move(operands))
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        const Option* option = command.option(a);
        // Unknown words starting with "--" are errors; any other unknown word, a single-dash one
        // included, is positional.
        if (!option) {
            if (a.startsWith(QLatin1String("--")) && m_error.isEmpty())
                m_error = QStringLiteral("未知选项 ") + a;
            else if (!a.startsWith(QLatin1String("--")))
                m_positional << a;
            continue;
        }
        if (option->value.isEmpty()) {
            m_flags.insert(a);
        } else if (i + 1 >= args.size()) {
            // Only the first error is kept, here and in every check below.
            if (m_error.isEmpty())
                m_error = a + QStringLiteral(" 后面缺少值");
        } else if (!m_values.contains(a)) {
            m_values.insert(a, args.at(++i));
        } else {
            // A repeated value option still consumes its value, so that value is not taken as
            // positional.
            ++i;
            if (m_error.isEmpty())
                m_error = a + QStringLiteral(" 只能给一次");
        }
    }
}

const Option* Args::declared(const QString& name)
{
    const Option* option = m_command.option(name);
    // A command asking for an option it does not declare would never get it:
    // the parser has already refused it as unknown.
    Q_ASSERT_X(option, "cli::Args", qPrintable(m_command.name + u' ' + name));
    // Without the assertion (release builds) an undeclared name becomes an ordinary error.
    if (!option && m_error.isEmpty())
        m_error = QStringLiteral("未知选项 ") + name;
    return option;
}

bool Args::flag(const QString& name)
{
    return declared(name) && m_flags.contains(name);
}

std::optional<QString> Args::value(const QString& name)
{
    if (!declared(name) || !m_values.contains(name))
        return std::nullopt;
    return m_values.value(name);
}

std::optional<int> Args::intValue(const QString& name, int lo, int hi)
{
    // An absent option gives nullopt without an error; only a present bad value sets one, as "17"
    // or "x" for the range 1 to 16.
    auto v = value(name);
    if (!v)
        return std::nullopt;
    bool ok = false;
    const int n = v->toInt(&ok);
    if (!ok || n < lo || n > hi) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("%1 的值应为 %2 到 %3 的整数").arg(name).arg(lo).arg(hi);
        return std::nullopt;
    }
    return n;
}

QString Context::commandUsage() const
{
    if (!command)
        return QStringLiteral("usage: captionctl");
    const QString synopsis = command->synopsis();
    return QStringLiteral("usage: captionctl ") + command->name + (synopsis.isEmpty() ? QString() : u' ' + synopsis);
}

int Context::usage(const QString& text)
{
    // "usage: captionctl VERB …" of a command is its synopsis; the page of
    // the command says the rest.
    static const QString english = QStringLiteral("usage: ");
    if (text.startsWith(english)) {
        const QString synopsis = text.mid(english.size());
        err << QStringLiteral("用法：") << visible(synopsis) << Qt::endl;
        const QStringList words = synopsis.split(u' ', Qt::SkipEmptyParts);
        // The first synopsis word naming a registered command gets the pointer to its help page.
        for (const QString& word : words) {
            if (findCommand(word)) {
                err << QStringLiteral("（captionctl help %1 显示这个命令的说明）").arg(word) << Qt::endl;
                break;
            }
        }
    } else {
        err << visible(text) << Qt::endl;
    }
    return kUsage;
}

void registerCommand(Command command)
{
    const_cast<std::vector<Command>&>(commands()).push_back(std::move(command));
}

const std::vector<Command>& commands()
{
    // Created on first use, so registration works from static initializers in any order.
    static std::vector<Command> list;
    return list;
}

const Command* findCommand(const QString& name)
{
    // The first command with the name wins; the pointer lasts only until a later registration may
    // reallocate the vector.
    for (const Command& c : commands()) {
        if (c.name == name)
            return &c;
    }
    return nullptr;
}

const Option* Command::option(const QString& optionName) const
{
    for (const Option& o : options) {
        if (o.name == optionName)
            return &o;
    }
    return nullptr;
}

QString Command::synopsis() const
{
    QStringList parts;
    if (!subcommands.isEmpty())
        parts << subcommands.join(u'|');
    if (!arguments.isEmpty())
        parts << arguments;
    QString choice;
    auto close = [&] {
        if (!choice.isEmpty())
            parts << u'[' + choice + u']';
        choice.clear();
    };
    // Consecutive options marked orPrevious share one bracket: --a, then --b marked orPrevious,
    // then --c with value N give "[--a|--b] [--c N]".
    for (const Option& o : options) {
        if (!o.orPrevious)
            close();
        else
            choice += u'|';
        choice += o.value.isEmpty() ? o.name : o.name + u' ' + o.value;
    }
    close();
    return parts.join(u' ');
}

GlobalArgs parseGlobalArgs(const QStringList& args)
{
    GlobalArgs g;
    QStringList rest;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("--")) {
            g.operands = args.mid(i + 1);
            break;
        }
        const GlobalOption* found = nullptr;
        for (const GlobalOption& o : globalOptions()) {
            // Long or short name matches; if several options match, the last in the list is used.
            if (a == o.option.name || (!o.shortName.isEmpty() && a == o.shortName))
                found = &o;
        }
        // --help and -h after a command name ask for that command's page.
        if (!found || (!rest.isEmpty() && a == QLatin1String("--help")) ||
            (!rest.isEmpty() && a == QLatin1String("-h"))) {
            rest << a;
            continue;
        }
        if (found->option.value.isEmpty()) {
            g.flags.insert(found->option.name);
            // --version and --help end parsing at once, leaving command and args empty.
            if (found->option.name == QLatin1String("--version") || found->option.name == QLatin1String("--help"))
                return g;
            continue;
        }
        if (i + 1 >= args.size()) {
            g.error = visible(a) + QStringLiteral(" 后面缺少值");
            return g;
        }
        g.values.insert(found->option.name, args.at(++i));
    }
    if (!rest.isEmpty()) {
        // The first non-global word is the command; with none, the first operand after "--" is
        // taken.
        g.command = rest.takeFirst();
    } else if (!g.operands.isEmpty()) {
        g.command = g.operands.takeFirst();
    }
    g.args = rest;
    // An empty value is a mistake (an unset shell variable), never a wish for the default.
    for (const char* name : {"--dir", "--port", "--baud"}) {
        const QString n = QLatin1String(name);
        if (g.values.contains(n) && g.values.value(n).isEmpty()) {
            g.error = n + QStringLiteral(" 的值不能为空");
            return g;
        }
    }
    return g;
}

bool asksForHelp(const QStringList& args)
{
    return args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"));
}

namespace {

TextEncoding g_encoding = localeTextEncoding();
QList<QByteArray> g_rawArguments;

} // namespace

void setTextEncoding(TextEncoding encoding)
{
    g_encoding = encoding;
}

TextEncoding textEncoding()
{
    return g_encoding;
}

std::optional<TextEncoding> parseTextEncoding(const QString& name)
{
    const QString n = name.trimmed().toLower();
    if (n == "gbk" || n == "cp936" || n == "gb2312" || n == "936")
        return TextEncoding::Gbk;
    if (n == "utf-8" || n == "utf8")
        return TextEncoding::Utf8;
    return std::nullopt;
}

TextEncoding localeTextEncoding()
{
#ifdef _WIN32
    // A pipe on Windows carries the system's code page (936 on a Chinese system).
    if (::GetACP() == 936)
        return TextEncoding::Gbk;
#endif
    // LC_ALL, else LC_CTYPE, else LANG, as the C library reads them.
    QByteArray locale = qgetenv("LC_ALL");
    if (locale.isEmpty())
        locale = qgetenv("LC_CTYPE");
    if (locale.isEmpty())
        locale = qgetenv("LANG");
    // "zh_CN.GBK" gives "gbk", so GBK; "zh_CN.UTF-8" gives UTF-8. Without a dot mid returns the
    // whole string, which the contains test sets aside.
    const QByteArray charset = locale.mid(locale.indexOf('.') + 1).toLower();
    if (locale.contains('.') && (charset.startsWith("gbk") || charset.startsWith("gb2312") ||
                                 charset.startsWith("gb18030") || charset.startsWith("cp936")))
        return TextEncoding::Gbk;
    return TextEncoding::Utf8;
}

void keepRawArguments(int argc, char** argv)
{
    // On Windows the list stays empty, so textArgument uses each argument as Qt decoded it.
    g_rawArguments.clear();
#ifdef _WIN32
    // Windows hands the program its arguments as Unicode already; the narrow
    // ones are a lossy copy in the system's code page.
    (void)argc;
    (void)argv;
    return;
#endif
    for (int i = 0; i < argc; ++i)
        g_rawArguments << QByteArray(argv[i]);
}

std::optional<QString> decodeText(const QByteArray& bytes)
{
    if (g_encoding == TextEncoding::Gbk)
        return cp936::decode(bytes);
    // Any invalid UTF-8 sequence refuses the whole text instead of replacing it.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> textArgument(Context& ctx, const QString& arg)
{
    std::optional<QString> decoded;
    QString from;
    if (arg == "-") {
        from = QStringLiteral("标准输入");
        QFile in;
        // No caption comes near this size. A longer input is cut here, unread
        // beyond, and the command's own length check then refuses it.
        constexpr qint64 kMaxStdinBytes = 256 * 1024;
        QByteArray bytes;
        if (in.open(stdin, QIODevice::ReadOnly))
            bytes = in.read(kMaxStdinBytes);
        decoded = decodeText(bytes);
        // A trailing line end of a piped text is not part of the caption.
        while (decoded && (decoded->endsWith('\n') || decoded->endsWith('\r')))
            decoded->chop(1);
    } else {
        from = QStringLiteral("参数");
        // The argument's own bytes: the locale's decoding has already turned
        // bytes it could not read into replacement characters.
        decoded = arg;
        for (const QByteArray& raw : std::as_const(g_rawArguments)) {
            // The raw bytes are found by comparing their locale decoding with the given string;
            // with no match the string is used as it stands.
            if (QString::fromLocal8Bit(raw) == arg) {
                decoded = decodeText(raw);
                break;
            }
        }
    }
    if (!decoded) {
        ctx.usage(from + QStringLiteral("不是 UTF-8 文本。GBK（代码页 936）编码的文本请加 --encoding gbk"));
        return std::nullopt;
    }
    QString text = *decoded;
    // A literal backslash-n becomes a line break, then CR LF, lone CR and LF all become CR LF:
    // "a\nb" typed with a backslash ends as "a", CR LF, "b".
    text.replace("\\n", "\n");
    text.replace("\r\n", "\n");
    text.replace('\r', '\n');
    text.replace("\n", "\r\n");
    return text;
}

std::optional<QString> characterOutsideGbk(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is tested as one character, a lone surrogate by itself.
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const QString character = text.mid(i, pair ? 2 : 1);
        if (pair)
            ++i;
        // The encoder's "?" marks a character GBK lacks, so a real question mark is skipped to
        // avoid a false hit.
        if (character != "?" && cp936::encode(character) == "?")
            return character;
    }
    return std::nullopt;
}

} // namespace cli
