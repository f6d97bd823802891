/*
 * Turns a picture file or the editor's text into a PreparedPicture (raster, ink rule, packed rows,
 * or a refusal), reads the typed display fields into a PictureLook, builds the frames and sends
 * them over a SerialLink while keeping the operator informed. A download runs in a fixed order:
 * refuse a bad picture, read the fields, resolve the target, build the writes, then either hand
 * them to the dry run or open the port, send header and data with pauses and close it.
 * SetStaticPictureDisplay follows the same path with the display frame and no picture. The busy
 * notice is hidden before every message box and on every early return.
 */
#include "graphics/staticpicture.h"

#include <algorithm>

#include "protocol/colourbyte.h"
#include "graphics/picturechecks.h"
#include "operator/relayoperator.h"
#include "link/seriallink.h"
#include "link/timing.h"
#include "protocol/framebuilder.h"
#include "protocol/framelayouts.h"

namespace {

// Shown as the timed completion notice by both the download and the display change.
const QString kDone = QStringLiteral("操作完成");

// Same limits as FilePictureLimits, but checked on the rendered raster; the product is taken in
// qint64 so it cannot overflow, and 896 x 296 = 265216 passes while 896 x 297 fails on pixels
// alone.
QString textPictureLimits(int width, int height)
{
    if (width > kStaticMaxWidth)
        return QStringLiteral("单行字符转换成图片后宽度太大，不能大于896像素");
    if (height > kStaticMaxHeight)
        return QStringLiteral("字符转换成图片后图片的高度不能大于560线");
    if (qint64(width) * height > kStaticMaxPixels)
        return QStringLiteral("字符转换成图片后图片太大了，图片的最大像素不能大于265216像素");
    return {};
}

// The notice box goes before any message the target's resolution shows.
class NoticeHiddenFirst final : public RelayOperator {
public:
    using RelayOperator::RelayOperator;
    // Hides the busy notice first so the box is not covered by it.
    void message(const QString& text, const QString& title, Icon icon) override
    {
        inner().hideNotice();
        inner().message(text, title, icon);
    }
    // Same as message: the notice goes before the question is asked, and the answer is passed back
    // unchanged.
    bool confirm(const QString& text, const QString& title, Icon icon, bool defaultYes) override
    {
        inner().hideNotice();
        return inner().confirm(text, title, icon, defaultYes);
    }
};

} // namespace

// Mode 4 gives kind 1, mode 6 gives kind 0, and every other mode, unknown ones included, gives
// kind 2 with the power-on flag set.
PictureKind StaticPictureKind(int sendMode)
{
    switch (sendMode) {
    case 4: return {1, 0};
    case 6: return {0, 0};
    default: return {2, 1};
    }
}

// Checked on the file's own size; since 896 is a multiple of 16, a width within the limit stays
// within it after StretchToWidth rounds up.
QString FilePictureLimits(int width, int height)
{
    if (width > kStaticMaxWidth)
        return QStringLiteral("图片的宽度不能大于896像素");
    if (height > kStaticMaxHeight)
        return QStringLiteral("图片的高度不能大于560线");
    if (qint64(width) * height > kStaticMaxPixels)
        return QStringLiteral("这张图片太大了，图片的最大像素不能大于265216像素");
    return {};
}

PreparedPicture PrepareFilePicture(const PictureFile& file, int grey)
{
    PreparedPicture p;
    // The rule is set before decoding, so even a refused picture carries the rule its grey value
    // gives.
    p.rule = InkRule::forGrey(grey);
    PictureLoad load = DecodePicture(file, FilePictureLimits);
    if (!load.raster) {
        p.refusal = load.refusal;
        return p;
    }
    // Stretching makes the width a multiple of 16, which satisfies PackRows's multiple-of-8 rule
    // and lets the header send width / 8 as whole bytes.
    p.raster = StretchToWidth(*load.raster);
    p.data = PackRows(p.raster, p.rule);
    return p;
}

