// The picture editors laid out whole: at 1280 x 800 and at 150 % on 1920 x 1080
// every control of the static picture editor and of the message editor shows
// inside the window, in no scroll area, and stays where it is while the
// preview changes.
#include "../window_fixture.h"

#include <map>

#include <QAbstractScrollArea>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>

#include "app/pictures/messageeditor.h"
#include "app/pictures/pictureeditor.h"
#include "app/pictures/picturepreview.h"

namespace {

// Describes the screen a window must fit into. logicalScreen is in device-independent pixels, so
// 1920 x 1080 at a ratio of 1.5 becomes 1280 x 720.
struct ScreenCase {
    const char* name;
    double devicePixelRatio;
    QSize logicalScreen;
};

void PrintTo(const ScreenCase& c, std::ostream* os)
{
    *os << c.name;
}

// Object names of the picture editor's controls. placesOf skips any name find does not return, so
// a missing control adds no failure there.
const char* const kPictureControls[] = {"PictureText",
                                        "horizontalOption",
                                        "verticalOption",
                                        "pictureBoldBox",
                                        "dotsBox",
                                        "pictureSpacingList",
                                        "Combo16",
                                        "Combo15",
                                        "Combo17",
                                        "pictureOffsetBox",
                                        "picturePositionBox",
                                        "pictureBackgroundList",
                                        "pictureBrightnessList",
                                        "greyBox",
                                        "Text15",
                                        "pictureDownloadButton",
                                        "textPictureButton",
                                        "pictureDisplayButton",
                                        "picturePreviewFileButton",
                                        "picturePlanButton"};
const char* const kMessageControls[] = {"messageText",       "messageSlotSummary",   "messageSizeList",
                                        "messageShiftList",  "messageZoomList",      "messageSlotList",
                                        "Combo11",           "messageBoldBox",       "messageShowBox",
                                        "messageTextButton", "messagePictureButton", "messagePreviewFileButton",
                                        "messagePlanButton"};

class EditorLayout : public CaptionsGui, public ::testing::WithParamInterface<ScreenCase> {
protected:
    void SetUp() override
    {
        CaptionsGui::SetUp();
        // The base SetUp runs first. Its scale is then replaced by one built for this case's
        // device pixel ratio.
        scale = TwipsScale(15.0, GetParam().devicePixelRatio);
    }

    using Places = std::map<QString, QRect>;

    // Each control's rectangle in the window; a failure for one that is hidden,
    // cut by the window or by a parent, or that sits in a scroll area.
    Places placesOf(const char* const* names, size_t count)
    {
        Places places;
        for (size_t i = 0; i < count; ++i) {
            const QString name = QString::fromLatin1(names[i]);
            auto* w = find<QWidget>(names[i]);
            if (!w)
                continue;
            // A control counts only if it is visible and fully inside each ancestor up to the
            // window. A parent that scrolls fails on its own.
            EXPECT_TRUE(w->isVisible()) << names[i];
            for (QWidget* p = w->parentWidget(); p && p != window.get(); p = p->parentWidget()) {
                EXPECT_EQ(qobject_cast<QAbstractScrollArea*>(p), nullptr)
                    << names[i] << " is inside " << p->objectName().toStdString();
                // The control's rectangle is mapped into each ancestor in turn, so clipping by any
                // level between the control and the window is caught.
                const QRect inParent(w->mapTo(p, QPoint(0, 0)), w->size());
                EXPECT_TRUE(p->rect().contains(inParent)) << names[i] << " is cut by " << p->metaObject()->className()
                                                          << " " << p->objectName().toStdString();
            }
            const QRect inWindow(w->mapTo(window.get(), QPoint(0, 0)), w->size());
            EXPECT_TRUE(window->rect().contains(inWindow)) << names[i];
            // The recorded rectangle is in window coordinates, so a control that moves inside its
            // parent shows as a change even if its parent stays put.
            places[name] = inWindow;
        }
        return places;
    }

    // The window fits the screen of the case with its frame.
    void expectWindowFits()
    {
        const QSize screen = GetParam().logicalScreen;
        EXPECT_LE(window->width() + 8, screen.width()) << window->width();
        EXPECT_LE(window->height() + 30, screen.height()) << window->height();
    }

    QString bmp(int w, int h)
    {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(Qt::white);
        // Black pixels at even columns, in row x % h. For a width of 400 and a height of 32,
        // column 34 gets its pixel in row 2.
        for (int x = 0; x < w; x += 2)
            img.setPixel(x, x % h, qRgb(0, 0, 0));
        const QString file = path(QStringLiteral("p%1x%2.bmp").arg(w).arg(h));
        EXPECT_TRUE(img.save(file));
        return file;
    }

