/*
 * Builds and drives the caption area. The mode button and list, the five panel buttons, and the
 * send, scroll-parameter and power-on panels and the picture text box all share one centre
 * rectangle, and showOnly keeps just one of those panels visible. The picture fields and the
 * message editor are built only when first opened and are placed in a column to the right of the
 * window; showOnly emits widthWanted with the width that column needs, or 0 when none shows. The
 * mode list index, read as a SendMode, decides how switchSendMode lays out the send panel, and
 * each text mode's editor text lives in modeTexts between switches. Startup steps read the
 * settings folder, and shutdown writes the mode, texts and settings back.
 */
#include "app/captions/captioncontroller.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTextEdit>

#include "app/common/appcontext.h"
#include "app/common/devicerunner.h"
#include "app/captions/displaycountdown.h"
#include "app/pictures/messageeditor.h"
#include "app/common/noticebox.h"
#include "app/pictures/pictureeditor.h"
#include "app/captions/poweronpanel.h"
#include "app/captions/scrollparamspanel.h"
#include "app/captions/sendpanel.h"
#include "app/common/twipsscale.h"
#include "captions/captionlists.h"
#include "captions/fieldchecks.h"
#include "captions/modetextfiles.h"
#include "captions/scrollparams.h"
#include "captions/statictextsettings.h"
#include "graphics/staticpicture.h"
#include "graphics/glyphs.h"
#include "maintenance/service.h"
#include "settings/settingkeys.h"

namespace {

const QString kModePrefix = QStringLiteral("当前发送模式 → ");
const QString kPicturePrompt = QStringLiteral("在这里输入图文字符信息");

// The centre of the window, where one editing panel shows at a time.
constexpr int kCentreLeft = 60;
constexpr int kCentreTop = 1330;
constexpr int kCentreWidth = 9420;
constexpr int kCentreHeight = 2370;
// The picture editors' fields, buttons and preview need more room than the
// centre has: while one of them is shown, the window grows by a column on its
// right (the window is 9600 twips wide otherwise) that holds them whole.
constexpr int kSideLeft = 9600;
// The column starts near the top of the window rather than at the centre's top, and is taller than
// the centre.
constexpr int kSideTop = 60;
constexpr int kSideWidth = 8400;
constexpr int kSideHeight = 6960;
// Added after the column's right edge when showOnly computes the wanted width.
constexpr int kSideMargin = 60;

// A rejected text is reported and replaced. The replacement is set through setText, so it is
// checked again.
void bindCheck(QLineEdit* box, FieldCheck (*check)(const QString&), Operator& op)
{
    QObject::connect(box, &QLineEdit::textChanged, box, [box, check, &op](const QString& text) {
        const FieldCheck verdict = check(text);
        if (verdict.accepted)
            return;
        op.message(verdict.message, verdict.title, verdict.icon);
        box->setText(verdict.replacement);
    });
}

} // namespace

// build must run before connectWidgets, which connects to the widgets that build makes.
CaptionController::CaptionController(const AreaServices& services, QWidget* parent, const Peers& peers)
    : QObject(parent)
    , m_s(services)
    , m_peers(peers)
{
    build(parent);
    connectWidgets();
}

