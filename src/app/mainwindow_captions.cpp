/*
 * Builds the caption area: a send-mode button with a hidden mode list, a hidden disabled
 * video-source list, a row of panel buttons, and the editing panels. All the panels share one
 * centre rectangle, and only the send panel starts visible. The CaptionController is created last
 * and receives the finished CaptionUi. Every other method here forwards to that controller, so
 * buildCaptionPanels must run before any of them.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTextEdit>

#include "app/captioncontroller.h"
#include "app/captionui.h"
#include "app/mainwindow.h"
#include "app/poweronpanel.h"
#include "app/scrollparamspanel.h"
#include "app/sendpanel.h"
#include "captions/captionlists.h"

namespace {

// The centre of the window, where one editing panel shows at a time.
constexpr int kCentreLeft = 60;
// These values are in the units px converts, like every other geometry here.
constexpr int kCentreTop = 1330;
constexpr int kCentreWidth = 9420;
constexpr int kCentreHeight = 2370;

} // namespace

void MainWindow::buildCaptionPanels()
{
    m_captions = new CaptionUi;
    CaptionUi& ui = *m_captions;
    QWidget* central = centralWidget();
    const QRect centre(px(kCentreLeft), px(kCentreTop), px(kCentreWidth), px(kCentreHeight));

    ui.modeButton = new QPushButton(QStringLiteral("发送模式选择"), central);
    ui.modeButton->setObjectName("ModeSelectButton");
    ui.modeButton->setGeometry(px(6100), px(500), px(1800), px(400));
    ui.modeList = new QComboBox(central);
    ui.modeList->setObjectName("Combo8");
    ui.modeList->addItems(captionlists::sendModes());
    ui.modeList->setCurrentIndex(0);
    ui.modeList->hide();

    ui.videoList = new QComboBox(central);
    ui.videoList->setObjectName("VideoSourceList");
    ui.videoList->addItems(captionlists::videoSourceChoices());
    ui.videoList->setCurrentIndex(0);
    ui.videoList->setEnabled(false);
    ui.videoList->hide();

    // Each row holds an object name, then the caption shown on the button.
    static const char* const kPanelButtons[CaptionUi::PanelButtonCount][2] = {
        {"PanelSendButton", "字幕发送界面"},
        {"PanelScrollParamsButton", "滚动参数及视频设置"},
        {"PanelPowerOnScrollButton", "编辑开机滚动信息"},
        {"PanelPowerOnStaticButton", "编辑开机静止信息"},
        {"PanelPictureMessagesButton", "编辑滚动图文短信"}};
    for (int i = 0; i < CaptionUi::PanelButtonCount; ++i) {
        auto* b = new QPushButton(QString::fromUtf8(kPanelButtons[i][1]), central);
        b->setObjectName(kPanelButtons[i][0]);
        // Buttons step 1884 units and are 1844 wide, leaving a 40-unit gap. The fifth ends at 60 +
        // 4 × 1884 + 1844 = 9440, inside the centre's right edge at 9480.
        b->setGeometry(px(kCentreLeft + i * 1884), px(950), px(1844), px(340));
        ui.panelButtons[i] = b;
    }

    ui.sendPanel = new SendPanel(*this, central);
    ui.sendPanel->setGeometry(centre);
    ui.scrollParams = new ScrollParamsPanel(*this, central);
    ui.scrollParams->setGeometry(centre);
    ui.scrollParams->hide();
    ui.powerOn = new PowerOnPanel(*this, central);
    ui.powerOn->setGeometry(centre);
    ui.powerOn->hide();

    ui.pictureEditor = new QGroupBox(QStringLiteral("编辑静止图文台标"), central);
    ui.pictureEditor->setObjectName("PictureEditor");
    ui.pictureEditor->setGeometry(centre);
    ui.pictureText = new QTextEdit(ui.pictureEditor);
    ui.pictureText->setObjectName("PictureText");
    ui.pictureText->setAcceptRichText(false);
    ui.pictureText->setPlainText(QStringLiteral("在这里输入图文字符信息"));
    ui.pictureText->setGeometry(px(120), px(300), px(4000), px(1900));
    ui.pictureStartupTick = new QCheckBox(QStringLiteral("并设为开机"), ui.pictureEditor);
    ui.pictureStartupTick->setObjectName("PictureStartupTick");
    ui.pictureStartupTick->hide();
    ui.pictureEditor->hide();

    // Made last, so every widget in ui exists when the controller receives it.
    ui.controller = new CaptionController(*this, ui);
}

void MainWindow::startupCaptionText()
{
    m_captions->controller->startupText();
}

void MainWindow::refreshSendModeLayout()
{
    m_captions->controller->switchSendMode();
}

void MainWindow::restoreSendMode()
{
    m_captions->controller->restoreMode();
}

void MainWindow::shutdownCaptions()
{
    m_captions->controller->shutdown();
}

int MainWindow::currentSendMode() const
{
    return m_captions->controller->mode();
}

QString MainWindow::sendModeCaption() const
{
    return m_captions->controller->modeCaption();
}

void MainWindow::updateCaptionPanelCaption()
{
    m_captions->sendPanel->setTitle(QStringLiteral("当前发送模式 → ") + sendModeCaption());
    // The send panel's editor is made visible on every title update.
    m_captions->sendPanel->editor->setVisible(true);
}
