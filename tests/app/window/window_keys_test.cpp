// The window from the keyboard: Tab through the areas in the order they are
// laid out, Tab out of the caption editor, Ctrl+Enter to send, Space on the
// labels that act as buttons, Esc to close the windows beside the main one.
#include "window_fixture.h"

#include <QLabel>
#include <QSignalSpy>

#include "app/maintenance/otherfunctionspanel.h"
#include "app/maintenance/servicewindow.h"

namespace {

class WindowKeys : public CaptionsGui {
protected:
    void start()
    {
        CaptionsGui::start();
        QApplication::setActiveWindow(window.get());
    }
    static std::string focusName()
    {
        const QWidget* f = QApplication::focusWidget();
        return f ? f->objectName().toStdString() : "<none>";
    }
    // Focus on from, one Tab (or Shift+Tab): the name of the widget that has the focus then.
    std::string tabFrom(const char* from, bool backwards = false)
    {
        QWidget* w = find<QWidget>(from);
        w->setFocus(Qt::TabFocusReason);
        if (QApplication::focusWidget() != w)
            return std::string("<no focus on ") + from + ">";
        QTest::keyClick(w, backwards ? Qt::Key_Backtab : Qt::Key_Tab);
        return focusName();
    }
};

struct FocusStep {
    const char* from;
    const char* next;
};

TEST_F(WindowKeys, TabFollowsTheLayoutFromTheTopButtonsToTheSendButtons)
{
    start();
    const FocusStep steps[] = {
        {"Command11_0", "Command11_1"},
        {"Command11_3", "Command4"},
        {"Command4", "Option2_0"}, // addressing; the baud list stays hidden
        {"Text1", "ListView1"},    // the address book
        {"BookHelpButton", "ModeSelectButton"},
        {"PanelPictureMessagesButton", "CaptionEditor"},
        {"CaptionEditor", "SendButton1"}, // "追加发送"
        {"SendButton1", "SendButton0"},   // "刷新发送"
        {"Text18", "Label8"},             // "打开其它功能"
        {"Label8", "PlanButton"},
        {"PlanButton", "MonitorButton"},
        {"MonitorButton", "Command11_0"},
    };
    for (const FocusStep& s : steps)
        EXPECT_EQ(tabFrom(s.from), s.next) << s.from;
    EXPECT_EQ(tabFrom("SendButton0", true), "SendButton1");
    EXPECT_EQ(tabFrom("SendButton1", true), "CaptionEditor");

    // The other-functions panel takes the address book's place in the order too.
    addressing().otherFunctions()->toggle();
    const FocusStep panelSteps[] = {
        {"Text1", "Label2_20"},
        {"Label2_20", "Label2_0"},
        {"Label2_4", "Label2_5"},
        {"Label2_19", "ModeSelectButton"},
    };
    for (const FocusStep& s : panelSteps)
        EXPECT_EQ(tabFrom(s.from), s.next) << s.from;
}

TEST_F(WindowKeys, TabLeavesTheCaptionEditorWithoutTypingATab)
{
    start();
    editor()->setPlainText("AB");
    editor()->setFocus();
    QTest::keyClick(editor(), Qt::Key_End);
    QTest::keyClick(editor(), Qt::Key_Tab);
    EXPECT_EQ(focusName(), "SendButton1");
    EXPECT_EQ(editorText().toStdString(), "AB");
}

TEST_F(WindowKeys, CtrlEnterSendsLikeRefresh)
{
    start();
    editor()->setPlainText("A");
    editor()->setFocus();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        peer.clearReceived();
        QTest::keyClick(editor(), key, Qt::ControlModifier);
        window->waitDeviceIdle();
        EXPECT_EQ(line(11), QByteArray("5A5BFF220000000002A3C1")) << key;
        EXPECT_EQ(editorText().toStdString(), "A"); // no line break typed
    }
}

TEST_F(WindowKeys, SpaceOnAFocusedLabelActsAsItsClick)
{
    start();
    auto* toggle = find<QLabel>("Label8");
    toggle->setFocus();
    QTest::keyClick(toggle, Qt::Key_Space);
    EXPECT_TRUE(addressing().otherFunctions()->isOpen());

    QSignalSpy help(&addressing(), &AddressingController::helpRequested);
    auto* helpEntry = find<QLabel>("Label2_20");
    helpEntry->setFocus();
    QTest::keyClick(helpEntry, Qt::Key_Return);
    EXPECT_EQ(help.count(), 1);
}

TEST_F(WindowKeys, EscClosesTheServiceWindowButNotTheMainWindow)
{
    start();
    window->openServiceWindow();
    ServiceWindow* service = &window->service();
    QApplication::setActiveWindow(service);
    ASSERT_TRUE(service->isVisible());
    QTest::keyClick(service, Qt::Key_Escape);
    EXPECT_FALSE(service->isVisible());

    QApplication::setActiveWindow(window.get());
    editor()->setFocus();
    QTest::keyClick(editor(), Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible());
}

} // namespace
