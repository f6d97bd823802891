// The picture editors and the service window, reached from the main window.
#include "window_fixture.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>

#include "app/common/form2.h"
#include "app/maintenance/servicewindow.h"
#include "app/pictures/messageeditor.h"
#include "app/pictures/pictureeditor.h"

namespace {

using WindowExtras = CaptionsGui;

TEST_F(WindowExtras, TextPictureGoesOutWithTheKindOfTheModeAndStartsTheCountdown)
{
    start();
    pick("Combo8", 5); // "静止开机图文"
    ASSERT_TRUE(find<QGroupBox>("PictureEditor")->isVisible());
    find<QTextEdit>("PictureText")->setPlainText(QStringLiteral("口"));
    find<QLineEdit>("dotsBox")->setText("16");
    // Long enough that the countdown is still running when it is looked at, however slow the build.
    find<QLineEdit>("Text15")->setText("300");
    click("textPictureButton");
    settle();
    const QByteArray bytes = QByteArray::fromHex(line(16));
    ASSERT_GE(bytes.size(), 16);
    EXPECT_EQ(bytes.left(4).toHex().toUpper(), "5A5BFF88");
    EXPECT_EQ(int(quint8(bytes.at(11))), 2); // power-on picture
    EXPECT_EQ(int(quint8(bytes.at(13))), 1);
    EXPECT_EQ(bytes.mid(14, 2).toHex(), "012c");
    EXPECT_TRUE(window->countdown().isActive());
    EXPECT_TRUE(window->countdown().onPicturePanel());
}

TEST_F(WindowExtras, APictureSentDuringTheCountdownKeepsTheOperatorsTime)
{
    start();
    pick("Combo8", 4);
    auto* box = find<QLineEdit>("Text15");
    box->setText("30");
    click("textPictureButton");
    ASSERT_EQ(QByteArray::fromHex(line(16)).mid(14, 2).toHex(), "001e");
    ASSERT_TRUE(QTest::qWaitFor([box] { return box->text() != "30"; }, 3000)); // counting down
    peer.clearReceived();
    click("textPictureButton");
    EXPECT_EQ(QByteArray::fromHex(line(16)).mid(14, 2).toHex(), "001e");
}

TEST_F(WindowExtras, MessageEditorOpensFromItsButtonAndSends)
{
    start();
    pick("Combo8", 2); // a static text mode of the message's size
    const QString captionBefore = editorText();
    click("PanelPictureMessagesButton");
    EXPECT_TRUE(find<QGroupBox>("PictureMessagesPanel")->isVisible());
    EXPECT_FALSE(find<QWidget>("SendPanel")->isVisible());
    EXPECT_EQ(captions().activePanel(), CentrePanel::PictureMessages);
    EXPECT_FALSE(find<QPushButton>("PanelPictureMessagesButton")->isEnabled());
    for (const char* on : {"PanelPowerOnScrollButton", "PanelPowerOnStaticButton", "PanelSendButton"})
        EXPECT_TRUE(find<QPushButton>(on)->isEnabled()) << on;

    find<QTextEdit>("messageText")->setPlainText("A");
    click("messageTextButton");
    const QByteArray bytes = QByteArray::fromHex(line(11));
    ASSERT_GE(bytes.size(), 11);
    EXPECT_EQ(bytes.left(5).toHex().toUpper(), "5A5BFF8101");
    EXPECT_EQ(bytes.mid(6, 4).toHex(), "00000100"); // large, slot 1, shown at once, no queue
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("操作完成！")});
    // The slot summary shows in the message editor; the operator's caption text stays as it was.
    EXPECT_TRUE(find<QPlainTextEdit>("messageSlotSummary")->toPlainText().startsWith(QStringLiteral("[01]:A\n[02]:")))
        << find<QPlainTextEdit>("messageSlotSummary")->toPlainText().toStdString();
    EXPECT_EQ(editorText(), captionBefore);
}