// Creates every widget that is always present, under parent and positioned in twips through the
// scale. The lists start hidden and are shown only as popups; the video list also stays disabled
// until openVideoSourceList enables it.
void CaptionController::build(QWidget* parent)
{
    CaptionUi& ui = m_ui;
    const TwipsScale& scale = m_s.scale;
    // One rectangle serves all the centre panels, so they overlap.
    const QRect centre = scale.rect(kCentreLeft, kCentreTop, kCentreWidth, kCentreHeight);

    ui.modeButton = new QPushButton(QStringLiteral("发送模式选择"), parent);
    ui.modeButton->setObjectName("ModeSelectButton");
    ui.modeButton->setGeometry(scale.rect(6100, 500, 1800, 400));
    ui.modeList = new QComboBox(parent);
    ui.modeList->setObjectName("Combo8");
    ui.modeList->addItems(captionlists::sendModes());
    ui.modeList->setCurrentIndex(0);
    ui.modeList->hide();

    ui.videoList = new QComboBox(parent);
    ui.videoList->setObjectName("VideoSourceList");
    ui.videoList->addItems(captionlists::videoSourceChoices());
    ui.videoList->setCurrentIndex(0);
    ui.videoList->setEnabled(false);
    ui.videoList->hide();

    // Row i becomes panelButtons[i], so the rows follow the PanelButton indices that
    // connectWidgets and enablePanelButtons use.
    static const char* const kPanelButtons[CaptionUi::PanelButtonCount][2] = {
        {"PanelSendButton", "字幕发送界面"},
        {"PanelScrollParamsButton", "滚动参数及视频设置"},
        {"PanelPowerOnScrollButton", "编辑开机滚动信息"},
        {"PanelPowerOnStaticButton", "编辑开机静止信息"},
        {"PanelPictureMessagesButton", "编辑滚动图文短信"}};
    for (int i = 0; i < CaptionUi::PanelButtonCount; ++i) {
        auto* b = new QPushButton(QString::fromUtf8(kPanelButtons[i][1]), parent);
        b->setObjectName(kPanelButtons[i][0]);
        // The buttons step 1884 twips to the right and are 1844 wide, leaving 40 between them;
        // button 2 starts at 60 + 2 × 1884 = 3828.
        b->setGeometry(scale.rect(kCentreLeft + i * 1884, 950, 1844, 340));
        ui.panelButtons[i] = b;
    }

    ui.sendPanel = new SendPanel(scale, parent);
    ui.sendPanel->setGeometry(centre);
    ui.scrollParams = new ScrollParamsPanel(scale, parent);
    ui.scrollParams->setGeometry(centre);
    ui.scrollParams->hide();
    ui.powerOn = new PowerOnPanel(scale, parent);
    ui.powerOn->setGeometry(centre);
    ui.powerOn->hide();

    // This group holds only the picture text box; the fields that go with it sit in the side
    // column built by pictureFields.
    ui.pictureEditor = new QGroupBox(QStringLiteral("编辑静止图文台标"), parent);
    ui.pictureEditor->setObjectName("PictureEditor");
    ui.pictureEditor->setGeometry(centre);
    ui.pictureText = new QTextEdit(ui.pictureEditor);
    ui.pictureText->setObjectName("PictureText");
    ui.pictureText->setAcceptRichText(false);
    ui.pictureText->setTabChangesFocus(true);
    ui.pictureText->setPlainText(kPicturePrompt);
    ui.pictureStartupTick = new QCheckBox(QStringLiteral("并设为开机"), ui.pictureEditor);
    ui.pictureStartupTick->setObjectName("PictureStartupTick");
    // Hidden here; setupPictureMode only changes its text.
    ui.pictureStartupTick->hide();
    auto* frameLayout = new QHBoxLayout(ui.pictureEditor);
    frameLayout->setContentsMargins(scale.px(60), scale.px(60), scale.px(60), scale.px(60));
    frameLayout->addWidget(ui.pictureText);
    ui.pictureEditor->hide();
    // The two picture editors are made when first opened (pictureFields(), messageEditor()).
    m_editorParent = parent;

    // Kept hidden; setStaticCaptionText writes its text.
    ui.staticCaptionEditor = new QLineEdit(parent);
    ui.staticCaptionEditor->setObjectName("StaticCaptionEditor");
    ui.staticCaptionEditor->hide();
}

// Returns the picture editor, building it on the first call and reusing it after that. It is tied
// to the centre text box, asks the mode list for the current mode on each call, and starts and
// reads countdowns through the shared countdown; its three send buttons join the busy set. Its
// saved text and settings are loaded at creation, and tabStopsChanged is emitted because tabStops
// now finds the editor.
PictureEditor* CaptionController::pictureFields()
{
    CaptionUi& ui = m_ui;
    if (ui.pictureFields)
        return ui.pictureFields;
    const TwipsScale& scale = m_s.scale;
    // The text box in the centre, the fields, buttons and preview in the column beside the window.
    ui.pictureFields = new PictureEditor(m_s, m_editorParent);
    ui.pictureFields->setTextEditor(ui.pictureText);
    ui.pictureFields->setSendModeSource([this] { return static_cast<int>(mode()); });
    ui.pictureFields->setAddressingSource(m_peers.addressing);
    ui.pictureFields->setCountdownStarter(
        [&countdown = m_peers.countdown](QLineEdit* box, int) { countdown.start(box, true); });
    ui.pictureFields->setCountingTotal(
        [&countdown = m_peers.countdown](const QLineEdit* box) { return countdown.countingTotal(box); });
    ui.pictureFields->setGeometry(scale.rect(kSideLeft, kSideTop, kSideWidth, kSideHeight));
    ui.pictureFields->hide();
    // "加入计划" goes the send panel's way: into the plan, at the window's target.
    connect(ui.pictureFields, &PictureEditor::addToPlanRequested, this, &CaptionController::addToPlanRequested);
    m_s.ctx.busy.add({ui.pictureFields->pictureButton, ui.pictureFields->textButton, ui.pictureFields->displayButton});
    // The text and settings of the last run, as the startup would have restored them.
    ui.pictureFields->setFontFamilies(fontFamilies());
    ui.pictureFields->restoreText();
    ui.pictureFields->loadSettings();
    emit tabStopsChanged();
    return ui.pictureFields;
}