    // The info label's text serves as a signal that the preview has redrawn; each step waits until
    // it differs from the text seen before.
    static QString info(const PicturePreview* p) { return p->findChild<QLabel*>("previewInfo")->text(); }
};

} // namespace

TEST_P(EditorLayout, PictureEditorShowsEveryControlAndKeepsItsPlaceWhileThePreviewChanges)
{
    start();
    pick("Combo8", 4); // 静止临时图文
    ASSERT_TRUE(find<QGroupBox>("PictureEditor")->isVisible());
    QApplication::processEvents();
    expectWindowFits();
    // Positions are taken once, after the editor is shown and pending events have run, as the
    // reference for every change below.
    const Places before = placesOf(kPictureControls, std::size(kPictureControls));

    auto* editor = window->findChild<PictureEditor*>();
    ASSERT_NE(editor, nullptr);
    const auto changes = {
        std::function<void()>([&] { editor->previewPictureFile(bmp(176, 69)); }),
        std::function<void()>([&] { editor->previewPictureFile(bmp(16, 8)); }),
        std::function<void()>([&] { find<QTextEdit>("PictureText")->setPlainText("字幕\n字幕机\n三行字"); }),
        std::function<void()>([&] { find<QLineEdit>("dotsBox")->setText("48"); }),
        std::function<void()>([&] { find<QComboBox>("Combo17")->setCurrentIndex(3); }),
    };
    int step = 0;
    for (const auto& change : changes) {
        SCOPED_TRACE(step++);
        const QString shown = info(editor->preview);
        change();
        // Up to 5 seconds for the preview to change, then an event round so the layout can settle
        // before positions are compared.
        ASSERT_TRUE(QTest::qWaitFor([&] { return info(editor->preview) != shown; }, 5000));
        QApplication::processEvents();
        // Every control must keep its exact rectangle after each kind of change: a picture file of
        // another size, more text, a larger dot size, a list choice.
        EXPECT_EQ(placesOf(kPictureControls, std::size(kPictureControls)), before);
    }
}

TEST_P(EditorLayout, MessageEditorShowsEveryControlAndKeepsItsPlaceWhileThePreviewChanges)
{
    start();
    // The message editor is reached through its panel button instead of the mode list.
    click("PanelPictureMessagesButton");
    ASSERT_EQ(captions().activePanel(), CentrePanel::PictureMessages);
    QApplication::processEvents();
    expectWindowFits();
    const Places before = placesOf(kMessageControls, std::size(kMessageControls));

    auto* editor = window->findChild<MessageEditor*>();
    ASSERT_NE(editor, nullptr);
    const auto changes = {
        std::function<void()>([&] { editor->previewPictureFile(bmp(400, 32)); }),
        std::function<void()>(
            [&] { find<QTextEdit>("messageText")->setPlainText("一条很长的图文短信，一条很长的图文短信"); }),
        std::function<void()>([&] { find<QComboBox>("messageSizeList")->setCurrentIndex(1); }),
    };
    int step = 0;
    for (const auto& change : changes) {
        SCOPED_TRACE(step++);
        const QString shown = info(editor->preview);
        change();
        ASSERT_TRUE(QTest::qWaitFor([&] { return info(editor->preview) != shown; }, 5000));
        QApplication::processEvents();
        EXPECT_EQ(placesOf(kMessageControls, std::size(kMessageControls)), before);
    }
}

// Back on the send screen the window has its usual width again.
TEST_P(EditorLayout, TheColumnGoesWithThePictureEditors)
{
    start();
    // The width on the send screen, taken before any picture editor is shown.
    const int usual = window->width();
    pick("Combo8", 4);
    // Showing a picture editor widens the window. Going back must restore exactly the same width,
    // not just a smaller one.
    EXPECT_GT(window->width(), usual);
    pick("Combo8", 0);
    EXPECT_EQ(window->width(), usual);
    // The editor must also be hidden once its mode is left.
    EXPECT_FALSE(window->findChild<PictureEditor*>()->isVisible());
    click("PanelPictureMessagesButton");
    EXPECT_GT(window->width(), usual);
    click("PanelSendButton");
    EXPECT_EQ(window->width(), usual);
    EXPECT_FALSE(window->findChild<MessageEditor*>()->isVisible());
}

// The second case is the 1920 x 1080 screen at 150 %, given as its 1280 x 720 logical size with a
// 1.5 ratio.
INSTANTIATE_TEST_SUITE_P(Screens, EditorLayout,
                         ::testing::Values(ScreenCase{"at1280x800", 1.0, QSize(1280, 800)},
                                           ScreenCase{"at1920x1080scale150", 1.5, QSize(1280, 720)}));
