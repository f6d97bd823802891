// The window laid out at other screen scales: nothing sticks out of its
// parent, and at fractional device pixel ratios every twips-placed widget
// keeps its borders on whole device pixels.
#include "window_fixture.h"

#include <functional>

#include <QLabel>
#include <QLayout>

#include "app/maintenance/otherfunctionspanel.h"

namespace {

struct ScaleCase {
    const char* name;
    double twipsPerPixel;
    double devicePixelRatio;
    int step; // the least logical length that is whole device pixels
};

void PrintTo(const ScaleCase& c, std::ostream* os)
{
    *os << c.name;
}

class WindowLayout : public CaptionsGui, public ::testing::WithParamInterface<ScaleCase> {
protected:
    void SetUp() override
    {
        CaptionsGui::SetUp();
        scale = TwipsScale(GetParam().twipsPerPixel, GetParam().devicePixelRatio);
    }

    // Widgets shown in the window whose geometry is not inside their parent's rectangle.
    QStringList outside() const
    {
        QStringList out;
        for (QWidget* w : window->findChildren<QWidget*>()) {
            // A scroll area's content is meant to be larger than its viewport.
            if (w->isWindow() || !w->isVisibleTo(window.get()) || w->parentWidget()->isWindow() ||
                w->parentWidget()->objectName() == "qt_scrollarea_viewport")
                continue;
            if (!w->parentWidget()->rect().contains(w->geometry()))
                out << describe(w);
        }
        return out;
    }

    // Widgets the window places itself (not a layout, not a widget's own
    // parts) whose left or top edge, or whose last pixel column or row, falls
    // between device pixels.
    QStringList offTheGrid() const
    {
        const int step = GetParam().step;
        QStringList out;
        QWidget* client = window->centralWidget();
        for (QWidget* w : client->findChildren<QWidget*>()) {
            const QString name = w->objectName();
            // The separator lines are fills without a border.
            if (name.isEmpty() || name.startsWith("qt_") || name.startsWith("Line") || !w->isVisibleTo(window.get()) ||
                w->parentWidget()->layout() || w->parentWidget()->objectName() == "qt_scrollarea_viewport")
                continue;
            const QPoint at = w->mapTo(client, QPoint(0, 0));
            if (at.x() % step || at.y() % step || (w->width() - 1) % step || (w->height() - 1) % step)
                out << describe(w);
        }
        return out;
    }

    static QString describe(const QWidget* w)
    {
        const QRect g = w->geometry();
        const QWidget* p = w->parentWidget();
        return QStringLiteral("%1 (%2,%3 %4x%5) in %6 (%7x%8)")
            .arg(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName())
            .arg(g.x())
            .arg(g.y())
            .arg(g.width())
            .arg(g.height())
            .arg(p->objectName())
            .arg(p->width())
            .arg(p->height());
    }
};

TEST_P(WindowLayout, EveryPanelFitsItsParentAndKeepsItsBordersOnDevicePixels)
{
    start();
    const std::pair<const char*, std::function<void()>> states[] = {
        {"scrolling text", [] {}},
        {"static text", [this] { pick("Combo8", 2); }},
        {"picture modes", [this] { pick("Combo8", 4); }},
        {"picture messages", [this] { click("PanelPictureMessagesButton"); }},
        {"scroll parameters", [this] { click("PanelScrollParamsButton"); }},
        {"power-on scroll", [this] { click("PanelPowerOnScrollButton"); }},
        {"other functions",
         [this] {
             click("PanelSendButton");
             addressing().otherFunctions()->toggle();
         }},
    };
    for (const auto& [state, enter] : states) {
        enter();
        QApplication::processEvents();
        EXPECT_EQ(outside().join("; ").toStdString(), "") << state;
        EXPECT_EQ(offTheGrid().join("; ").toStdString(), "") << state;
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, WindowLayout,
                         ::testing::Values(ScaleCase{"dpi96", 15.0, 1.0, 1}, ScaleCase{"dpi144", 10.0, 1.0, 1},
                                           ScaleCase{"ratio150", 15.0, 1.5, 2}, ScaleCase{"ratio125", 15.0, 1.25, 4},
                                           ScaleCase{"ratio200", 15.0, 2.0, 1}),
                         [](const ::testing::TestParamInfo<ScaleCase>& info) { return info.param.name; });

} // namespace