// Built once, like pictureFields. Its editor and slot-summary widgets are moved into a centre
// group with equal stretch, so each takes half the centre, while the editor object itself sits in
// the side column.
MessageEditor* CaptionController::messageEditor()
{
    CaptionUi& ui = m_ui;
    if (ui.messageEditor)
        return ui.messageEditor;
    const TwipsScale& scale = m_s.scale;
    auto px = [&scale](double tw) { return scale.px(tw); };
    ui.messageEditor = new MessageEditor(m_s, m_editorParent);
    ui.messageEditor->setAddressingSource(m_peers.addressing);
    // "加入计划" goes the send panel's way: into the plan, at the window's target.
    connect(ui.messageEditor, &MessageEditor::addToPlanRequested, this, &CaptionController::addToPlanRequested);
    ui.messageEditor->setGeometry(scale.rect(kSideLeft, kSideTop, kSideWidth, kSideHeight));
    ui.messageEditor->hide();
    ui.messagePanel = new QGroupBox(QString::fromUtf8(kMessageEditorTitle), m_editorParent);
    ui.messagePanel->setObjectName("PictureMessagesPanel");
    auto* messageLayout = new QHBoxLayout(ui.messagePanel);
    messageLayout->setContentsMargins(px(60), px(60), px(60), px(60));
    messageLayout->addWidget(ui.messageEditor->editor, 1);
    messageLayout->addWidget(ui.messageEditor->slotSummary, 1);
    ui.messagePanel->setGeometry(scale.rect(kCentreLeft, kCentreTop, kCentreWidth, kCentreHeight));
    ui.messagePanel->hide();
    m_s.ctx.busy.add({ui.messageEditor->textButton, ui.messageEditor->pictureButton});
    ui.messageEditor->setFontFamilies(fontFamilies());
    // A product model applied before the editor existed still takes effect here.
    ui.messageEditor->shiftList->setEnabled(m_messageListsEnabled);
    ui.messageEditor->zoomList->setEnabled(m_messageListsEnabled);
    emit tabStopsChanged();
    return ui.messageEditor;
}

// InstalledFontFamilies is called only on first use; both editors then share the cached list.
const QStringList& CaptionController::fontFamilies()
{
    // The font database is asked once, by the first editor that lists the fonts.
    if (!m_fontFamilies)
        m_fontFamilies = InstalledFontFamilies();
    return *m_fontFamilies;
}

