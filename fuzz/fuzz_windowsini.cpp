// windows.ini as the window reads and writes it: any content gives a frame
// that is a non-empty rectangle within the coordinate bound, or none; setting
// a window's frame gives back exactly that frame, leaves the other window's
// as it was, and survives the file's text being read again.
#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QRect>
#include <QString>
#include <QStringList>

#include "fuzzbytes.h"
#include "fuzzcheck.h"
#include "settings/settingsfolder.h"
#include "settings/windowsini.h"
#include "text/codepage.h"

namespace {

bool wellFormed(const std::optional<QRect>& frame)
{
    if (!frame)
        return true;
    const auto inBound = [](int v) { return v >= -windowsini::kMaxCoordinate && v <= windowsini::kMaxCoordinate; };
    return frame->isValid() && inBound(frame->x()) && inBound(frame->y()) && inBound(frame->width()) &&
           inBound(frame->height());
}

int coordinate(Bytes& in, bool positive)
{
    quint32 v = 0;
    for (int i = 0; i < 3; ++i)
        v = (v << 8) | in.next();
    const int bound = windowsini::kMaxCoordinate;
    return positive ? 1 + int(v % quint32(bound)) : int(v % quint32(2 * bound + 1)) - bound;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Bytes in(data, size);
    const QString section = in.next() % 2 ? QStringLiteral("LineMonitor") : QStringLiteral("SimPreview");
    const QString other =
        section == QStringLiteral("LineMonitor") ? QStringLiteral("SimPreview") : QStringLiteral("LineMonitor");
    const int x = coordinate(in, false);
    const int y = coordinate(in, false);
    const int w = coordinate(in, true);
    const int h = coordinate(in, true);
    const QRect wanted(x, y, w, h);
    const QStringList lines = SettingsFolder::splitLines(cp936::decode(in.rest()));

    const auto before = windowsini::FrameOf(lines, section);
    const auto otherBefore = windowsini::FrameOf(lines, other);
    require(wellFormed(before) && wellFormed(otherBefore), "a frame read is a non-empty rectangle within the bound");

    const QStringList written = windowsini::WithFrame(lines, section, wanted);
    require(windowsini::FrameOf(written, section) == wanted, "a frame set is the frame read back");
    require(windowsini::FrameOf(written, other) == otherBefore, "setting one window's frame leaves the other's");
    const QStringList reread = SettingsFolder::splitLines(windowsini::FileText(written));
    require(windowsini::FrameOf(reread, section) == wanted, "the file's text gives the frame set");
    require(windowsini::WithFrame(written, section, wanted) == written, "setting the same frame again changes nothing");
    return 0;
}