PreparedPicture PrepareTextPicture(const TextPictureInput& in, const GlyphPainter& glyphs)
{
    PreparedPicture p;
    p.rule = InkRule::notWhite();
    // A text that is only one CR LF counts as empty too.
    if (in.text.isEmpty() || in.text == QStringLiteral("\r\n")) {
        p.refusal = QStringLiteral("输入信息不能为空");
        return p;
    }
    // Characters the font cannot draw are refused before anything is rendered.
    if (const QString missing = glyphs.missingCharacters(in.text, in.font); !missing.isEmpty()) {
        p.refusal = MissingCharactersRefusal(missing);
        return p;
    }
    p.raster = RenderTextPicture(in, glyphs);
    // A width of 0 is how RenderTextPicture reports that no ink was drawn.
    if (p.raster.width == 0) {
        p.refusal = QStringLiteral("字符转换成图片后没有可显示的点，请检查字符、字体和字符点阵");
        return p;
    }
    // The refusal is empty when the limits pass, so ok() decides whether the rows are packed.
    p.refusal = textPictureLimits(p.raster.width, p.raster.height);
    if (p.ok())
        p.data = PackRows(p.raster, p.rule);
    return p;
}

// Non-numbers give 0 and numbers are clamped to ±650; through InkRule::forGrey, 650 moves the
// threshold to 14041088 + 650 x 4096 = 16703488.
int GreyValue(const QString& text)
{
    const auto v = FieldNumber(text);
    return v ? int(std::clamp<qint64>(*v, -650, 650)) : 0;
}

// Fields are checked in order (offset, position, display time, brightness and background) and the
// first failing one sets the refusal, which is written only when a pointer is given.
std::optional<PictureLook> ReadPictureLook(const PictureDisplayFields& f, int sendMode, QString* refusal)
{
    auto fail = [&](const QString& text) {
        if (refusal)
            *refusal = text;
        return std::nullopt;
    };
    PictureLook look;
    const auto offset = FieldNumber(f.offset);
    if (!offset || *offset < 0 || *offset > 255)
        return fail(QStringLiteral("水平偏移应为0～255之间的整数"));
    const auto position = FieldNumber(f.position);
    // The position must be a non-negative number and must also pass CheckPicturePosition.
    if (!position || *position < 0 || !CheckPicturePosition(f.position).accepted)
        return fail(QStringLiteral("垂直位移应为0～590之间的整数"));
    // An empty or blank display time counts as 0 seconds.
    const auto seconds = f.displayTime.trimmed().isEmpty() ? std::optional<qint64>(0) : FieldNumber(f.displayTime);
    if (!seconds || *seconds < 0 || !CheckPictureDisplayTime(f.displayTime).accepted)
        return fail(QStringLiteral("定时时间必须为十进制数"));
    // Brightness must be an index from 0 to 9 and background an index from 0 to 16.
    if (f.brightness < 0 || f.brightness > 9 || f.background < 0 || f.background > 16)
        return fail(QStringLiteral("亮度或背景的选择无效"));
    look.offset = quint8(*offset);
    look.position = int(*position);
    look.seconds = int(*seconds);
    look.colour = BrightnessBackgroundByte(f.brightness, f.background);
    look.kind = StaticPictureKind(sendMode);
    return look;
}

// Returns exactly two writes, the header frame with its queue and then the packed rows, and
// DownloadStaticPicture reads them as at(0) and at(1).
QList<QByteArray> StaticPictureWrites(const TargetSelection& target, const PreparedPicture& p, const PictureLook& look)
{
    protocol::FrameBuilder f(target, protocol::Command::StaticPicture);
    protocol::StaticPictureHeader header;
    // A width of 896 gives 112 bytes, which fits the quint8.
    header.widthBytes = quint8(p.raster.width / 8);
    header.height = p.raster.height;
    header.offset = look.offset;
    header.position = look.position;
    header.look = look.colour;
    header.kind = look.kind.kind;
    header.powerOn = look.kind.powerOnFlag;
    header.seconds = look.seconds;
    header.write(f);
    return {f.withQueue(), p.data};
}