// Wires the field checks, the send buttons and their shortcuts, the panel buttons and the video
// controls. Buttons that reach the machines are also added to the busy set.
void CaptionController::connectWidgets()
{
    Operator& op = m_s.op;
    SendPanel* send = m_ui.sendPanel;
    bindCheck(send->autoCloseBox, CheckAutoCloseTime, op);
    bindCheck(send->positionBox, CheckVerticalPosition, op);
    bindCheck(m_ui.scrollParams->positionBox, CheckVerticalPosition, op);
    bindCheck(m_ui.scrollParams->pauseBox, CheckScrollPause, op);

    connect(send->editor, &QTextEdit::textChanged, this, &CaptionController::onEditorTextChanged);
    // Ctrl+Enter sends the editor's text as "刷新发送" would.
    for (QKeyCombination keys : {Qt::CTRL | Qt::Key_Return, Qt::CTRL | Qt::Key_Enter}) {
        // Parented to the send panel and active anywhere in the window.
        auto* shortcut = new QShortcut(QKeySequence(keys), send);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, send] {
            // isVisible is false while the send panel is hidden, for example in a picture mode, so
            // the shortcut does nothing there. The press goes through the busy set rather than
            // calling sendClicked directly.
            if (send->refreshButton->isVisible())
                m_s.ctx.busy.press(send->refreshButton);
        });
    }
    connect(send->refreshButton, &QPushButton::clicked, this, [this] { sendClicked(SendKind::Refresh); });
    connect(send->appendButton, &QPushButton::clicked, this, [this] { sendClicked(SendKind::Append); });
    // When planItem refuses, it has already shown the reason, and nothing is emitted.
    connect(send->addToPlanButton, &QPushButton::clicked, this, [this] {
        if (auto item = planItem())
            emit addToPlanRequested(*item);
    });
    connect(m_ui.modeButton, &QPushButton::clicked, this, &CaptionController::openModeSelector);
    connect(m_ui.modeList, qOverload<int>(&QComboBox::activated), this, [this] {
        m_ui.modeList->hidePopup();
        m_ui.modeList->hide();
        switchSendMode();
    });

    QPushButton* const* b = m_ui.panelButtons;
    // "字幕发送界面" brings back the send panel of the current mode.
    connect(b[CaptionUi::SendScreen], &QPushButton::clicked, this, &CaptionController::switchSendMode);
    connect(b[CaptionUi::ScrollParams], &QPushButton::clicked, this, &CaptionController::openScrollParameters);
    connect(b[CaptionUi::PowerOnScroll], &QPushButton::clicked, this, &CaptionController::openPowerOnScrollEditor);
    connect(b[CaptionUi::PowerOnStatic], &QPushButton::clicked, this, &CaptionController::openPowerOnStaticEditor);
    connect(b[CaptionUi::PictureMessages], &QPushButton::clicked, this, &CaptionController::openPictureMessages);

    connect(m_ui.scrollParams->setButton, &QPushButton::clicked, this, &CaptionController::sendScrollParameters);
    connect(m_ui.scrollParams->backButton, &QPushButton::clicked, this, &CaptionController::closeScrollParameters);
    connect(m_ui.powerOn->saveButton, &QPushButton::clicked, this, &CaptionController::savePowerOnScroll);

    // videoButton comes from the peers and is connected without a null check.
    connect(m_peers.videoButton, &QPushButton::clicked, this, &CaptionController::openVideoSourceList);

    m_s.ctx.busy.add({send->refreshButton, send->appendButton, m_ui.scrollParams->setButton, m_ui.powerOn->saveButton,
                      m_peers.videoButton, m_ui.videoList});
    connect(m_ui.videoList, qOverload<int>(&QComboBox::activated), this, &CaptionController::selectVideoSource);
}

// The order is the mode button, the five panel buttons by index, then the centre panels, the
// picture fields, the message group and the message editor.
QList<QWidget*> CaptionController::tabStops() const
{
    QList<QWidget*> stops{m_ui.modeButton};
    for (QPushButton* b : m_ui.panelButtons)
        stops << b;
    return stops << m_ui.sendPanel << m_ui.scrollParams << m_ui.powerOn << m_ui.pictureEditor << m_ui.pictureFields
                 << m_ui.messagePanel << m_ui.messageEditor;
}

// The list index is cast to SendMode, so the list's order must match the enum.
SendMode CaptionController::mode() const
{
    return static_cast<SendMode>(m_ui.modeList->currentIndex());
}

QString CaptionController::modeCaption() const
{
    return m_ui.modeList->currentText();
}

