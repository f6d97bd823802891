/*
 * Checks how dialogs and windows look: Qt's own message box buttons in Chinese once translations
 * are installed, empty titles kept empty, notice text centred, where PlaceBeside puts a window
 * next to the main one, and two states of the real window. The Localisation, NoticeBoxLook and
 * Placement tests need no fixture and call the helpers directly, while WindowLook runs the full
 * window through CaptionsGui. The line-monitor test starts the window twice on the same temporary
 * program folder, so the second start reads what the first one saved.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QScreen>
#include <QTextBlock>
#include <QTranslator>
#include <QWindow>

#include "window_fixture.h"

#include "app/common/guioperator.h"
#include "app/monitor/linemonitor.h"
#include "app/common/localisation.h"
#include "app/monitor/monitorcontroller.h"
#include "app/common/noticebox.h"
#include "app/common/placement.h"

namespace {

TEST(Localisation, QtsOwnButtonsSpeakChineseOnceTheTranslationIsLoaded)
{
    // The test is skipped rather than failed when the file is absent, so the rest of the suite
    // still runs on machines without Qt's translations.
    if (!QFile::exists(QtChineseTranslationPath()))
        GTEST_SKIP() << "Qt's Chinese translation is not installed here (" << QtChineseTranslationPath().toStdString()
                     << "); scripts/install-deps installs it";
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    // The default locale as it was before, put back at the end along with removing the translator,
    // so later tests in the same process start from the same state.
    const QLocale before;
    QTranslator* translator = InstallChineseTranslations(*app);
    ASSERT_NE(translator, nullptr);

    const auto ok = MakeMessageBox("text", "错误", Operator::Icon::Critical, false, false, nullptr);
    EXPECT_TRUE(ok->button(QMessageBox::Ok)->text().contains(QStringLiteral("确定")))
        << ok->button(QMessageBox::Ok)->text().toStdString();
    // With the question flag set, the box offers Yes and No, and No must be the default button so
    // that pressing Enter alone never answers Yes.
    const auto question = MakeMessageBox("text", QString(), Operator::Icon::Question, true, false, nullptr);
    EXPECT_TRUE(question->button(QMessageBox::Yes)->text().contains(QStringLiteral("是")));
    EXPECT_TRUE(question->button(QMessageBox::No)->text().contains(QStringLiteral("否")));
    EXPECT_EQ(question->defaultButton(), question->button(QMessageBox::No));

    QApplication::removeTranslator(translator);
    delete translator;
    QLocale::setDefault(before);
}

TEST(Localisation, AnEmptyTitleStaysEmptyInsteadOfTheProgramsName)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    KeepEmptyTitlesEmpty(*app);

    // The box is shown so that it has a platform window whose own title can be compared with the
    // widget's title.
    const auto untitled = MakeMessageBox("text", QString(), Operator::Icon::None, false, false, nullptr);
    untitled->show();
    ASSERT_NE(untitled->windowHandle(), nullptr);
    EXPECT_EQ(untitled->windowTitle(), QString());
    EXPECT_EQ(untitled->windowHandle()->title().trimmed(), QString());
    EXPECT_FALSE(untitled->windowHandle()->title().isEmpty()); // an empty one the platform fills in

    // A title set later and taken away again.
    untitled->setWindowTitle(QStringLiteral("警告！"));
    EXPECT_EQ(untitled->windowHandle()->title(), QStringLiteral("警告！"));
    // Clearing the title again must return the platform window to the same blank but non-empty
    // title, not to the program's name.
    untitled->setWindowTitle(QString());
    EXPECT_EQ(untitled->windowHandle()->title().trimmed(), QString());
    EXPECT_FALSE(untitled->windowHandle()->title().isEmpty());
    untitled->hide();
}

TEST(NoticeBoxLook, TheWholeTextIsCentred)
{
    QWidget parent;
    NoticeBox notice(&parent);
    // One single-line text and one with a CRLF break. Both must come out as at least two blocks,
    // each block centred on its own, and the document's default text option must centre as well.
    for (const QString& text : {QStringLiteral("操作完成"), QStringLiteral("正在发送 …\r\n第二行")}) {
        notice.showText(text);
        int blocks = 0;
        for (QTextBlock b = notice.document()->begin(); b.isValid(); b = b.next(), ++blocks)
            EXPECT_EQ(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter)
                << blocks << ": " << b.text().toStdString();
        EXPECT_GE(blocks, 2);
        EXPECT_EQ(notice.document()->defaultTextOption().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    }
}

TEST(Placement, BesideTheMainWindowAndInsideTheScreen)
{
    struct Case {
        const char* name;
        QRect main;
        QSize child;
        QSize minimum;
        QRect screen;
        std::optional<QPoint> remembered;
        QList<QRect> occupied;
        QRect expected;
    };
    const QSize preview(450, 350);
    // Each expected rectangle follows from its inputs. Beside a main window spanning 0 to 650, the
    // child starts 8 pixels to its right, at 658. When the main window is at the right edge, the
    // child goes to its left: 1200 - 8 - 450 = 742. When the main window is low, the child's top
    // is pulled up to 1050 - 350 = 700. When only 1280 - 658 = 622 pixels remain, a child 902 wide
    // shrinks to 622, still above its 422 minimum.
    const Case cases[] = {
        {"room on the right", {0, 0, 650, 560}, preview, preview, {0, 0, 1920, 1050}, {}, {}, {658, 0, 450, 350}},
        {"main at the right edge: left side",
         {1200, 100, 650, 560},
         preview,
         preview,
         {0, 0, 1920, 1050},
         {},
         {},
         {742, 100, 450, 350}},
        {"main low on the screen: slides up to stay on it",
         {0, 750, 650, 290},
         preview,
         preview,
         {0, 0, 1920, 1050},
         {},
         {},
         {658, 700, 450, 350}},
        {"panel on the left: the available area starts at 60",
         {60, 0, 650, 560},
         preview,
         preview,
         {60, 0, 1220, 770},
         {},
         {},
         {718, 0, 450, 350}},
        {"a monitor wider than the room shrinks to fit",
         {0, 0, 650, 560},
         {902, 450},
         {422, 260},
         {0, 0, 1280, 770},
         {},
         {},
         {658, 0, 622, 450}},
        {"below the preview on the same side",
         {0, 0, 650, 560},
         {902, 450},
         {422, 260},
         {0, 0, 1920, 1050},
         {},
         {{658, 0, 450, 350}},
         {658, 358, 902, 450}},
        {"left of a centred main window, shortened below the preview",
         {580, 150, 640, 520},
         {902, 450},
         {422, 265},
         {0, 0, 1280, 800},
         {},
         {{122, 150, 450, 345}},
         {0, 503, 572, 297}},
        {"no room clear of the preview: over it rather than over the main window",
         {580, 150, 640, 520},
         {902, 450},
         {422, 350},
         {0, 0, 1280, 800},
         {},
         {{122, 150, 450, 345}},
         {0, 150, 572, 450}},
        {"no room beside: below the main window",
         {0, 0, 1280, 400},
         preview,
         preview,
         {0, 0, 1280, 1000},
         {},
         {},
         {0, 408, 450, 350}},
        {"no room anywhere: inside the screen, at its right",
         {0, 0, 1200, 760},
         preview,
         preview,
         {0, 0, 1280, 770},
         {},
         {},
         {830, 0, 450, 350}},
        {"remembered place kept",
         {0, 0, 650, 560},
         preview,
         preview,
         {0, 0, 1920, 1050},
         QPoint(100, 600),
         {},
         {100, 600, 450, 350}},
        {"remembered on a larger screen: pulled inside",
         {0, 0, 650, 560},
         preview,
         preview,
         {0, 0, 1280, 770},
         QPoint(1700, 900),
         {},
         {830, 420, 450, 350}},
        {"larger than the screen: cut to it",
         {0, 0, 650, 560},
         {1400, 900},
         {422, 260},
         {0, 0, 1280, 770},
         QPoint(0, 0),
         {},
         {0, 0, 1280, 770}},
    };
    // Each case is copied into a request field by field. The occupied list holds rectangles
    // already taken, such as a preview, which the result stays clear of while there is room.
    for (const Case& c : cases) {
        PlacementRequest q;
        q.mainFrame = c.main;
        q.frame = c.child;
        q.minimum = c.minimum;
        q.available = c.screen;
        q.remembered = c.remembered;
        q.occupied = c.occupied;
        const QRect r = PlaceBeside(q);
        EXPECT_EQ(r, c.expected) << c.name << ": got " << r.x() << "," << r.y() << " " << r.width() << "x"
                                 << r.height();
        // Besides matching the exact rectangle, every result must lie wholly inside the available
        // area.
        EXPECT_TRUE(c.screen.contains(r)) << c.name;
    }
}

class WindowLook : public CaptionsGui {};

TEST_F(WindowLook, StaticModesShowNoUnusedFontList)
{
    start();
    // Choosing index 2 of Combo8 must hide Combo24 while StaticTextSettings shows.
    pick("Combo8", 2);
    EXPECT_FALSE(find<QComboBox>("Combo24")->isVisibleTo(window.get()));
    EXPECT_TRUE(find<QWidget>("StaticTextSettings")->isVisibleTo(window.get()));
}

TEST_F(WindowLook, LineMonitorOpensInsideTheScreenAndComesBackWhereItWasLeft)
{
    start();
    window->monitor().openLineMonitor();
    LineMonitor* monitor = window->monitor().lineMonitor();
    ASSERT_TRUE(monitor->isVisible());
    const QRect available = window->screen()->availableGeometry();
    // The whole frame, title bar included, must lie within the screen's available area.
    EXPECT_TRUE(available.contains(monitor->frameGeometry()));

    monitor->move(40, 30);
    monitor->resize(500, 300);
    // Closing the monitor and then stopping the window must leave its place saved, because the
    // second start below reuses the same temporary folder.
    monitor->close();
    stop();

    start();
    window->monitor().openLineMonitor();
    EXPECT_EQ(window->monitor().lineMonitor()->pos(), QPoint(40, 30));
    EXPECT_EQ(window->monitor().lineMonitor()->size(), QSize(500, 300));
}

} // namespace
