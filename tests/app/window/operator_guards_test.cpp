// What keeps the operator's settings from changing unseen: the wheel, the
// drop-down lists, the default font; and the window's start without warnings.
#include "window_fixture.h"

#include <functional>

#include <QFontDatabase>
#include <QLabel>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "app/maintenance/servicewindow.h"
#include "app/pictures/pictureeditor.h"
#include "app/common/form2.h"
#include "app/common/operatorguards.h"

namespace {

// Three notches of the wheel towards the operator (the list's next entries).
void wheelDown(QWidget* w)
{
    const QPointF at = QRectF(w->rect()).center();
    QWheelEvent event(at, w->mapToGlobal(at), QPoint(), QPoint(0, -360), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
}

using OperatorGuards = CaptionsGui;

TEST_F(OperatorGuards, TheWheelOverAnUnchosenListLeavesThePictureAlone)
{
    start();
    pick("Combo8", 4);                        // a static picture mode
    auto* extra = find<QComboBox>("Combo17"); // "增高"
    auto* editor = window->findChild<PictureEditor*>();
    ASSERT_NE(editor, nullptr);
    find<QTextEdit>("PictureText")->setPlainText(QStringLiteral("口"));
    find<QTextEdit>("PictureText")->setFocus();
    const int entry = extra->currentIndex();
    const int height = editor->prepareText().raster.height;

    wheelDown(extra);
    EXPECT_EQ(extra->currentIndex(), entry);
    EXPECT_EQ(editor->prepareText().raster.height, height);
    EXPECT_NE(extra->focusPolicy(), Qt::WheelFocus); // the wheel does not choose it either

    // Chosen (a click or Tab gives it the focus), the wheel changes it.
    extra->setFocus(Qt::TabFocusReason);
    wheelDown(extra);
    EXPECT_EQ(extra->currentIndex(), entry + 1); // a list moves one entry per turn of the wheel
    EXPECT_EQ(editor->prepareText().raster.height, height + 1);
}

// Every kind of control the wheel turns, in a scroll box as the editors are.
TEST(WheelGuard, TheWheelScrollsTheBoxUntilTheControlIsChosen)
{
    QWidget owner;
    InstallOperatorGuards(&owner);
    const std::function<QWidget*(QWidget*)> makers[] = {
        [](QWidget* p) {
            auto* c = new QComboBox(p);
            c->addItems({"0", "1", "2", "3", "4", "5"});
            c->setCurrentIndex(2);
            return c;
        },
        [](QWidget* p) {
            auto* s = new QSpinBox(p);
            s->setValue(50);
            return s;
        },
        [](QWidget* p) {
            auto* s = new QSlider(Qt::Horizontal, p);
            s->setValue(50);
            return s;
        },
    };
    auto valueOf = [](QWidget* w) {
        if (auto* c = qobject_cast<QComboBox*>(w))
            return c->currentIndex();
        if (auto* s = qobject_cast<QSpinBox*>(w))
            return s->value();
        return qobject_cast<QSlider*>(w)->value();
    };
    for (const auto& make : makers) {
        QScrollArea area;
        area.resize(200, 100);
        auto* inside = new QWidget;
        auto* column = new QVBoxLayout(inside);
        auto* other = new QLineEdit(inside);
        column->addWidget(other);
        QWidget* control = make(inside);
        column->addWidget(control);
        column->addSpacing(1000);
        area.setWidget(inside);
        area.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
        SCOPED_TRACE(control->metaObject()->className());
        other->setFocus();
        const int value = valueOf(control);
        wheelDown(control);
        EXPECT_EQ(valueOf(control), value);
        EXPECT_GT(area.verticalScrollBar()->value(), 0); // the box scrolled instead
        EXPECT_FALSE(control->hasFocus());

        const int scrolled = area.verticalScrollBar()->value();
        control->setFocus(Qt::TabFocusReason);
        wheelDown(control);
        EXPECT_NE(valueOf(control), value);
        EXPECT_EQ(area.verticalScrollBar()->value(), scrolled);
    }
}

TEST_F(OperatorGuards, ListsDropDownBelowTheirBox)
{
    start();
    click("PanelPowerOnStaticButton"); // Combo17 is the picture editor's, made when first opened
    for (const char* name : {"Combo8", "Combo17"}) {
        auto* list = find<QComboBox>(name);
        QStyleOptionComboBox option;
        option.initFrom(list);
        EXPECT_EQ(list->style()->styleHint(QStyle::SH_ComboBox_Popup, &option, list), 0) << name;
    }
}

TEST_F(OperatorGuards, PictureEditorsStartOnAChineseFont)
{
    // No saved settings: the editors' first choice.
    start();
    bool anyChinese = false;
    for (const QString& family : QFontDatabase::families())
        anyChinese = anyChinese || QFontDatabase::writingSystems(family).contains(QFontDatabase::SimplifiedChinese);
    if (!anyChinese)
        GTEST_SKIP() << "no Chinese font installed";
    // The editors are made when first opened.
    click("PanelPowerOnStaticButton");
    click("PanelPictureMessagesButton");
    for (const char* name : {"Combo16", "Combo11"}) { // the picture editor's, the message editor's
        auto* list = find<QComboBox>(name);
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(QFontDatabase::writingSystems(list->currentText()).contains(QFontDatabase::SimplifiedChinese))
            << name << " starts on " << list->currentText().toStdString();
    }
}

QStringList g_warnings;
void keepWarning(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg)
        g_warnings << text;
}

TEST_F(OperatorGuards, TheWindowStartsWithoutQtWarnings)
{
    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepWarning);
    start();
    qInstallMessageHandler(previous);
    EXPECT_FALSE(g_warnings.join("\n").contains("insertPermanentWidget")) << g_warnings.join("\n").toStdString();
}

// A message box raised while the operator works in another of the program's windows sits on that window.
TEST_F(OperatorGuards, MessageBoxesBelongToTheWindowInUse)
{
    start();
    window->guiOperator().setInterceptor({}); // real boxes
    auto parentOfNextBox = [this]() -> QWidget* {
        QPointer<QWidget> parent;
        QTimer::singleShot(0, [&parent] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                parent = box->parentWidget();
                box->done(QMessageBox::Ok);
            }
        });
        window->guiOperator().message(QStringLiteral("x"), QStringLiteral("y"), Operator::Icon::Information);
        return parent;
    };
    // Activated as the window manager would (offscreen, activateWindow() leaves the main window active).
    window->openServiceWindow();
    QApplication::setActiveWindow(&window->service());
    EXPECT_EQ(parentOfNextBox(), &window->service());

    window->service().close();
    window->form2()->show();
    QApplication::setActiveWindow(window->form2());
    EXPECT_EQ(parentOfNextBox(), window->form2());
    window->form2()->close();

    QApplication::setActiveWindow(window.get());
    EXPECT_EQ(parentOfNextBox(), window.get());
}

} // namespace