// The null checks let the lazily built panels be skipped before they exist. The side column
// follows its panel: the picture editor brings the picture fields, the message group brings the
// message editor, and any other panel hides both.
void CaptionController::showOnly(QWidget* panel)
{
    QWidget* const panels[] = {m_ui.sendPanel, m_ui.scrollParams, m_ui.powerOn, m_ui.pictureEditor, m_ui.messagePanel};
    for (QWidget* p : panels) {
        if (p && p != panel)
            p->hide();
    }
    // The column beside the window goes with its panel.
    QWidget* column = panel == m_ui.pictureEditor  ? static_cast<QWidget*>(m_ui.pictureFields)
                      : panel == m_ui.messagePanel ? static_cast<QWidget*>(m_ui.messageEditor)
                                                   : nullptr;
    for (QWidget* c : {static_cast<QWidget*>(m_ui.pictureFields), static_cast<QWidget*>(m_ui.messageEditor)}) {
        if (c && c != column)
            c->hide();
    }
    // The wanted width is the column's right edge plus one plus the margin in pixels: a column
    // whose last pixel is 1535 asks for 1536 plus the margin. It is emitted before the column is
    // shown.
    emit widthWanted(column ? column->geometry().right() + 1 + m_s.scale.px(kSideMargin) : 0);
    if (column)
        column->show();
    panel->show();
}

// PanelButton values are used directly as array indices; a button that is in neither list keeps
// its state.
void CaptionController::enablePanelButtons(std::initializer_list<CaptionUi::PanelButton> on,
                                           std::initializer_list<CaptionUi::PanelButton> off)
{
    for (CaptionUi::PanelButton i : on)
        m_ui.panelButtons[i]->setEnabled(true);
    for (CaptionUi::PanelButton i : off)
        m_ui.panelButtons[i]->setEnabled(false);
}

// Only the text modes remember typed text.
void CaptionController::onEditorTextChanged()
{
    const SendMode m = mode();
    if (IsTextMode(m))
        m_ui.modeTexts.text[static_cast<int>(m)] = m_ui.sendPanel->editorText();
}

// Opens the mode list as a popup placed over the mode button, shifted up from its bottom edge by a
// scaled offset.
void CaptionController::openModeSelector()
{
    QPushButton* button = m_ui.modeButton;
    QComboBox* list = m_ui.modeList;
    list->setGeometry(button->x(), button->y() + button->height() - m_s.scale.px(280), button->width(), list->height());
    list->showPopup();
}

// setCurrentIndex does not emit activated, so the mode switch is run here.
void CaptionController::selectMode(SendMode mode)
{
    m_ui.modeList->setCurrentIndex(static_cast<int>(mode));
    switchSendMode();
}

// Makes the send panel the active one and shows it, then sets it up by mode kind. Scroll and
// static text bring back the power-on tick, and any other mode goes to the picture editor; static
// modes also apply the saved static text settings after their own setup.
void CaptionController::switchSendMode()
{
    m_activePanel = CentrePanel::Send;
    showOnly(m_ui.sendPanel);
    m_ui.sendPanel->powerOnTick->hide();
    const SendMode m = mode();
    if (IsScrollMode(m)) {
        m_ui.sendPanel->powerOnTick->show();
        setupScrollMode(m);
    } else if (IsStaticTextMode(m)) {
        m_ui.sendPanel->powerOnTick->show();
        setupStaticMode(m);
        m_ui.sendPanel->applySettings(LoadStaticTextSettings(m_s.ctx.folder));
    } else {
        setupPictureMode();
    }
    m_ui.pictureEditor->setTitle(kModePrefix + modeCaption());
    m_activePanel = CentrePanel::Send;
    // Choosing the logo mode shows the warning in an information box each time.
    if (m == SendMode::PictureLogo) {
        m_s.op.message(QString::fromUtf8(kLogoModeWarning), QString(), Operator::Icon::Information);
    }
    m_ui.sendPanel->editor->show();
}

// Sets up the send panel for scrolling text. ModeEditorText is given the memory and the folder;
// when it yields a text, that text fills both the memory and the editor, and when it yields
// nothing both stay as they were.
void CaptionController::setupScrollMode(SendMode m)
{
    SendPanel* p = m_ui.sendPanel;
    p->editor->setStyleSheet(QString());
    p->appendButton->show();
    p->refreshButton->show();
    p->powerOnTick->setChecked(false);
    p->staticGroup->hide();
    p->directionGroup->hide();
    m_s.notice.hide();
    p->layoutForScroll();
    p->editor->setEnabled(true);
    p->editor->setReadOnly(false);
    p->editor->show();
    p->refreshButton->setText(QStringLiteral("刷新发送"));
    p->appendButton->setText(QStringLiteral("追加发送"));
    p->dotBox->setEnabled(true);
    p->verticalAdjustList->setEnabled(true);
    p->heightenList->setEnabled(true);

    QString& remembered = m_ui.modeTexts.text[static_cast<int>(m)];
    if (auto text = ModeEditorText(static_cast<int>(m), remembered, m_s.ctx.folder)) {
        remembered = *text;
        p->setEditorText(*text);
    }
    p->setTitle(kModePrefix + modeCaption());
}