QList<QByteArray> PictureDisplayWrites(const TargetSelection& target, const PictureLook& look)
{
    protocol::FrameBuilder f(target, protocol::Command::StaticPictureDisplay);
    f.byte(look.offset).word(look.position).byte(look.colour).byte(look.kind.kind).byte(1).queueCount();
    QList<QByteArray> writes{f.header()};
    // The queue is sent as a second write only when the builder holds one.
    if (!f.queue().isEmpty())
        writes << f.queue();
    return writes;
}

bool DownloadStaticPicture(SerialLink& link, Operator& op, const StaticPictureSend& in)
{
    // The busy notice goes up first, so each failure path below hides it before returning.
    op.busyNotice(QString::fromUtf8(kPictureSendingNotice));
    if (!in.picture.ok()) {
        op.hideNotice();
        op.message(in.picture.refusal, QString(), Operator::Icon::None);
        return false;
    }
    QString refusal;
    const auto look = ReadPictureLook(in.fields, in.sendMode, &refusal);
    if (!look) {
        op.hideNotice();
        op.message(refusal, QStringLiteral("错误"), Operator::Icon::Critical);
        return false;
    }
    // ResolveTarget talks to the operator through this wrapper so its messages appear only after
    // the busy notice is gone.
    NoticeHiddenFirst noticeFirst(op);
    const auto target = ResolveTarget(in.addressing, noticeFirst);
    if (!target) {
        op.hideNotice();
        return false;
    }
    const QList<QByteArray> writes = StaticPictureWrites(*target, in.picture, *look);
    // A dry run stores the writes and opens no port.
    if (in.dryRun) {
        op.hideNotice();
        *in.dryRun = writes;
        return true;
    }
    if (!link.openPort(op)) {
        op.hideNotice();
        return false;
    }
    // File pictures wait 10 ms before the first write as well as between writes; text pictures
    // wait 20 ms between writes only.
    const int pause = in.fromText ? kPictureTextPauseMs : kPictureFilePauseMs;
    if (!in.fromText)
        timing::sleepMs(pause);
    // The packed rows are sent only after the header write succeeded.
    bool ok = link.writeFrame(writes.at(0));
    if (ok) {
        timing::sleepMs(pause);
        ok = link.writeFrame(writes.at(1));
    }
    if (ok) {
        // The countdown starts only for a positive display time and only when a callback was
        // given.
        if (look->seconds > 0 && in.countdown)
            in.countdown(look->seconds);
        op.timedNotice(kDone, kPictureDoneNoticeMs);
    } else {
        op.hideNotice();
    }
    // The port is closed whether or not the writes succeeded.
    link.closePort();
    return ok;
}

bool SetStaticPictureDisplay(SerialLink& link, Operator& op, const PictureDisplaySend& in)
{
    QString refusal;
    PictureDisplayFields fields = in.fields;
    // The display time is forced to 0 so that whatever is typed there cannot block this change.
    fields.displayTime = QStringLiteral("0"); // not part of this frame
    const auto look = ReadPictureLook(fields, in.sendMode, &refusal);
    if (!look) {
        op.message(refusal, QStringLiteral("错误"), Operator::Icon::Critical);
        return false;
    }
    // No busy notice is up here, so the operator is passed in directly.
    const auto target = ResolveTarget(in.addressing, op);
    if (!target)
        return false;
    const QList<QByteArray> writes = PictureDisplayWrites(*target, *look);
    if (in.dryRun) {
        *in.dryRun = writes;
        return true;
    }
    if (!link.openPort(op))
        return false;
    bool ok = true;
    // Each write is followed by a wait for the output to drain, and the loop stops at the first
    // failed write.
    for (const QByteArray& w : writes) {
        ok = link.writeFrame(w);
        if (!ok)
            break;
        link.waitOutputDrained();
    }
    link.closePort();
    // The completion notice appears only after a successful send, once the port is closed.
    if (ok)
        op.timedNotice(kDone, kPictureDisplayDoneNoticeMs);
    return ok;
}
