// Report windows (status report, caption data, help, scan report) open wholly
// inside the available screen, beside the main window, and show the whole
// text box where the screen has the room.
#include "window_fixture.h"

#include <QScreen>

#include "app/common/form2.h"
#include "app/common/placement.h"

namespace {

// The window's client sizes at 15 twips a pixel: window, text box.
struct Report {
    const char* name;
    QSize client;
    QSize textBox;
};
const Report kStatus{"status report", QSize(573, 633), QSize(553, 573)};
const Report kCaptionData{"caption data", QSize(573, 580), QSize(533, 573)};
const Report kHelp{"help", QSize(573, 620), QSize(553, 573)};
const Report kScan{"scan report", QSize(353, 347), QSize(333, 300)};

struct Screen {
    const char* name;
    QRect available;
    QRect mainFrame; // where the window manager put the main window
};
const QMargins kDecoration(4, 25, 4, 4);
// 1600 x 1000; 1280 x 800; 1920 x 1080 at 150 % (1280 x 720 logical) with the
// picture editors' column; 1024 x 600.
const Screen kScreens[] = {
    {"1600x1000", QRect(0, 0, 1600, 1000), QRect(476, 229, 648, 542)},
    {"1280x800", QRect(0, 0, 1280, 800), QRect(316, 129, 648, 542)},
    {"1280x720 wide main", QRect(0, 0, 1280, 720), QRect(36, 89, 1212, 542)},
    {"1024x600 with a panel", QRect(0, 24, 1024, 576), QRect(188, 40, 648, 542)},
};

} // namespace

TEST(ReportPlaces, EveryReportOpensWhollyOnTheScreenWithItsWholeTextWhereItFits)
{
    for (const Report& r : {kStatus, kCaptionData, kHelp, kScan}) {
        for (const Screen& s : kScreens) {
            SCOPED_TRACE(std::string(r.name) + " on " + s.name);
            const ReportPlace place = PlaceReport(s.mainFrame, s.available, r.client, r.textBox, kDecoration);
            EXPECT_TRUE(s.available.contains(place.frame)) << place.frame.x() << "," << place.frame.y() << " "
                                                           << place.frame.width() << "x" << place.frame.height();
            EXPECT_EQ(place.frame.size(), place.client.grownBy(kDecoration));
            const QSize whole = r.client.grownBy(kDecoration);
            // Where the screen has the room, the report is whole; else it gives up only the overflow.
            EXPECT_EQ(place.textBox.width(), r.textBox.width() - std::max(0, whole.width() - s.available.width()));
            EXPECT_EQ(place.textBox.height(), r.textBox.height() - std::max(0, whole.height() - s.available.height()));
        }
    }
}

// The real window offscreen: the reports Form2 shows open inside the screen.
class ReportWindows : public CaptionsGui {};

TEST_F(ReportWindows, ReportsOpenInsideTheScreen)
{
    start();
    auto* form2 = find<Form2>("Form2");
    const QRect available = window->screen()->availableGeometry();
    const std::pair<const char*, std::function<void()>> opens[] = {
        {"help", [this] { click("Command4"); }},
        {"status report",
         [&] {
             form2->showSizedText(Form2Role::CaptionData, QStringLiteral("字幕信息"), QString("1\n").repeated(27),
                                  QSize(window->px(8600), window->px(9500)), QSize(window->px(8300), window->px(8600)));
         }},
        {"scan report", [this] { emit addressing().reportReady(QStringLiteral("扫描结果")); }},
    };
    for (const auto& [name, open] : opens) {
        SCOPED_TRACE(name);
        open();
        QApplication::processEvents();
        ASSERT_TRUE(form2->isVisible());
        const QRect frame = form2->frameGeometry();
        EXPECT_TRUE(available.contains(frame))
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height() << " on "
            << available.width() << "x" << available.height();
        form2->hide();
    }
}