// Sets up the send panel for static text: only the refresh button, the static group shown, and the
// dot, adjust and font lists disabled. Unlike the scroll setup, an empty result still replaces the
// memory and clears the editor.
void CaptionController::setupStaticMode(SendMode m)
{
    SendPanel* p = m_ui.sendPanel;
    p->editor->setStyleSheet(QString());
    p->appendButton->hide();
    p->refreshButton->show();
    p->powerOnTick->setChecked(false);
    m_s.notice.hide();
    m_ui.modeList->hide();
    showOnly(p);

    p->staticGroup->show();
    p->spacingList->setEnabled(true);
    p->dotBox->setEnabled(false);
    p->verticalAdjustList->setEnabled(false);
    p->heightenList->setEnabled(false);
    // The static modes draw with the machine's built-in fonts; the text-direction
    // group would only show a disabled PC font that nothing uses. Its choices
    // stay in the saved settings.
    p->directionGroup->hide();
    p->horizontalChoice->hide();
    p->verticalChoice->hide();
    p->fontList->setEnabled(false);
    p->boldTick->hide();
    p->layoutForStatic();
    p->editor->setEnabled(true);
    p->editor->show();

    const int index = static_cast<int>(m);
    // value_or turns a missing text into an empty string, so when no text is found the editor is
    // emptied rather than left as it was.
    const QString text = ModeEditorText(index, m_ui.modeTexts.text[index], m_s.ctx.folder).value_or(QString());
    m_ui.modeTexts.text[index] = text;
    p->setEditorText(text);
    p->setTitle(kModePrefix + modeCaption());
    loadStaticTextParams(m);
}

// Loaded parameters overwrite the panel's; when none load, the panel keeps its values.
void CaptionController::loadStaticTextParams(SendMode m)
{
    if (auto params = LoadStaticTextParams(m_s.ctx.folder, static_cast<int>(m)))
        m_ui.sendPanel->applyParams(*params);
}

// The editor must be built before showOnly, or showOnly would find no column to show and ask for
// width 0. editorShown runs once the editor is visible.
void CaptionController::setupPictureMode()
{
    m_ui.pictureStartupTick->setText(QStringLiteral("并设为\n 开机"));
    enablePanelButtons(
        {CaptionUi::SendScreen, CaptionUi::ScrollParams, CaptionUi::PowerOnScroll, CaptionUi::PictureMessages},
        {CaptionUi::PowerOnStatic});
    m_activePanel = CentrePanel::PictureEditor;
    m_s.notice.hide();
    PictureEditor* fields = pictureFields();
    showOnly(m_ui.pictureEditor);
    fields->editorShown();
}

// Shows the scroll-parameters panel and fills it from the saved parameters; the scroll-parameters
// button itself is left as it was.
void CaptionController::openScrollParameters()
{
    m_activePanel = CentrePanel::ScrollParams;
    enablePanelButtons(
        {CaptionUi::PowerOnScroll, CaptionUi::PowerOnStatic, CaptionUi::PictureMessages, CaptionUi::SendScreen}, {});
    ScrollParamsPanel* panel = m_ui.scrollParams;
    panel->writeLabels();
    showOnly(panel);
    // A missing or unreadable GDCS.txt gives the defaults; the two boxes keep what they show.
    if (auto stored = LoadScrollParameters(m_s.ctx.folder, ScrollParameters{}))
        panel->setStored(*stored, true);
    else
        panel->setStored(ScrollParameters{}, false);
}

void CaptionController::closeScrollParameters()
{
    m_ui.scrollParams->hide();
    switchSendMode();
}

// Shows the power-on scroll panel and disables its own button.
void CaptionController::openPowerOnScrollEditor()
{
    m_activePanel = CentrePanel::PowerOnScroll;
    m_ui.scrollParams->hide();
    enablePanelButtons({CaptionUi::PowerOnStatic, CaptionUi::PictureMessages, CaptionUi::SendScreen},
                       {CaptionUi::PowerOnScroll});
    m_s.notice.hide();
    showOnly(m_ui.powerOn);
}

