// The pages of captionctl help COMMAND and captionctl COMMAND --help.
#include <algorithm>

#include <QFileInfo>
#include <QHash>

#include "cli/cli.h"
#include "maintenance/readceilings.h"
#include "maintenance/service.h"

namespace cli {

namespace {

// The longest a read-back waits, whatever the line sends: at the slowest, a
// middle and the fastest rate where the rate matters.
QString ceilingText(const QString& name)
{
    using namespace readceilings;
    // Takes a function that maps a rate to milliseconds and formats the longest wait at 1200, 9600
    // and 115200 BPS.
    auto atRates = [](int (*ms)(int)) {
        return QStringLiteral("1200 BPS 时约 %1 秒，9600 BPS 时约 %2 秒，115200 BPS 时约 %3 秒")
            .arg(seconds(ms(1200)))
            .arg(seconds(ms(9600)))
            .arg(seconds(ms(115200)));
    };
    const QString lead = QStringLiteral("\n无论线路上收到什么，最长等待");
    const QString noise =
        QStringLiteral("\n收到的不是设备的应答（杂乱数据、不停的数据或两次读出不一致）时显示“应答无法识别”"
                       "和收到的字节，退出码为 1");
    // Only device-params, status, caption-data and diag get a ceiling text. Any other name gets an
    // empty string, so commandHelp adds nothing for it.
    if (name == QLatin1String("device-params"))
        return lead + QStringLiteral("约 %1 秒（依次试全部八种波特率）。").arg(seconds(DeviceParamsMs())) + noise +
               QStringLiteral("，不修改 BTL.TXT。");
    if (name == QLatin1String("status"))
        return lead + QStringLiteral("：") + atRates(StatusMs) + QStringLiteral("。") + noise + QStringLiteral("。");
    if (name == QLatin1String("caption-data"))
        return lead + QStringLiteral("：") + atRates(CaptionDataMs) + QStringLiteral("。") + noise +
               QStringLiteral("。");
    if (name == QLatin1String("diag")) {
        QString text = lead + QStringLiteral("：");
        // Writes one line per diagnostic selector, from 0 to kDiagnosticSelectors minus 1, with
        // its reply length and its wait at the slowest and fastest rates.
        for (int s = 0; s < kDiagnosticSelectors; ++s)
            text += QStringLiteral("\n  %1（%2 字节）：1200 BPS 时约 %3 秒，115200 BPS 时约 %4 秒")
                        .arg(s)
                        .arg(DiagnosticReplyLength(s))
                        .arg(seconds(DiagnosticMs(s, 1200)))
                        .arg(seconds(DiagnosticMs(s, 115200)));
        return text + noise + QStringLiteral("；1 字节的应答读两次，两次一致才相信。");
    }
    return {};
}

// Columns a terminal gives text: a Chinese character takes two.
int displayWidth(const QString& text)
{
    int width = 0;
    // Width is counted per UTF-16 unit, and every unit from U+1100 up counts as two columns. For
    // example "--dir 文件夹" is 6 + 3×2 = 12 columns.
    for (const QChar c : text)
        width += c.unicode() >= 0x1100 ? 2 : 1;
    return width;
}

// Name and value in a column, then the help; its further lines under the first.
QString optionLines(const QString& nameAndValue, const QString& help, int column)
{
    QString line = QStringLiteral("  ") + nameAndValue;
    if (help.isEmpty())
        return line + u'\n';
    // column counts from the start of the line, so the two leading spaces are subtracted, and at
    // least one space is kept even when the name is wider. With column 25, "--port 设备" (11
    // columns) gets 12 spaces, so its help starts at column 25.
    line += QString(std::max(1, column - 2 - displayWidth(nameAndValue)), u' ');
    // Every later line of the help is indented by column spaces, so it lines up under the first
    // line.
    return line + QString(help).replace(u'\n', u'\n' + QString(column, u' ')) + u'\n';
}

QString nameAndValue(const Option& o, const QString& shortName = {})
{
    // A given short name replaces the long name, so --quiet shows as "-q". The value placeholder
    // follows after one space.
    const QString name = shortName.isEmpty() ? o.name : shortName;
    return o.value.isEmpty() ? name : name + u' ' + o.value;
}

// What is wrong with the values of the global options, or nothing; a valid
// --encoding is taken for the text arguments.
QString checkAndApplyGlobalValues(const GlobalArgs& global)
{
    // A mistyped --dir would quietly start an empty folder and send with defaults.
    const QString dir = global.values.value(QStringLiteral("--dir"));
    // --dir is checked only when it is given. A value given as an empty string fails the isDir()
    // test too.
    if (global.values.contains(QStringLiteral("--dir")) && !QFileInfo(dir).isDir())
        return QStringLiteral("--dir 的文件夹“%1”不存在").arg(visible(dir));
    if (global.values.contains(QStringLiteral("--encoding"))) {
        const QString encoding = global.values.value(QStringLiteral("--encoding"));
        // A valid encoding is applied here, as a side effect, so it is in force before any command
        // reads its text arguments.
        const auto chosen = parseTextEncoding(encoding);
        if (!chosen)
            return QStringLiteral("--encoding 的值“%1”无效：应为 utf-8 或 gbk").arg(visible(encoding));
        setTextEncoding(*chosen);
    }
    // --to defaults to "all", so it is always checked. main later dereferences parseTargetOption's
    // result, relying on this check having passed.
    const QString to = global.values.value(QStringLiteral("--to"), QStringLiteral("all"));
    if (!parseTargetOption(to))
        return QStringLiteral("--to 的值“%1”无效：应为 all、book 或 0 到 255 的地址").arg(visible(to));
    return {};
}

} // namespace

const QList<GlobalOption>& globalOptions()
{
    // Each entry holds the option (name, Chinese value placeholder, Chinese help), a short name,
    // then the value and the help for the manual page in roff. The order of the table is the order
    // in the help page, the manual page and the completion.
    static const QList<GlobalOption> table{
        {{"--dir", "文件夹",
          "放 savefiles/ 和 data.txt 的程序文件夹（必须已经存在）；不给时依次用\n"
          "$CAPTIONDESK_DIR、便携副本所在的文件夹、~/.local/share/captiondesk（与窗口共用）"},
         {},
         "FOLDER",
         "The folder that holds \\fBsavefiles/\\fR and \\fBdata.txt\\fR (see FILES)."},
        {{"--port", "设备",
          "设备路径、COMn、tcp://主机:端口 或 rfc2217://主机:端口（串口服务器）；\n不给时用窗口中选的串口"},
         {},
         "DEVICE",
         "A device path, \\fBCOM\\fIn\\fR (through \\fIsavefiles/portmap.txt\\fR), "
         "\\fBtcp://\\fIHOST\\fB:\\fIPORT\\fR\nor \\fBrfc2217://\\fIHOST\\fB:\\fIPORT\\fR (a serial device server)."},
        {{"--baud", "波特率", "不给时用窗口中选的波特率"},
         {},
         "RATE",
         "The line's rate: 1200, 2400, 4800, 9600, 19200, 38400, 57600 or 115200."},
        {{"--to", "all|地址|book", "发给全部设备、一台设备或地址簿中打勾的设备"},
         {},
         "all|ADDRESS|book",
         "The machines addressed: every machine (default), one address from 0 to 255, or\n"
         "the checked entries of the address book."},
        {{"--yes", "", "需要确认的命令不再询问（不给时只显示问题，退出码 3）"},
         {},
         {},
         "Answer yes to the questions the window would ask (rate changes, factory reset, ...)."},
        {{"--quiet", "", "不显示进度和提示；消息、报告和错误照常打印"},
         "-q",
         {},
         "No progress and no notices; messages and reports still print."},
        {{"--encoding", "utf-8|gbk",
          "文字参数和标准输入的编码（默认按语言环境）；不是有效 UTF-8 的文字\n被拒绝，不会发送成问号"},
         {},
         "utf\\-8|gbk",
         "How text arguments and standard input are read (default: the locale's). Text that\n"
         "is not valid UTF\\-8 is refused, never sent as question marks."},
        {{"--version", "", "打印版本"}, {}, {}, "Print the program's version and exit."},
        {{"--help", "", "打印这一页；命令 --help 打印命令的说明"}, "-h", {}, "Print the list of commands and exit."},
    };
    return table;
}

const QList<ExitCode>& exitCodes()
{
    // Each entry holds the code, the Chinese text for the help pages and the English roff text for
    // the manual page.
    static const QList<ExitCode> table{
        {kDone, "完成", "Done."},
        {kFailed, "设备或线路失败（没有应答、串口打不开或中途断开、设备报告错误）",
         "A machine or the line failed, or a file could not be written."},
        {kUsage, "用法错误（未知命令或选项、值无效）", "The command line was wrong."},
        {kNeedsYes, "需要确认，但没有给出 --yes（什么也没做）",
         "The command needs a confirmation and \\fB\\-\\-yes\\fR was not given; nothing was sent."},
        {kNotRecorded, "已完成，但发送记录未能写入历史（原因见标准错误输出）",
         "Done, but the send's record could not be written to the history (a full disk,\n"
         "a link in the history's place); the reason is on standard error."},
    };
    return table;
}

QString globalHelp()
{
    // The usage line leaves out --version, --help and --encoding, but the option list below shows
    // every global option.
    QString usage = QStringLiteral("用法：captionctl");
    for (const GlobalOption& g : globalOptions()) {
        if (g.option.name != QLatin1String("--version") && g.option.name != QLatin1String("--help") &&
            g.option.name != QLatin1String("--encoding"))
            usage += QStringLiteral(" [%1]").arg(nameAndValue(g.option, g.shortName));
    }
    QString page = usage + QStringLiteral("\n                 命令 [参数...]\n"
                                          "      captionctl --version | --help | help 命令 | 命令 --help\n"
                                          "\n"
                                          "全局选项：\n");
    for (const GlobalOption& g : globalOptions()) {
        const QString shown = g.shortName.isEmpty() ? nameAndValue(g.option)
                                                    : g.shortName + QStringLiteral(", ") + nameAndValue(g.option);
        // Global options use a fixed help column of 25.
        page += optionLines(shown, g.option.help, 25);
    }
    page += optionLines(QStringLiteral("--"), QStringLiteral("选项到此为止，后面的都是文字，即使以 -- 开头"), 25);
    page += QStringLiteral("\n命令：\n");
    for (const Command& c : commands()) {
        if (c.hidden)
            continue;
        const QString synopsis = c.synopsis();
        page += QStringLiteral("  ") + c.name + (synopsis.isEmpty() ? QString() : u' ' + synopsis);
        // Only the first line of each command's description appears in the list of commands.
        page += QStringLiteral("\n      ") + c.what.section(u'\n', 0, 0) + u'\n';
    }
    page += u'\n' + exitCodeTable();
    return page;
}

QString exitCodeTable()
{
    QString table = QStringLiteral("退出码：\n");
    for (const ExitCode& e : exitCodes())
        table += QStringLiteral("  %1  %2\n").arg(e.code).arg(QString::fromUtf8(e.chinese));
    return table;
}

QString commandHelp(const Command& command)
{
    const QString synopsis = command.synopsis();
    QString page = QStringLiteral("用法：captionctl [全局选项] %1").arg(command.name);
    if (!synopsis.isEmpty())
        page += u' ' + synopsis;
    page += u'\n';
    // The ceiling text begins with its own line break, so it is appended directly after the
    // description.
    page += u'\n' + command.what + ceilingText(command.name) + u'\n';
    if (!command.options.isEmpty()) {
        page += QStringLiteral("\n选项：\n");
        // The help column is the widest name-and-value plus 4: the two leading spaces and a gap of
        // two. A widest entry of "--json" (6 columns) gives column 10, so help starts two spaces
        // after it.
        int column = 0;
        for (const Option& o : command.options)
            column = std::max(column, displayWidth(nameAndValue(o)) + 4);
        for (const Option& o : command.options)
            page += optionLines(nameAndValue(o), o.help, column);
    }
    if (!command.examples.isEmpty())
        page += QStringLiteral("\n例子：\n  ") + QString(command.examples).replace("\n", "\n  ") + u'\n';
    QStringList global;
    for (const GlobalOption& g : globalOptions()) {
        // --encoding is listed here, unlike in the usage line of the global page.
        if (g.option.name != QLatin1String("--version") && g.option.name != QLatin1String("--help"))
            global << nameAndValue(g.option, g.shortName);
    }
    page += QStringLiteral("\n全局选项：") + global.join(QStringLiteral("  ")) + QStringLiteral("\n\n");
    page += exitCodeTable();
    return page;
}

// Answers everything that needs no settings folder and no line, in this order: --version, --help,
// a parse error, invalid option values, a missing command, help pages and declarations. nullopt
// tells main to go on and run the command.
std::optional<int> runWithoutFolder(const GlobalArgs& global, const QString& version)
{
    QTextStream out(stdout);
    if (global.flags.contains(QStringLiteral("--version"))) {
        out << "captionctl " << version << Qt::endl;
        return kDone;
    }
    if (global.flags.contains(QStringLiteral("--help"))) {
        out << globalHelp();
        return kDone;
    }
    if (!global.error.isEmpty()) {
        QTextStream(stderr) << global.error << Qt::endl;
        return kUsage;
    }
    if (const QString error = checkAndApplyGlobalValues(global); !error.isEmpty()) {
        QTextStream(stderr) << error << Qt::endl;
        return kUsage;
    }
    if (global.command.isEmpty()) {
        QTextStream(stderr) << globalHelp();
        return kUsage;
    }
    // help [COMMAND], COMMAND --help: the page, without touching folder or line.
    if (global.command == QLatin1String("help") || asksForHelp(global.args)) {
        // "help" on its own prints the global page, "help X" prints X's page, and "X --help"
        // prints X's page as well.
        const QString verb = global.command == QLatin1String("help") ? global.args.value(0) : global.command;
        if (verb.isEmpty()) {
            out << globalHelp();
            return kDone;
        }
        if (const Command* command = findCommand(verb)) {
            out << commandHelp(*command);
            return kDone;
        }
        QTextStream(stderr) << QStringLiteral("未知命令 %1（captionctl help 列出全部命令）").arg(visible(verb))
                            << Qt::endl;
        return kUsage;
    }
    // Hidden: the files packaging makes from the declarations.
    if (global.command == QLatin1String("declarations")) {
        // Only the first word of the version string reaches the manual page title.
        const auto text = generated(global.args.value(0), version.section(u' ', 0, 0));
        if (!text) {
            QTextStream(stderr) << QStringLiteral("用法：captionctl declarations man|bash-completion|json") << Qt::endl;
            return kUsage;
        }
        out << *text;
        return kDone;
    }
    return std::nullopt;
}

} // namespace cli
