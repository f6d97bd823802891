/*
 * Tests the caption send modes chosen on Combo8. Switching modes brings back each mode's own text.
 * Modes 4 to 6 swap the send panel for the picture editor, and mode 6 warns. Texts and static
 * settings sent in each mode are saved when the window closes and read again at the next start.
 * The saved mode file is read at startup, and out-of-range or non-numeric values fall back to mode
 * 0.
 */
#include "window_fixture.h"

namespace {

using CaptionsModes = CaptionsGui;

// The editor text on a first run with nothing saved.
const QString kWelcome = QStringLiteral("欢迎使用多功能彩色滚动字幕机。");

TEST_F(CaptionsModes, FirstRunAndSwitchingRestoresEachModesText)
{
    start();
    EXPECT_EQ(editorText(), kWelcome);
    EXPECT_EQ(captions().mode(), SendMode::ScrollLarge);
    EXPECT_EQ(find<QGroupBox>("SendPanel")->title(), QStringLiteral("当前发送模式 → 滚动—大号字"));

    editor()->setPlainText("zero");
    pick("Combo8", 1);
    EXPECT_EQ(editorText(), "zero"); // nothing remembered for mode 1: the editor keeps its text
    editor()->setPlainText("one");
    pick("Combo8", 2);
    // Modes 2 and 3 start with their own built-in texts, not the text left in the editor.
    EXPECT_EQ(editorText(), QStringLiteral("静止内置大号字库"));
    EXPECT_TRUE(find<QGroupBox>("StaticTextSettings")->isVisible());
    editor()->setPlainText("two");
    pick("Combo8", 3);
    EXPECT_EQ(editorText(), QStringLiteral("静止内置小号字库"));
    // Each mode gets back the text it had when it was left; mode 3 was never edited, so it keeps
    // its built-in text.
    const std::pair<int, QString> back[] = {
        {0, "zero"}, {1, "one"}, {2, "two"}, {3, QStringLiteral("静止内置小号字库")}};
    for (const auto& [mode, text] : back) {
        pick("Combo8", mode);
        EXPECT_EQ(editorText(), text) << mode;
        // The static settings group belongs only to modes 2 and 3, and SendButton1 only to modes 0
        // and 1.
        EXPECT_EQ(find<QGroupBox>("StaticTextSettings")->isVisible(), mode >= 2) << mode;
        EXPECT_EQ(find<QPushButton>("SendButton1")->isVisible(), mode <= 1) << mode;
    }
    EXPECT_TRUE(shown().isEmpty());
}

TEST_F(CaptionsModes, PictureModesBringUpTheEditorFrameAndMode6Warns)
{
    start();
    for (int mode : {4, 5, 6}) {
        // The recorder is cleared on each pass, so the count checked below is the boxes shown for
        // that mode alone.
        recorder.clear();
        pick("Combo8", mode);
        EXPECT_TRUE(find<QGroupBox>("PictureEditor")->isVisible()) << mode;
        EXPECT_FALSE(find<QGroupBox>("SendPanel")->isVisible()) << mode;
        EXPECT_FALSE(find<QPushButton>("PanelPowerOnStaticButton")->isEnabled()) << mode;
        EXPECT_EQ(find<QGroupBox>("PictureEditor")->title(),
                  QStringLiteral("当前发送模式 → ") + find<QComboBox>("Combo8")->itemText(mode));
        EXPECT_EQ(shown().size(), mode == 6 ? 1 : 0) << mode;
    }
    // After the loop only mode 6's warning remains, as an untitled information box.
    ASSERT_EQ(shown().size(), 1);
    EXPECT_TRUE(shown()[0].title.isEmpty());
    EXPECT_EQ(shown()[0].icon, Operator::Icon::Information);
    EXPECT_EQ(shown()[0].text,
              QStringLiteral("您当前选择了静止台标图文模式，一般用于信息不需要经常变更的情况。\r\n\r\n"
                             "系统提示您：此模式允许最多修改次数为1万次，请合理使用，以免影响设备使用寿命！\r\n\r\n"
                             "下载完毕后，字幕机将重启，当前的临时信息将丢失！"));
    click("PanelSendButton");
    EXPECT_TRUE(find<QGroupBox>("PictureEditor")->isVisible()); // mode 6 still chosen
}

TEST_F(CaptionsModes, TextsAndSettingsOfTheFourTextModesSurviveARestart)
{
    start();
    editor()->setPlainText(QStringLiteral("滚动\n第二行"));
    // Only texts sent with SendButton0 are saved: mode 0's two lines and mode 2's text. Mode 1's
    // "never sent" is not saved.
    click("SendButton0");
    pick("Combo8", 1);
    editor()->setPlainText("never sent");
    pick("Combo8", 2);
    find<QComboBox>("Combo4")->setCurrentIndex(9);
    find<QComboBox>("Combo13")->setCurrentIndex(4);
    find<QLineEdit>("StaticPositionBox")->setText("300");
    editor()->setPlainText(QStringLiteral("静止"));
    click("SendButton0");
    pick("Combo8", 3);
    click("PanelPowerOnStaticButton"); // the picture editor is made when first opened
    find<QTextEdit>("PictureText")->setPlainText(QStringLiteral("图\n文"));
    // stop() runs the window's shutdown steps, which write these files.
    stop();

    EXPECT_EQ(file("end_fs_mode.txt"), "3");
    // Saved texts are written with CRLF between lines and in a multibyte encoding, not as the
    // editor's UTF-16 with "\n".
    EXPECT_EQ(file("Fszk_Gdd.TXT"), "\xB9\xF6\xB6\xAF\r\n\xB5\xDA\xB6\xFE\xD0\xD0");
    EXPECT_EQ(file("Fszk_Gdx.TXT"), "<missing>");
    EXPECT_EQ(file("Fszk_jzd.TXT"), "\xBE\xB2\xD6\xB9");
    EXPECT_EQ(file("Fszk_jzx.TXT"), "<missing>");
    // The values set for mode 2 show up in its file: Combo4 index 9 as the fifth value, position
    // 300 as the seventh, Combo13 index 4 as the tenth.
    EXPECT_EQ(file("jz_zkda_cs.txt"), "255\r\n0\r\n0\r\n32\r\n9\r\n3\r\n300\r\n60\r\n0\r\n4\r\n1");
    // Mode 3 was never sent, so it has no parameter file.
    EXPECT_EQ(file("jz_zkxia_cs.txt"), "<missing>");
    EXPECT_EQ(file("jz_char_cs.txt"), "9\r\n3\r\n300\r\n0\r\n4");
    EXPECT_EQ(file("pic_char.txt"), "\xCD\xBC\r\n\xCE\xC4");

    peer.clearReceived();
    recorder.clear();
    // A second start on the same folder reads back everything the first run saved.
    start();
    EXPECT_EQ(captions().mode(), SendMode::StaticSmall);
    // Mode 3 is restored, but its text was never saved, so the editor shows the built-in text.
    EXPECT_EQ(editorText(), QStringLiteral("静止内置小号字库"));
    EXPECT_EQ(find<QComboBox>("Combo4")->currentIndex(), 9);
    pick("Combo8", 0);
    EXPECT_EQ(editorText(), QStringLiteral("滚动\n第二行"));
    pick("Combo8", 2);
    EXPECT_EQ(editorText(), QStringLiteral("静止"));
    EXPECT_EQ(find<QLineEdit>("StaticPositionBox")->text(), "300");
    EXPECT_EQ(find<QComboBox>("Combo13")->currentIndex(), 4);
    EXPECT_TRUE(shown().isEmpty());
}

TEST_F(CaptionsModes, SavedModeAtStartup)
{
    // Each case gives the saved mode text, the expected mode, whether the picture editor shows,
    // and how many boxes appear.
    struct {
        const char* saved;
        int mode;
        bool picture;
        int boxes;
    } cases[] = {{"12", 0, false, 0}, {"x", 0, false, 0}, {"4", 4, true, 0}, {"6", 6, true, 1}};
    for (const auto& c : cases) {
        folder.writeSaveValue("end_fs_mode.txt", c.saved);
        folder.writeSaveValue("pic_char.txt", QStringLiteral("图\r\n文"));
        recorder.clear();
        start();
        EXPECT_EQ(captions().mode(), static_cast<SendMode>(c.mode)) << c.saved;
        EXPECT_EQ(find<QGroupBox>("PictureEditor")->isVisible(), c.picture) << c.saved;
        if (c.picture) {
            // The picture text is stored with CRLF and shown with "\n".
            EXPECT_EQ(find<QTextEdit>("PictureText")->toPlainText(), QStringLiteral("图\n文")) << c.saved;
        }
        EXPECT_EQ(shown().size(), c.boxes) << c.saved;
        stop();
    }
}

TEST_F(CaptionsModes, SavedTextsAndStaticParamsAreReadWhenWellFormed)
{
    folder.saveValueFile("Fszk_Gdd", QStringLiteral("一\r\n二"));
    const QString ten = "255\r\n0\r\n3\r\n32\r\n7\r\n3\r\n200\r\n60\r\n0\r\n5";
    // Mode 2's parameter file gets ten values and mode 3's gets eleven.
    SettingsFolder::writeText(folder.savePath("jz_zkda_cs.txt"), ten);
    SettingsFolder::writeText(folder.savePath("jz_zkxia_cs.txt"), ten + "\r\n0");
    start();
    EXPECT_EQ(editorText(), QStringLiteral("一\n二"));
    pick("Combo8", 2);
    // Mode 2 shows none of its ten values: Combo26 stays at 0, not the third value 3.
    EXPECT_EQ(find<QComboBox>("Combo26")->currentIndex(), 0);
    EXPECT_EQ(find<QComboBox>("Combo4")->currentIndex(), 5);
    pick("Combo8", 3);
    // Mode 3 takes its eleven values: Combo26 3 from the third, Combo4 7 from the fifth, position
    // 200 from the seventh, Combo13 5 from the tenth.
    EXPECT_EQ(find<QComboBox>("Combo26")->currentIndex(), 3);
    EXPECT_EQ(find<QComboBox>("Combo4")->currentIndex(), 7);
    EXPECT_EQ(find<QLineEdit>("StaticPositionBox")->text(), "200");
    EXPECT_EQ(find<QComboBox>("Combo13")->currentIndex(), 5);
}

} // namespace
