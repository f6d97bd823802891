/*
 * Keeps the scroll parameter panel's values in GDCS.txt as eleven two-digit hex fields and sends
 * them to the machine. GdcsText and ParseGdcs are inverses over the stored fields, and ParseGdcs
 * refuses any value outside its list's range. SendScrollParameters writes the file when save is
 * set, then sends the header and, after a pause, the thirteen bytes built by ScrollParameterBytes.
 * SelectVideoSource writes its frame's header and queue separately, draining the output after
 * each.
 */
#include "captions/scrollparams.h"

#include <cctype>

#include <QStringList>

#include "captions/captiontiming.h"
#include "operator/operator.h"
#include "link/seriallink.h"
#include "link/timing.h"
#include "protocol/framebuilder.h"
#include "settings/settingsfolder.h"

namespace {

// Only the low eight bits are kept, which is why GdcsText passes the position's high byte on its
// own; 555 gives "2B".
QString hex2(int value)
{
    return QStringLiteral("%1").arg(value & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

QString GdcsText(const ScrollParameters& p)
{
    // Position takes two fields, high then low, giving 22 digits in all; with the defaults the
    // text starts "18022B" (count 24, position 555).
    return hex2(p.count) + hex2(p.position >> 8) + hex2(p.position) + hex2(p.brightness) + hex2(p.background) +
           hex2(p.above) + hex2(p.below) + hex2(p.speed) + hex2(p.offset) + hex2(p.video) + hex2(p.fallback);
}

std::optional<ScrollParameters> ParseGdcs(const QString& text, const ScrollParameters& base)
{
    if (text.size() != 22)
        return std::nullopt;
    for (QChar c : text) {
        if (!isxdigit(c.toLatin1()) || c.unicode() > 0x7F)
            return std::nullopt;
    }
    int v[11] = {};
    for (int i = 0; i < 11; ++i)
        v[i] = text.mid(i * 2, 2).toInt(nullptr, 16);
    ScrollParameters p = base;
    p.count = v[0];
    p.position = v[1] * 256 + v[2];
    p.brightness = v[3];
    p.background = v[4];
    p.above = v[5];
    p.below = v[6];
    p.speed = v[7];
    p.offset = v[8];
    p.video = v[9];
    p.fallback = v[10];
    // The limits are the panel lists' sizes plus 590 for the position; no value can be negative,
    // since each comes from two hex digits.
    if (p.count > 24 || p.position > 590 || p.brightness > 5 || p.background > 16 || p.above > 45 || p.below > 45 ||
        p.speed > 15 || p.offset > 63 || p.video > 7 || p.fallback > 18)
        return std::nullopt;
    return p;
}

std::optional<ScrollParameters> LoadScrollParameters(const SettingsFolder& folder, const ScrollParameters& base)
{
    const auto lines = folder.lines(folder.savePath(QString::fromLatin1(kScrollParametersFile)));
    if (!lines)
        return std::nullopt;
    // Lines are joined with nothing between them, so the 22 digits may be split over several
    // lines.
    return ParseGdcs(lines->join(QString()), base);
}

ScrollParameters DefaultScrollLists(const ScrollParameters& boxes)
{
    // Only position, pause and save come from the boxes; every list returns to its default.
    ScrollParameters p;
    p.position = boxes.position;
    p.pause = boxes.pause;
    p.save = boxes.save;
    return p;
}

QByteArray ScrollParameterBytes(const ScrollParameters& p)
{
    // Brightness entries 4 and 5 go out as 3 and 2, with the background forced to 13 whatever its
    // list shows.
    const bool fixedLook = p.brightness == 4 || p.brightness == 5;
    int brightness = p.brightness;
    if (p.brightness == 4)
        brightness = 3;
    else if (p.brightness == 5)
        brightness = 2;
    QByteArray b;
    // With the defaults the bytes are 26, 2, 43, 2, 3, 25, 12, 11, 4, 112, 15, 0, 30: count plus
    // 2, offset times 4, fallback's low three bits above the video, then fallback times 2 plus the
    // save bit.
    b += static_cast<char>(p.count + 2);
    b += static_cast<char>(p.position >> 8);
    b += static_cast<char>(p.position & 0xFF);
    b += static_cast<char>(brightness);
    b += static_cast<char>(fixedLook ? 13 : p.background);
    b += static_cast<char>(p.above);
    b += static_cast<char>(p.below);
    b += static_cast<char>(p.speed);
    b += static_cast<char>(p.offset * 4);
    b += static_cast<char>(p.video + (p.fallback & 7) * 16);
    b += static_cast<char>(p.fallback * 2 + (p.save ? 1 : 0));
    b += static_cast<char>((p.pause >> 8) & 0xFF);
    b += static_cast<char>(p.pause & 0xFF);
    return b;
}

std::optional<QString> CheckScrollPositionForSend(const QString& positionBox)
{
    if (positionBox.isEmpty())
        return QStringLiteral("滚动垂直位置的参数不能为空");
    return std::nullopt;
}

QByteArray BuildScrollParametersHeader(const TargetSelection& target)
{
    return protocol::FrameBuilder(target, protocol::Command::ScrollParameters).queueCount().withQueue();
}

bool SendScrollParameters(SerialLink& link, Operator& op, const SettingsFolder& folder, const ScrollParameters& p,
                          const TargetSelection& target)
{
    // The file is written before the port opens, so it is kept even when the port fails; a failed
    // write is only reported.
    folder.ensureSaveDir();
    if (p.save) {
        const QString name = QString::fromLatin1(kScrollParametersFile);
        if (!SettingsFolder::writeText(folder.savePath(name), GdcsText(p)))
            op.saveFailed(name);
    }
    if (!link.openPort(op))
        return false;
    bool ok = link.writeFrame(BuildScrollParametersHeader(target));
    if (ok) {
        timing::sleepMs(captiontiming::kScrollParamsPauseMs);
        ok = link.writeFrame(ScrollParameterBytes(p));
    }
    if (ok)
        op.timedNotice(QStringLiteral("设置完成！"), captiontiming::kShortNoticeMs);
    link.closePort();
    return ok;
}

protocol::FrameBuilder BuildVideoSourceFrame(const TargetSelection& target, int source)
{
    protocol::FrameBuilder frame(target, protocol::Command::VideoSource);
    frame.byte(static_cast<quint8>(source)).queueCount();
    return frame;
}

bool SelectVideoSource(SerialLink& link, Operator& op, const TargetSelection& target, int source)
{
    if (!link.openPort(op))
        return false;
    const protocol::FrameBuilder frame = BuildVideoSourceFrame(target, source);
    bool ok = link.writeFrame(frame.header());
    if (ok)
        link.waitOutputDrained();
    // A frame without queue bytes needs only the header write.
    if (ok && !frame.queue().isEmpty()) {
        ok = link.writeFrame(frame.queue());
        if (ok)
            link.waitOutputDrained();
    }
    if (ok)
        op.timedNotice(QStringLiteral("操作完成"), captiontiming::kShortNoticeMs);
    link.closePort();
    return ok;
}
