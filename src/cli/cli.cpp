#include "cli/cli.h"

#include <cstdio>

#include <QFile>

namespace cli {

namespace {
QTextStream& errStream()
{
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
    for (const QString& notice : m_folder.takeNotices())
        errStream() << visible(notice) << Qt::endl;
}

void CliOperator::message(const QString& text, const QString& title, Icon icon)
{
    showFileNotices();
    if (icon == Icon::Critical || icon == Icon::Warning)
        m_sawError = true;
    errStream() << shown(text, title) << Qt::endl;
}

bool CliOperator::confirm(const QString& text, const QString& title, Icon, bool)
{
    showFileNotices();
    if (m_yes)
        return true;
    m_refused = true;
    errStream() << shown(text, title) << Qt::endl << "(refused: run again with --yes to answer Yes)" << Qt::endl;
    return false;
}

void CliOperator::busyNotice(const QString& text)
{
    showFileNotices();
    errStream() << shown(text) << Qt::endl;
}

void CliOperator::timedNotice(const QString& text, int)
{
    // The window holds its notice up for a while; a command line has nobody
    // to hold it for, so it says it once and goes on.
    errStream() << shown(text) << Qt::endl;
}

void CliOperator::progress(int done, int total, const QString& what)
{
    errStream() << QStringLiteral("%1/%2 %3").arg(done).arg(total).arg(shown(what)) << Qt::endl;
}

void CliOperator::report(const QString& title, const QString& text)
{
    showFileNotices();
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

bool Args::flag(const QString& name)
{
    return m_args.removeAll(name) > 0;
}

std::optional<QString> Args::value(const QString& name)
{
    const qsizetype i = m_args.indexOf(name);
    if (i < 0)
        return std::nullopt;
    if (i + 1 >= m_args.size()) {
        m_error = name + " needs a value";
        m_args.removeAt(i);
        return std::nullopt;
    }
    const QString v = m_args.at(i + 1);
    m_args.remove(i, 2);
    return v;
}

std::optional<int> Args::intValue(const QString& name, int lo, int hi)
{
    auto v = value(name);
    if (!v)
        return std::nullopt;
    bool ok = false;
    const int n = v->toInt(&ok);
    if (!ok || n < lo || n > hi) {
        m_error = QStringLiteral("%1 takes a whole number from %2 to %3").arg(name).arg(lo).arg(hi);
        return std::nullopt;
    }
    return n;
}

bool Args::ok() const
{
    if (!m_error.isEmpty())
        return false;
    for (const QString& a : m_args) {
        if (a.startsWith("--"))
            return false;
    }
    return true;
}

QString Args::error() const
{
    if (!m_error.isEmpty())
        return m_error;
    for (const QString& a : m_args) {
        if (a.startsWith("--"))
            return "unknown option " + a;
    }
    return {};
}

int Context::usage(const QString& text)
{
    err << visible(text) << Qt::endl;
    return kUsage;
}

void registerCommand(Command command)
{
    const_cast<std::vector<Command>&>(commands()).push_back(std::move(command));
}

const std::vector<Command>& commands()
{
    static std::vector<Command> list;
    return list;
}

QString textArgument(const QString& arg)
{
    QString text = arg;
    if (arg == "-") {
        QFile in;
        // No caption comes near this size. A longer input is cut here, unread
        // beyond, and the command's own length check then refuses it.
        constexpr qint64 kMaxStdinBytes = 256 * 1024;
        if (in.open(stdin, QIODevice::ReadOnly))
            text = QString::fromUtf8(in.read(kMaxStdinBytes));
        // A trailing line end of a piped text is not part of the caption.
        while (text.endsWith('\n') || text.endsWith('\r'))
            text.chop(1);
    }
    text.replace("\\n", "\n");
    text.replace("\r\n", "\n");
    text.replace('\r', '\n');
    text.replace("\n", "\r\n");
    return text;
}

} // namespace cli
