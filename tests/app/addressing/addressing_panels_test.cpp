/*
 * Tests the other-functions panel that takes the address book's place, its hover highlight, the
 * window's countdown shown in a line edit, the choice of help topic, the help window Form2, and
 * the help files that ship. Window tests copy whatever files they need into the fixture's folder
 * with writeFile before start(), while the file checks read HELP_SOURCE_DIR directly. The
 * countdown and help tests share the window's single countdown and single Form2, so each step
 * begins from what the step before left behind. px turns the layout sizes written in the tests
 * into the pixels the widgets have.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

#include "window_fixture.h"
#include "app/common/form2.h"
#include "app/common/helpwindow.h"
#include "app/maintenance/otherfunctionspanel.h"
#include "link/timing.h"
#include "settings/settingsfolder.h"
#include "text/codepage.h"

namespace {

TEST_F(AddressingWindow, OtherFunctionsTakeTheAddressBooksPlace)
{
    start();
    QLabel* label8 = find<QLabel>("Label8");
    QWidget* frame1 = find<QWidget>("Frame1");
    QWidget* frame13 = find<QWidget>("Frame13");
    QWidget* frame9 = find<QWidget>("Frame9");
    // The startup text uses "其它" and the text after closing uses "其他"; both are compared exactly
    // as they stand.
    EXPECT_EQ(label8->text(), "打开其它功能");
    EXPECT_FALSE(frame1->isVisible());
    EXPECT_FALSE(find<QWidget>("Label2_20")->isVisible());

    QTest::mouseClick(label8, Qt::LeftButton);
    EXPECT_EQ(label8->text(), "收起其他功能");
    EXPECT_TRUE(frame1->isVisible());
    EXPECT_TRUE(find<QWidget>("Label2_20")->isVisible());
    EXPECT_FALSE(frame13->isVisible());
    EXPECT_FALSE(frame9->isVisible());
    // The open panel sits 200 layout units below the top of the address book it hides.
    EXPECT_EQ(frame1->y(), frame13->y() + window->px(200));
    EXPECT_EQ(find<QLabel>("Label2_7")->text(), "⒏ 关闭字幕");
    EXPECT_EQ(find<QLabel>("Label2_19")->text(), "⒛ 不停滚动");

    QTest::mouseClick(label8, Qt::LeftButton);
    EXPECT_EQ(label8->text(), "打开其他功能");
    EXPECT_FALSE(frame1->isVisible());
    EXPECT_FALSE(find<QWidget>("Label2_20")->isVisible());
    EXPECT_TRUE(frame13->isVisible());
    EXPECT_TRUE(frame9->isVisible());
}

TEST_F(AddressingWindow, HoverDrawsOneEntryInRed)
{
    start();
    OtherFunctionsPanel* panel = addressing().otherFunctions();
    // toggle() opens the panel just as a click on Label8 does.
    panel->toggle();
    auto colour = [&](int i) { return panel->entry(i)->palette().color(QPalette::WindowText); };
    const QColor normal = colour(3);
    const QColor red(255, 0, 0);

    QTest::mouseMove(panel->entry(3));
    EXPECT_EQ(colour(3), red);
    QTest::mouseMove(panel->entry(7));
    EXPECT_EQ(colour(7), red);
    EXPECT_EQ(colour(3), normal);
    // highlight() is 128 plus the index of the red entry, here 135 for entry 7; a value below 128
    // means no entry is red.
    EXPECT_EQ(panel->highlight(), 128 + 7);

    // Onto the panel background between the groups.
    QTest::mouseMove(panel, QPoint(panel->width() - 2, panel->height() - 2));
    EXPECT_EQ(colour(7), normal);
    EXPECT_LT(panel->highlight(), 128);
}

TEST_F(AddressingWindow, CountdownCountsDownAndShowsTheValueAgain)
{
    start();
    // A scale of 0.02 makes each tick of the countdown short.
    timing::setScale(0.02);
    QLineEdit box("3", window.get());
    QLineEdit other("5", window.get());
    QStringList shown;
    QObject::connect(&box, &QLineEdit::textChanged, [&](const QString& t) { shown << t; });

    // Counting from the box's 3, the box is tinted red; false keeps the countdown off the picture
    // panel.
    window->countdown().start(&box, false);
    EXPECT_TRUE(box.styleSheet().contains("rgb(255, 128, 128)"));
    EXPECT_FALSE(window->countdown().onPicturePanel());
    while (window->countdown().isActive())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // The box shows 2 and 1, then gets back its starting 3, and its tint is removed.
    EXPECT_EQ(shown, (QStringList{"2", "1", "3"}));
    EXPECT_EQ(box.styleSheet(), "");

    // A restart on another box puts the first one back at once.
    shown.clear();
    window->countdown().start(&box, false);
    // Waits for the first tick, so the box shows a counted-down value when the restart puts it
    // back.
    QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 2000);
    window->countdown().start(&other, true);
    EXPECT_EQ(box.text(), "3");
    EXPECT_EQ(box.styleSheet(), "");
    EXPECT_TRUE(window->countdown().onPicturePanel());
    while (window->countdown().isActive())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(other.text(), "5");
    EXPECT_FALSE(window->countdown().onPicturePanel());

    // A box that goes away while it counts ends the countdown quietly.
    auto* doomed = new QLineEdit("2", window.get());
    // Deleting the box while it counts must end the countdown without touching the box; the loop
    // ends once isActive() turns false.
    window->countdown().start(doomed, false);
    delete doomed;
    while (window->countdown().isActive())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);

    // Nothing to count.
    box.setText("0");
    // A value of 0 leaves the countdown inactive straight away.
    window->countdown().start(&box, false);
    EXPECT_FALSE(window->countdown().isActive());
    timing::setScale(1.0);
}

TEST(HelpTopic, ByPanelThenBySendMode)
{
    const struct {
        CentrePanel panel;
        SendMode mode;
        const char* file;
        const char* title;
    } cases[] = {
        {CentrePanel::ScrollParams, SendMode::StaticLarge, "edit_gdcs_readme.txt", "设置滚动参数"},
        {CentrePanel::PictureEditor, SendMode::ScrollLarge, "edit_jztw_readme.txt", "编辑静止图文及台标"},
        {CentrePanel::PowerOnScroll, SendMode::ScrollLarge, "edit_zhkj_readme.txt", "编辑组合滚动快捷"},
        {CentrePanel::PictureMessages, SendMode::ScrollLarge, "edit_dx_readme.txt", "编辑滚动图文短信"},
        {CentrePanel::Send, SendMode::ScrollLarge, "gd_nzzk_readme.txt", "MODE"},
        {CentrePanel::Send, SendMode::ScrollSmall, "gd_nzzk_readme.txt", "MODE"},
        {CentrePanel::Send, SendMode::StaticLarge, "jz_nzzk_readme.txt", "MODE"},
        {CentrePanel::Send, SendMode::StaticSmall, "jz_nzzk_readme.txt", "MODE"},
        {CentrePanel::Send, SendMode::PictureTemporary, "edit_jztw_readme.txt", "MODE"},
        {CentrePanel::Send, SendMode::PictureLogo, "edit_jztw_readme.txt", "MODE"},
    };
    for (const auto& c : cases) {
        // The panel decides the file and title first; only the Send panel looks at the mode, and
        // its title is the mode name passed in. Scroll modes give gd, static modes give jz, and
        // picture modes give jztw.
        const HelpTopic t = HelpTopicFor(c.panel, c.mode, "MODE");
        EXPECT_EQ(t.file, c.file) << static_cast<int>(c.panel) << " " << static_cast<int>(c.mode);
        EXPECT_EQ(t.title, QString::fromUtf8(c.title));
    }
}

TEST_F(AddressingWindow, HelpButtonShowsTheHelpTextOrSaysItIsMissing)
{
    start();
    click("Command4");
    Form2* form2 = window->form2();
    ASSERT_TRUE(form2->isVisible());
    // With no help files the topic is the Send panel's with the current mode's name, and the
    // not-found text is shown.
    EXPECT_EQ(form2->windowTitle(), "使用帮助---滚动—大号字");
    EXPECT_EQ(form2->textBox()->toPlainText(), "帮助文件未找到");
    EXPECT_EQ(form2->size(), QSize(window->px(8600), window->px(9300)));
    EXPECT_EQ(form2->textBox()->size(), QSize(window->px(8300), window->px(8600)));
    EXPECT_TRUE(window->isEnabled()); // the help window leaves the main window usable
    form2->close();

    // The upper-case name is still found, and the text is decoded from code page 936 with its last
    // CR LF dropped, as ReadHelpFile's result shows.
    writeFile("help/EDIT_GDCS_README.TXT", cp936::encode("第一行\r\n第二行\r\n"));
    // Making ScrollParams the active panel switches the help button to the scroll-parameters
    // topic.
    captions().setActivePanel(CentrePanel::ScrollParams);
    click("Command4");
    EXPECT_EQ(form2->windowTitle(), "使用帮助---设置滚动参数");
    EXPECT_EQ(form2->textBox()->toPlainText(), "第一行\n第二行");
    EXPECT_EQ(ReadHelpFile(HelpFilePath(ctx->folder, "edit_gdcs_readme.txt")), "第一行\r\n第二行");
    form2->close();

    // A help text longer than any settings file is still shown whole.
    QStringList longText;
    for (int i = 0; i < 2000; ++i)
        longText << QStringLiteral("第%1行说明文字").arg(i);
    writeFile("help/EDIT_GDCS_README.TXT", cp936::encode(longText.join("\r\n")));
    click("Command4");
    EXPECT_EQ(form2->textBox()->toPlainText(), longText.join("\n"));
    form2->close();

    // The address book's own help button and the other-functions help entry.
    click("BookHelpButton");
    EXPECT_EQ(form2->windowTitle(), "使用帮助---编辑设备地址");
    // The panel must be open so that Label2_20 is visible and takes the click.
    addressing().otherFunctions()->toggle();
    QTest::mouseClick(find<QWidget>("Label2_20"), Qt::LeftButton);
    EXPECT_EQ(form2->windowTitle(), "使用帮助---其他功能");
}

// Every file of the help topics ships, in code page 936 with CR LF line ends.
TEST(HelpFiles, AllTopicsShipInCodePage936)
{
    const QStringList files = {"edit_gdcs_readme.txt", "edit_jztw_readme.txt", "edit_zhkj_readme.txt",
                               "edit_dx_readme.txt",   "gd_nzzk_readme.txt",   "jz_nzzk_readme.txt",
                               "edit_addr_readme.txt", "other_readme.txt"};
    for (const QString& name : files) {
        QFile f(QStringLiteral(HELP_SOURCE_DIR) + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray bytes = f.readAll();
        // A file must have over 500 bytes; removing every CR LF pair must leave no lone LF or CR,
        // so every line ends with CR LF.
        EXPECT_GT(bytes.size(), 500) << name.toStdString();
        EXPECT_EQ(QByteArray(bytes).replace("\r\n", "").count('\n'), 0) << name.toStdString();
        EXPECT_EQ(QByteArray(bytes).replace("\r\n", "").count('\r'), 0) << name.toStdString();
        // The bytes must survive decoding and encoding unchanged and decode without U+FFFD, so all
        // of them are valid code page 936.
        EXPECT_EQ(cp936::encode(cp936::decode(bytes)), bytes) << name.toStdString();
        EXPECT_FALSE(cp936::decode(bytes).contains(QChar(0xFFFD))) << name.toStdString();
    }
}

// Every help topic the window offers (by panel and send mode, the address
// book's, the other functions', and the general pages under every help text)
// names a file that ships in help/, in code page 936 with CR LF line ends.
TEST(HelpFiles, EveryTopicTheWindowOffersResolvesToAFileInCodePage936)
{
    // Every panel is combined with every mode up to kModeCount, so topics that repeat are checked
    // more than once.
    QList<HelpTopic> topics = GeneralHelpTopics();
    for (CentrePanel panel : {CentrePanel::Send, CentrePanel::ScrollParams, CentrePanel::PictureEditor,
                              CentrePanel::PowerOnScroll, CentrePanel::PictureMessages}) {
        for (int mode = 0; mode < captionlists::kModeCount; ++mode)
            topics << HelpTopicFor(panel, static_cast<SendMode>(mode), "MODE");
    }
    topics << HelpTopic{"edit_addr_readme.txt", "编辑设备地址"} << HelpTopic{"other_readme.txt", "其他功能"};
    // At least three general pages are required, so the help window's page buttons are actually
    // exercised.
    ASSERT_GE(GeneralHelpTopics().size(), 3);
    for (const HelpTopic& topic : topics) {
        SCOPED_TRACE(topic.file.toStdString());
        QFile f(QStringLiteral(HELP_SOURCE_DIR) + "/" + topic.file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        EXPECT_GT(bytes.size(), 500);
        EXPECT_EQ(QByteArray(bytes).replace("\r\n", "").count('\n'), 0);
        EXPECT_EQ(QByteArray(bytes).replace("\r\n", "").count('\r'), 0);
        EXPECT_EQ(cp936::encode(cp936::decode(bytes)), bytes);
        EXPECT_FALSE(cp936::decode(bytes).contains(QChar(0xFFFD)));
        EXPECT_FALSE(topic.title.isEmpty());
    }
}

// Under every help text the window offers the general pages; a click shows
// the page in the same window, at the same sizes.
TEST_F(AddressingWindow, HelpWindowOffersTheGeneralPages)
{
    // Copies the shipped general pages into the fixture's help folder before start(), so clicking
    // them shows real text.
    for (const HelpTopic& topic : GeneralHelpTopics()) {
        QFile f(QStringLiteral(HELP_SOURCE_DIR) + "/" + topic.file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << topic.file.toStdString();
        writeFile("help/" + topic.file, f.readAll());
    }
    start();
    click("Command4");
    Form2* form2 = window->form2();
    ASSERT_TRUE(form2->isVisible());
    int n = 0;
    for (const HelpTopic& topic : GeneralHelpTopics()) {
        SCOPED_TRACE(topic.file.toStdString());
        // The page buttons are named HelpLink1, HelpLink2 and so on, in the order of
        // GeneralHelpTopics.
        auto* link = find<QPushButton>(QStringLiteral("HelpLink%1").arg(++n));
        ASSERT_TRUE(link->isVisible());
        EXPECT_EQ(link->text(), topic.title);
        QTest::mouseClick(link, Qt::LeftButton);
        EXPECT_EQ(form2->windowTitle(), QStringLiteral("使用帮助---") + topic.title);
        // The expected text is the file as ReadHelpFile gives it, with CR LF turned into the LF
        // the text box shows.
        EXPECT_EQ(form2->textBox()->toPlainText(),
                  ReadHelpFile(HelpFilePath(ctx->folder, topic.file)).replace("\r\n", "\n"));
        EXPECT_NE(form2->textBox()->toPlainText(), "帮助文件未找到");
        EXPECT_EQ(form2->size(), QSize(window->px(8600), window->px(9300)));
        EXPECT_EQ(form2->textBox()->size(), QSize(window->px(8300), window->px(8600)));
    }
    // The row belongs to the help: a report does not show it.
    form2->showText("报告", "内容");
    EXPECT_FALSE(find<QWidget>("HelpLinks")->isVisible());
}

} // namespace