TEST_F(WindowExtras, PictureEditorKeepsTextAndSettingsInAnyMode)
{
    start();
    click("PanelPowerOnStaticButton"); // the picture editor is made when first opened
    find<QTextEdit>("PictureText")->setPlainText(QStringLiteral("图"));
    find<QLineEdit>("pictureOffsetBox")->setText("12");
    stop();
    EXPECT_EQ(file("pic_char.txt"), "\xCD\xBC");
    EXPECT_TRUE(file("jz_pic_cs.txt").contains("\r\n12\r\n")) << file("jz_pic_cs.txt").toStdString();

    start(); // send mode 0: the picture editor still takes back what it held
    click("PanelPowerOnStaticButton");
    EXPECT_EQ(find<QTextEdit>("PictureText")->toPlainText(), QStringLiteral("图"));
    EXPECT_EQ(find<QLineEdit>("pictureOffsetBox")->text(), "12");
}

TEST_F(WindowExtras, ServiceWindowOpensByKeyAndReadsTheAddressOfTheWindow)
{
    start();
    ServiceWindow& service = window->service();
    EXPECT_FALSE(service.isVisible());
    window->activateWindow();
    QTest::keyClick(window.get(), Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(service.isVisible());

    find<QLineEdit>("Text1")->setText("5");
    QTest::mouseClick(service.findChild<QPushButton*>("CaptionDataRead"), Qt::LeftButton);
    EXPECT_EQ(line(10), "5A5B051A003FE0001000");
    settle();
    Form2* form2 = window->form2();
    EXPECT_TRUE(form2->isVisible());
    EXPECT_EQ(form2->windowTitle(), QStringLiteral("字幕信息"));
    EXPECT_EQ(form2->size(), QSize(window->px(8600), window->px(8700)));
    EXPECT_EQ(form2->textBox()->size(), QSize(window->px(8000), window->px(8600)));
}

TEST_F(WindowExtras, ProductModelSwitchesTheLabelAndTheMessageLists)
{
    folder.writeSaveValue("xinghao.txt", "7"); // anything but 0 and 1: the third model
    start();
    EXPECT_EQ(window->service().productModel(), 2);
    EXPECT_EQ(file("xinghao.txt"), "2");
    auto controls = [this] {
        return QList<bool>{find<QLabel>("DescriptionLabel")->isEnabled(),
                           find<QComboBox>("messageShiftList")->isEnabled(),
                           find<QComboBox>("messageZoomList")->isEnabled()};
    };
    // The message editor, made when first opened: refilling the lists keeps them as the model set them.
    click("PanelPictureMessagesButton");
    EXPECT_EQ(controls(), (QList<bool>{false, false, false}));

    window->service().findChild<QRadioButton*>("ProductModel0")->click();
    EXPECT_EQ(controls(), (QList<bool>{true, true, true}));
    EXPECT_EQ(file("xinghao.txt"), "0");
}

} // namespace

// What the window does not show at start is made when the operator first opens it,
// and takes its place in the Tab order then.
TEST_F(WindowExtras, PanelsNotShownAtStartAreMadeWhenFirstOpened)
{
    start();
    EXPECT_EQ(window->findChild<PictureEditor*>(), nullptr);
    EXPECT_EQ(window->findChild<MessageEditor*>(), nullptr);
    EXPECT_EQ(window->findChild<ServiceWindow*>(), nullptr);

    click("PanelPowerOnStaticButton");
    auto* fields = window->findChild<PictureEditor*>();
    ASSERT_NE(fields, nullptr);
    EXPECT_TRUE(fields->isVisible());
    auto* frame = find<QGroupBox>("PictureEditor");
    QWidget* next = find<QTextEdit>("PictureText")->nextInFocusChain();
    while (next && (frame->isAncestorOf(next) || !(next->focusPolicy() & Qt::TabFocus)))
        next = next->nextInFocusChain();
    EXPECT_TRUE(fields->isAncestorOf(next)) << (next ? next->objectName().toStdString() : "none");

    click("PanelPictureMessagesButton");
    auto* messages = window->findChild<MessageEditor*>();
    ASSERT_NE(messages, nullptr);
    EXPECT_TRUE(messages->isVisible());
    EXPECT_FALSE(fields->isVisible());

    window->openServiceWindow();
    EXPECT_NE(window->findChild<ServiceWindow*>(), nullptr);
    EXPECT_TRUE(window->service().isVisible());
}
