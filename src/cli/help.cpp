// The pages of captionctl help COMMAND and captionctl COMMAND --help.
#include <QHash>
#include <QRegularExpression>

#include "cli/cli.h"
#include "maintenance/readceilings.h"
#include "maintenance/service.h"

namespace cli {

namespace {

// What a command does, its options and examples, in the operator's words.
// A command without an entry still gets its synopsis and the exit codes.
struct Page {
    const char* what;
    const char* options;
    const char* examples;
};

const QHash<QString, Page>& pages()
{
    static const QHash<QString, Page> table{
        {"switch",
         {"关闭（off）或恢复（on）--to 指定设备的字幕。", "",
          "captionctl --to all switch off\ncaptionctl --to 3 switch on"}},
        {"scan",
         {"依次询问地址簿（data.txt）中勾选的每台设备，打印扫描报告。\n"
          "有设备没有应答时退出码为 1；线路中断时打印已扫描部分的报告，退出码为 1。",
          "--json    以 JSON 打印结果（connected、silent、unasked、lineLost）",
          "captionctl scan\ncaptionctl -q scan --json"}},
        {"scroll",
         {"发送滚动字幕；不给文字时发送该模式保存的文字。文字为 - 时从标准输入读取。",
          "--small              小字幕\n--append             追加发送（默认刷新发送）\n"
          "--power-on           同时保存为开机字幕\n--auto-close SECONDS 若干秒后自动关闭",
          "captionctl scroll \"欢迎光临\"\necho 欢迎光临 | captionctl scroll -"}},
        {"static",
         {"发送静止字幕；不给文字时发送该模式保存的文字。",
          "--small  --spacing N  --offset N  --position N  --brightness N  --background N\n"
          "--power-on  --auto-close SECONDS",
          "captionctl static \"今日新闻\" --position 500"}},
        {"params",
         {"修改滚动字幕参数；没给出的参数取保存的值。",
          "--count N（0-24）--position N --brightness N --bar N\n"
          "--above N --below N --speed N --offset N --video N --fallback N --pause SECONDS\n"
          "--no-save  只发送，不保存",
          "captionctl params --count 3 --speed 5"}},
        {"video", {"选择视频源（0-7）。", "", "captionctl video 2"}},
        {"power-on-scroll", {"保存开机滚动字幕。", "--small  小字幕", "captionctl power-on-scroll \"欢迎\""}},
        {"raw",
         {"把十六进制字节作为一帧发送，打印应答。", "--reply N     等待的应答字节数\n--timeout MS  等待应答的时间",
          "captionctl raw 5A 5B 01 --reply 1"}},
        {"display", {"打开或关闭 --to 指定设备的显示功能。", "", "captionctl display scroll-off"}},
        {"restart", {"让 --to 指定的设备重新启动。", "", "captionctl --to 5 restart"}},
        {"power-on-items",
         {"选择显示项目，并保存为开机项目。", "--no-save  只发送，不保存为开机项目",
          "captionctl power-on-items scroll,logo"}},
        {"device-params",
         {"查找唯一连接着的设备的波特率、地址和版本（需要 --yes）。", "--json  以 JSON 打印",
          "captionctl --yes device-params --json"}},
        {"baud", {"把全部设备和电脑改为新的波特率（需要 --yes）。", "", "captionctl --yes baud 9600"}},
        {"write-address", {"给唯一连接着的设备写入新地址（需要 --yes）。", "", "captionctl --yes write-address 12"}},
        {"factory-reset",
         {"恢复出厂设置：删除开机字幕和/或设置波特率（需要 --yes）。",
          "--delete-power-on  删除开机字幕\n--rate RATE        设置波特率",
          "captionctl --yes factory-reset --delete-power-on --rate 115200"}},
        {"status", {"读取 --to 指定设备的显示状态。", "--json  以 JSON 打印", "captionctl --to 3 status --json"}},
        {"static-caption",
         {"读取 --to 指定设备的静止字幕。", "--json  以 JSON 打印", "captionctl --to 3 static-caption"}},
        {"picture",
         {"从图片文件发送静止图片或台标（- 从标准输入读取）。",
          "--power-on | --logo  开机图片 | 台标（台标需要 --yes）\n--offset --position --brightness "
          "--background --grey --time\n--dry-run  只检查，不发送\n--preview OUT.png  保存预览",
          "captionctl picture logo.bmp --logo --yes"}},
        {"picture-text",
         {"把文字画成静止图片或台标发送。",
          "--font NAME --dots N --spacing --shift --heighten --no-bold --vertical\n"
          "--power-on | --logo --dry-run --preview OUT.png",
          "captionctl picture-text \"新闻频道\" --dry-run --preview a.png"}},
        {"picture-display",
         {"移动静止图片或修改它的显示参数。", "--offset --position --brightness --background --dry-run",
          "captionctl picture-display --position 400"}},
        {"message",
         {"把文字画成滚动图片信息发送。",
          "--small --slot 1-30 --font NAME --zoom --shift --bold --no-show\n"
          "--dry-run --preview OUT.png",
          "captionctl message \"通知\" --slot 2"}},
        {"message-picture",
         {"从图片文件发送滚动图片信息。", "--small --slot 1-30 --no-show --dry-run --preview OUT.png",
          "captionctl message-picture info.bmp"}},
        {"ports",
         {"列出 COM1..COM12 对应的设备（portmap.txt）和本机的串口设备。",
          "--json             以 JSON 打印\n--set COMn=DEVICE  把 COMn 对应到设备，写入 portmap.txt",
          "captionctl ports\ncaptionctl ports --set COM1=/dev/ttyUSB0"}},
        {"font-download",
         {"给全部设备下载字库（需要 --yes）；Ctrl+C 在两块之间取消。",
          "--start-only   只做第一步\n--blocks-only  只做第二步\n--check        只检查字库文件",
          "captionctl --yes font-download HZK.bin"}},
        {"diag", {"读取诊断信息（0-4）。", "--json  以 JSON 打印", "captionctl --to 3 diag 0 --json"}},
        {"caption-data", {"读取 --to 指定设备的字幕数据。", "--json  以 JSON 打印", "captionctl --to 3 caption-data"}},
        {"video-test", {"发送视频测试项（0-10）。", "", "captionctl video-test 0"}},
        {"model", {"设置产品型号（0-2）；不给数字时打印保存的型号。", "", "captionctl model 1"}},
    };
    return table;
}

// One line on each command that has no page of its own, for the list of commands.
const QHash<QString, const char*>& summaries()
{
    static const QHash<QString, const char*> table{
        {"glyph", "用 gai.txt 的字模修改一个字（modify），或用 backup_char.txt 恢复（restore）。"},
        {"history", "列出程序文件夹中记下的发送（计划、窗口和 captionctl 的）。"},
        {"plan", "check：检查计划（文件、文字、速率、重叠）并列出今后 24 "
                 "小时内的发送，不发送；run：按计划发送，直到收到 SIGTERM。"},
        {"where", "显示与窗口共用的程序文件夹和帮助文件所在的文件夹。"},
    };
    return table;
}

// The longest a read-back waits, whatever the line sends: at the slowest, a
// middle and the fastest rate where the rate matters.
QString ceilingText(const QString& name)
{
    using namespace readceilings;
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

// What a command does, in one line: the first line of its page.
QString summaryOf(const Command& command, const QString& englishSummary)
{
    const auto page = pages().constFind(command.name);
    if (page != pages().cend())
        return QString::fromUtf8(page->what).section(u'\n', 0, 0);
    const auto line = summaries().constFind(command.name);
    return line != summaries().cend() ? QString::fromUtf8(*line) : englishSummary;
}

} // namespace

QString globalHelp()
{
    QString page = QStringLiteral(
        "用法：captionctl [--dir 文件夹] [--port 设备] [--baud 波特率] [--to all|地址|book] [--yes] [-q]\n"
        "                 命令 [参数...]\n"
        "      captionctl --version | --help | help 命令 | 命令 --help\n"
        "\n"
        "全局选项：\n"
        "  --dir 文件夹           放 savefiles/ 和 data.txt 的程序文件夹（必须已经存在）；不给时依次用\n"
        "                         $CAPTIONDESK_DIR、便携副本所在的文件夹、~/.local/share/captiondesk（与窗口共用）\n"
        "  --port 设备            设备路径、COMn、tcp://主机:端口 或 rfc2217://主机:端口（串口服务器）；\n"
        "                         不给时用窗口中选的串口\n"
        "  --baud 波特率          不给时用窗口中选的波特率\n"
        "  --to all|地址|book     发给全部设备、一台设备或地址簿中打勾的设备\n"
        "  --yes                  需要确认的命令不再询问（不给时只显示问题，退出码 3）\n"
        "  -q                     不显示进度和提示；消息、报告和错误照常打印\n"
        "  --encoding utf-8|gbk   文字参数和标准输入的编码（默认按语言环境）；不是有效 UTF-8 的文字\n"
        "                         被拒绝，不会发送成问号\n"
        "  --                     选项到此为止，后面的都是文字，即使以 -- 开头\n"
        "\n"
        "命令：\n");
    // A synopsis is the arguments, a run of blanks, then what the command does.
    static const QRegularExpression gap(QStringLiteral("\\s{3,}"));
    for (const Command& c : commands()) {
        const QStringList parts = c.synopsis.trimmed().split(gap);
        page += QStringLiteral("  ") + c.name;
        if (parts.size() > 1 && !parts.first().isEmpty())
            page += u' ' + parts.first();
        page += QStringLiteral("\n      ") + summaryOf(c, parts.mid(parts.size() > 1 ? 1 : 0).join(u' ')) + u'\n';
    }
    page += u'\n' + exitCodeTable();
    return page;
}

QString exitCodeTable()
{
    return QStringLiteral("退出码：\n"
                          "  0  完成\n"
                          "  1  设备或线路失败（没有应答、串口打不开或中途断开、设备报告错误）\n"
                          "  2  用法错误（未知命令或选项、值无效）\n"
                          "  3  需要确认，但没有给出 --yes（什么也没做）\n"
                          "  4  已完成，但发送记录未能写入历史（原因见标准错误输出）\n");
}

QString commandHelp(const Command& command)
{
    static const QRegularExpression gap(QStringLiteral("\\s{3,}"));
    const QStringList parts = command.synopsis.trimmed().split(gap);
    QString page = QStringLiteral("用法：captionctl [全局选项] %1").arg(command.name);
    if (parts.size() > 1 && !parts.first().isEmpty())
        page += u' ' + parts.first();
    page += u'\n';
    const auto found = pages().constFind(command.name);
    page += u'\n' + (found != pages().cend() ? QString::fromUtf8(found->what) : parts.value(parts.size() > 1 ? 1 : 0)) +
            ceilingText(command.name) + u'\n';
    if (found != pages().cend()) {
        if (*found->options)
            page += QStringLiteral("\n选项：\n  ") + QString::fromUtf8(found->options).replace("\n", "\n  ") + u'\n';
        page += QStringLiteral("\n例子：\n  ") + QString::fromUtf8(found->examples).replace("\n", "\n  ") + u'\n';
    }
    page += QStringLiteral("\n全局选项：--dir FOLDER  --port DEVICE  --baud RATE  --to all|ADDRESS|book  --yes  -q"
                           "  --encoding utf-8|gbk\n\n");
    page += exitCodeTable();
    return page;
}

} // namespace cli