// Opens the same picture editor as the picture modes, building it first for the same reason.
void CaptionController::openPowerOnStaticEditor()
{
    m_activePanel = CentrePanel::PictureEditor;
    m_ui.scrollParams->hide();
    enablePanelButtons({CaptionUi::PowerOnScroll, CaptionUi::PictureMessages, CaptionUi::SendScreen},
                       {CaptionUi::PowerOnStatic});
    m_s.notice.hide();
    PictureEditor* fields = pictureFields();
    showOnly(m_ui.pictureEditor);
    fields->editorShown();
}

// Builds the message editor if needed, shows its group and column, and prepares the editor.
void CaptionController::openPictureMessages()
{
    m_activePanel = CentrePanel::PictureMessages;
    enablePanelButtons({CaptionUi::PowerOnScroll, CaptionUi::PowerOnStatic, CaptionUi::SendScreen},
                       {CaptionUi::PictureMessages});
    m_s.notice.hide();
    MessageEditor* editor = messageEditor();
    showOnly(m_ui.messagePanel);
    editor->prepareForOpening();
    // Refilling the lists leaves them as the product model set them.
    editor->shiftList->setEnabled(m_messageListsEnabled);
    editor->zoomList->setEnabled(m_messageListsEnabled);
}

// The flag is kept for an editor not yet built, and applied now to one that exists.
void CaptionController::applyProductModel(int model)
{
    m_messageListsEnabled = ProductModelEnablesControls(model);
    if (MessageEditor* editor = m_ui.messageEditor) {
        editor->shiftList->setEnabled(m_messageListsEnabled);
        editor->zoomList->setEnabled(m_messageListsEnabled);
    }
}

// The startup scroll text fills the editor and becomes the large scroll mode's memory.
void CaptionController::startupText()
{
    const QString text = StartupScrollText(m_s.ctx.folder);
    m_ui.sendPanel->setEditorText(text);
    m_ui.modeTexts.text[static_cast<int>(SendMode::ScrollLarge)] = text;
}

void CaptionController::setStaticCaptionText(const QString& text)
{
    m_ui.staticCaptionEditor->setText(text);
}

void CaptionController::updatePanelCaption()
{
    m_ui.sendPanel->setTitle(kModePrefix + modeCaption());
    m_ui.sendPanel->editor->setVisible(true);
}

// Without a saved send mode, the large scroll mode is set and set up directly, without
// switchSendMode. A stored value is cast to SendMode and selected; when Read yields nothing, the
// list is left as it is.
void CaptionController::restoreMode()
{
    const SettingsFolder& folder = m_s.ctx.folder;
    if (!settingkeys::Exists(folder, settingkeys::kSendMode)) {
        m_ui.modeList->setCurrentIndex(static_cast<int>(SendMode::ScrollLarge));
        setupScrollMode(SendMode::ScrollLarge);
        return;
    }
    if (auto saved = settingkeys::Read(folder, settingkeys::kSendMode))
        selectMode(static_cast<SendMode>(*saved));
}

// Writes the picture settings, the static text settings, the send mode, the mode texts and the
// picture text, in that order. Each result is reported on its own through saveFailed with its file
// name, so one failure does not stop the others.
void CaptionController::shutdown()
{
    const SettingsFolder& folder = m_s.ctx.folder;
    Operator& op = m_s.op;
    auto report = [&op](bool ok, const char* file) {
        if (!ok)
            op.saveFailed(QString::fromLatin1(file));
    };
    SendPanel* p = m_ui.sendPanel;
    // The picture editor's file is written back even when the editor was never opened, as it was read.
    PictureEditor* fields = pictureFields();
    report(fields->saveSettings(), kPictureSettingsFile);
    report(SaveStaticTextSettings(folder, p->settings()), kStaticTextSettingsFile);
    report(settingkeys::Write(folder, settingkeys::kSendMode, static_cast<int>(mode())), settingkeys::kSendMode.file);
    // The same panel parameters are passed for both entries.
    report(SaveModeTexts(folder, m_ui.modeTexts, {p->params(), p->params()}), "Fszk_*.TXT");
    report(fields->saveText(), "pic_char.txt");
}
