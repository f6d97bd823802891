#include "app/common/placement.h"

#include <algorithm>

#include "settings/settingsfolder.h"
#include "settings/windowsini.h"

namespace {

constexpr int kGap = 8;

// The rectangle moved (not resized) so that it lies inside area as far as it fits.
QRect pulledInside(QRect r, const QRect& area)
{
    r.setSize(r.size().boundedTo(area.size()));
    r.moveLeft(std::clamp(r.left(), area.left(), area.right() - r.width() + 1));
    r.moveTop(std::clamp(r.top(), area.top(), area.bottom() - r.height() + 1));
    return r;
}

bool coversAny(const QRect& r, const QList<QRect>& others)
{
    return std::any_of(others.begin(), others.end(), [&r](const QRect& o) { return r.intersects(o); });
}

// Slides r along its side (vertically for left and right, horizontally above
// and below) until it leaves the occupied rectangles, shortening it down to
// minimum where the room past an occupied rectangle is short; nullopt if it cannot.
std::optional<QRect> clearOf(QRect r, const QRect& area, const QSize& minimum, const QList<QRect>& occupied,
                             bool vertical)
{
    for (int tries = 0; tries <= occupied.size(); ++tries) {
        auto hit = std::find_if(occupied.begin(), occupied.end(), [&r](const QRect& o) { return r.intersects(o); });
        if (hit == occupied.end())
            return r;
        QRect after = r;
        QRect before = r;
        if (vertical) {
            after.moveTop(hit->bottom() + 1 + kGap);
            after.setBottom(std::min(after.bottom(), area.bottom()));
            before.moveBottom(hit->top() - 1 - kGap);
            before.setTop(std::max(before.top(), area.top()));
        } else {
            after.moveLeft(hit->right() + 1 + kGap);
            after.setRight(std::min(after.right(), area.right()));
            before.moveRight(hit->left() - 1 - kGap);
            before.setLeft(std::max(before.left(), area.left()));
        }
        const auto fits = [&](const QRect& c) {
            return area.contains(c) && c.width() >= minimum.width() && c.height() >= minimum.height();
        };
        if (fits(after))
            r = after;
        else if (fits(before))
            r = before;
        else
            return std::nullopt;
    }
    return coversAny(r, occupied) ? std::nullopt : std::optional<QRect>(r);
}

enum class Side { Right, Left, Below, Above };

std::optional<QRect> onSide(const PlacementRequest& q, Side side, const QList<QRect>& occupied)
{
    const QRect& m = q.mainFrame;
    const QRect& a = q.available;
    const bool beside = side == Side::Right || side == Side::Left;
    int room = 0;
    switch (side) {
    case Side::Right: room = a.right() - m.right() - kGap; break;
    case Side::Left: room = m.left() - kGap - a.left(); break;
    case Side::Below: room = a.bottom() - m.bottom() - kGap; break;
    case Side::Above: room = m.top() - kGap - a.top(); break;
    }
    const QSize fitted = q.frame.boundedTo(a.size());
    if (room < (beside ? std::min(q.minimum.width(), fitted.width()) : std::min(q.minimum.height(), fitted.height())))
        return std::nullopt;
    QRect r(QPoint(0, 0), beside ? QSize(std::min(fitted.width(), room), fitted.height())
                                 : QSize(fitted.width(), std::min(fitted.height(), room)));
    switch (side) {
    case Side::Right: r.moveTopLeft(QPoint(m.right() + 1 + kGap, m.top())); break;
    case Side::Left: r.moveTopRight(QPoint(m.left() - 1 - kGap, m.top())); break;
    case Side::Below: r.moveTopLeft(QPoint(m.left(), m.bottom() + 1 + kGap)); break;
    case Side::Above: r.moveBottomLeft(QPoint(m.left(), m.top() - 1 - kGap)); break;
    }
    // Along its side the child may slide to stay on the screen, never across the main window.
    r = pulledInside(r, a);
    return clearOf(r, a, q.minimum.boundedTo(fitted), occupied, beside);
}

} // namespace

QRect PlaceBeside(const PlacementRequest& q)
{
    if (q.remembered)
        return pulledInside(QRect(*q.remembered, q.frame), q.available);
    // Clear of everything if it can be; else over the other children rather than over the main window.
    for (const QList<QRect>& occupied : {q.occupied, QList<QRect>()}) {
        for (Side side : {Side::Right, Side::Left, Side::Below, Side::Above}) {
            if (auto r = onSide(q, side, occupied))
                return *r;
        }
    }
    // No room beside it: over the main window's right part, still on the screen.
    return pulledInside(QRect(QPoint(q.available.right() - q.frame.width() + 1, q.mainFrame.top()), q.frame),
                        q.available);
}

QRect KeepInside(const QRect& rect, const QRect& area)
{
    return pulledInside(rect, area);
}

ReportPlace PlaceReport(const QRect& mainFrame, const QRect& available, const QSize& client, const QSize& textBox,
                        const QMargins& decoration)
{
    PlacementRequest q;
    q.mainFrame = mainFrame;
    q.available = available;
    q.frame = client.grownBy(decoration);
    // A report is read whole: beside the main window only at its full size.
    q.minimum = q.frame;
    ReportPlace place;
    place.frame = PlaceBeside(q);
    place.client = place.frame.size().shrunkBy(decoration);
    const QSize lost = q.frame - place.frame.size();
    place.textBox = (textBox - lost).expandedTo(QSize(1, 1));
    return place;
}

namespace windowplaces {

namespace {
QString fileOf(const SettingsFolder& folder)
{
    return folder.savePath(QStringLiteral("windows.ini"));
}
} // namespace

std::optional<QRect> load(const SettingsFolder& folder, const QString& key)
{
    // The bounded reader: a fifo or a huge file here is ignored, never waited for.
    const auto lines = folder.lines(fileOf(folder));
    if (!lines)
        return std::nullopt;
    return windowsini::FrameOf(*lines, key);
}

bool store(const SettingsFolder& folder, const QString& key, const QRect& frame)
{
    const QStringList lines = windowsini::WithFrame(folder.lines(fileOf(folder)).value_or(QStringList()), key, frame);
    folder.ensureSaveDir();
    return SettingsFolder::writeText(fileOf(folder), windowsini::FileText(lines));
}

} // namespace windowplaces
