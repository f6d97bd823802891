/*
 * Builds the static picture editor's form and keeps its text in two forms: the horizontal form as
 * typed, and a read-only vertical form made from it. It turns the fields into prepared pictures
 * for the preview and for sends. Edits to the text and to the fields that shape the raster restart
 * m_previewTimer, whose timeout runs refreshPreview, which goes through prepareText and then
 * showPrepared. The download buttons and "修改显示参数" read the fields through snapshot or
 * displayFields and hand a copy to the device runner. savedHorizontalText and whether
 * verticalOption is enabled carry the vertical mode between chooseVertical, chooseHorizontal,
 * restoreText and editorShown. setFontFamilies has to run before loadSettings, because
 * applySettings skips a font index the list does not hold yet.
 */
#include "app/pictures/pictureeditor.h"

#include <algorithm>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "app/common/appcontext.h"
#include "app/common/devicerunner.h"
#include "app/common/twipsscale.h"
#include "app/pictures/picturefiledialog.h"
#include "app/pictures/picturepreview.h"
#include "app/pictures/planitems.h"
#include "app/common/widgetmakers.h"
#include "graphics/glyphs.h"
#include "graphics/picturechecks.h"
#include "graphics/textrender.h"

// Settings and sends keep the chosen index, not the text, so the order of these entries is the
// brightness value that displayFields passes on.
QStringList BrightnessEntries()
{
    return {"⒈字符最亮",   "⒉字符较亮",   "⒊字符较暗",   "⒋字符最暗",   "⒌浅黄黑背景",
            "⒍深黄黑背景", "⒎浅黄绿背景", "⒏深黄绿背景", "⒐浅黄无背景", "⒑深黄无背景"};
}

// Seventeen entries, so indices run from 0 to 16; the constructor picks 16, the last one.
QStringList BackgroundEntries()
{
    return {"⒈蓝透明背景A", "⒉蓝透明背景B", "⒊蓝透明背景C", "⒋蓝透明背景D", "⒌绿透明背景A", "⒍绿透明背景B",
            "⒎绿透明背景C", "⒏绿透明背景D", "⒐灰透明背景A", "⒑灰透明背景B", "⒒灰透明背景C", "⒓灰透明背景D",
            "⒔蓝背景覆盖",  "⒕绿背景覆盖",  "⒖灰背景覆盖",  "⒗黑背景覆盖",  "⒘无背景全透明"};
}

PictureEditor::PictureEditor(const AreaServices& services, QWidget* parent)
    : QWidget(parent)
    , PictureEditorBase(this, services)
{
    setObjectName(QStringLiteral("pictureEditorFields"));
    // The entries run from "0" to "16", so each list index equals its spacing, and settings() and
    // prepareText read the index directly.
    QStringList spacing;
    for (int i = 0; i <= 16; ++i)
        spacing << QString::number(i);
    horizontalOption = new QRadioButton(QStringLiteral("文字横排"), this);
    horizontalOption->setObjectName(QStringLiteral("horizontalOption"));
    horizontalOption->setChecked(true);
    verticalOption = new QRadioButton(QStringLiteral("文字纵排"), this);
    verticalOption->setObjectName(QStringLiteral("verticalOption"));
    // These are the texts the form starts with; loadSettings starts from settings(), so these
    // values remain for anything the saved file does not change.
    dotsBox = makeBox(this, "dotsBox", "32");
    spacingList = makeList(this, "pictureSpacingList", spacing, 5);
    fontList = makeList(this, "Combo16", {}, -1);
    shiftList = makeList(this, "Combo15", TextPictureShiftEntries(), 60);
    extraList = makeList(this, "Combo17", ExtraHeightEntries(), 0);
    boldBox = new QCheckBox(QStringLiteral("粗体"), this);
    boldBox->setObjectName(QStringLiteral("pictureBoldBox"));
    boldBox->setChecked(true);
    offsetBox = makeBox(this, "pictureOffsetBox", "8");
    positionBox = makeBox(this, "picturePositionBox", "150");
    backgroundList = makeList(this, "pictureBackgroundList", BackgroundEntries(), 16);
    brightnessList = makeList(this, "pictureBrightnessList", BrightnessEntries(), 1);
    greyBox = makeBox(this, "greyBox", "50");
    timeBox = makeBox(this, "Text15", "0");
    pictureButton = new QPushButton(QStringLiteral("图片下载"), this);
    pictureButton->setObjectName(QStringLiteral("pictureDownloadButton"));
    textButton = new QPushButton(QStringLiteral("字符下载"), this);
    textButton->setObjectName(QStringLiteral("textPictureButton"));
    displayButton = new QPushButton(QStringLiteral("修改显示参数"), this);
    displayButton->setObjectName(QStringLiteral("pictureDisplayButton"));
    makeFileButtons("picture", textButton->text(), pictureButton->text());
    fitToColumn({spacingList, fontList, shiftList, extraList, backgroundList, brightnessList});

    QGridLayout* grid = makeColumn("picture");
    layout()->setContentsMargins(0, 0, 0, 0);
    int row = 0;
    // add captures row by reference, so each call places its field on whatever row the counter
    // holds at that moment.
    auto add = [&](const char* caption, QWidget* w, int col) { addField(grid, row, col, caption, w); };
    grid->addWidget(horizontalOption, row, 0);
    grid->addWidget(verticalOption, row, 1);
    grid->addWidget(boldBox, row, 2);
    ++row;
    add("字符点阵", dotsBox, 0);
    add("行距", spacingList, 2);
    ++row;
    add("字体", fontList, 0);
    add("字符垂直调整", shiftList, 2);
    ++row;
    add("增高", extraList, 0);
    add("水平偏移", offsetBox, 2);
    ++row;
    add("垂直位移", positionBox, 0);
    add("背景", backgroundList, 2);
    ++row;
    add("亮度", brightnessList, 0);
    add("灰度调整", greyBox, 2);
    ++row;
    add("显示时间", timeBox, 0);
    grid->addWidget(new QLabel(QStringLiteral("秒"), this), row, 2);
    ++row;
    grid->addWidget(pictureButton, row, 0);
    grid->addWidget(textButton, row, 1);
    grid->addWidget(displayButton, row, 2);
    grid->addWidget(previewFileButton, row, 3);
    ++row;
    grid->addWidget(planButton, row, 0);

    // A null argument makes the editor create its own text box, so textEditor is set from here on.
    setTextEditor(nullptr);

    // Changes connected below restart m_previewTimer instead of refreshing at once, so the preview
    // follows the timer's timeout rather than each keystroke.
    connect(m_previewTimer, &QTimer::timeout, this, &PictureEditor::refreshPreview);
    auto later = [this] { m_previewTimer->start(); };
    // check may put a replacement text in the box, which fires textChanged again; that nested call
    // returns at m_checking but still restarts the timer.
    connect(dotsBox, &QLineEdit::textChanged, this, [this, later] {
        check(dotsBox, CheckPictureDotSize);
        later();
    });
    // The time, grey and position boxes are only checked: none of them feeds prepareText, so they
    // leave the preview alone.
    connect(timeBox, &QLineEdit::textChanged, this, [this] { check(timeBox, CheckPictureDisplayTime); });
    connect(greyBox, &QLineEdit::textChanged, this, [this] { check(greyBox, CheckGreyAdjustment); });
    connect(positionBox, &QLineEdit::textChanged, this, [this] { check(positionBox, CheckPicturePosition); });
    // Spacing, font, shift and extra height all go into the text raster, so any change of index
    // restarts the preview.
    for (QComboBox* c : {spacingList, fontList, shiftList, extraList})
        connect(c, &QComboBox::currentIndexChanged, this, later);
    connect(boldBox, &QCheckBox::toggled, this, later);
    connect(verticalOption, &QRadioButton::clicked, this, &PictureEditor::chooseVertical);
    connect(horizontalOption, &QRadioButton::clicked, this, &PictureEditor::chooseHorizontal);
    connect(pictureButton, &QPushButton::clicked, this, &PictureEditor::downloadPicture);
    connect(textButton, &QPushButton::clicked, this, &PictureEditor::downloadTextPicture);
    connect(displayButton, &QPushButton::clicked, this, &PictureEditor::changeDisplayParameters);
    // An item made by either plan action is passed on through addToPlanRequested.
    connectFileActions([this](const PlanItem& item) { emit addToPlanRequested(item); });
}

void PictureEditor::setTextEditor(QTextEdit* editor)
{
    // The old editor is deleted only when this widget is its parent and a replacement is given; an
    // editor owned by a frame is left alone.
    if (textEditor && textEditor->parent() == this && editor)
        delete textEditor;
    // With no editor given, a plain-text box is made, placed second in the column layout and
    // filled with kPictureTextPrompt.
    if (!editor) {
        editor = new QTextEdit(this);
        editor->setObjectName(QStringLiteral("pictureText"));
        editor->setAcceptRichText(false);
        editor->setTabChangesFocus(true);
        if (auto* column = qobject_cast<QVBoxLayout*>(layout()))
            column->insertWidget(1, editor, 1);
        setPlainTextCrLf(editor, QString::fromUtf8(kPictureTextPrompt));
    }
    textEditor = editor;
    // Each call adds this connection, so text edits in any editor set here restart the preview
    // timer.
    connect(textEditor, &QTextEdit::textChanged, m_previewTimer, qOverload<>(&QTimer::start));
}

void PictureEditor::setSendModeSource(std::function<int()> mode)
{
    // This replaces the default source, which returns 4; snapshot, changeDisplayParameters and
    // planDisplayParams each call it at the moment of a send.
    m_mode = std::move(mode);
}

void PictureEditor::setCountdownStarter(std::function<void(QLineEdit*, int)> starter)
{
    // Without a starter, a countdown that a send asks for is dropped (see snapshot).
    m_countdown = std::move(starter);
}

void PictureEditor::setCountingTotal(std::function<std::optional<int>(const QLineEdit*)> total)
{
    // Without it, displayFields sends the text of timeBox as it stands.
    m_countingTotal = std::move(total);
}

void PictureEditor::setFontFamilies(const QStringList& installed)
{
    fillFontList(fontList, PictureEditorFontOrder(installed));
}

void PictureEditor::restoreText()
{
    // Switching back first undoes any vertical form left from before, so the loaded text lands in
    // the editable editor; savedHorizontalText is then set to match it.
    chooseHorizontal();
    setPlainTextCrLf(textEditor, LoadPictureEditorText(m_app.folder));
    savedHorizontalText = editorText();
}

void PictureEditor::loadSettings()
{
    // The method starts from the form's current values, which ApplyPictureEditorSettings updates
    // from what was loaded, given the number of fonts listed now; applySettings then writes the
    // merged result back.
    PictureEditorSettings s = settings();
    ApplyPictureEditorSettings(LoadPictureEditorSettings(m_app.folder, fontList->count()), s);
    applySettings(s);
}

bool PictureEditor::saveSettings() const
{
    return SavePictureEditorSettings(m_app.folder, settings());
}

bool PictureEditor::saveText() const
{
    // editorText reads what the editor shows, so the columns are saved when the vertical form is
    // on.
    return SavePictureEditorText(m_app.folder, editorText());
}

void PictureEditor::editorShown()
{
    // Only the horizontal form is a horizontal text; "文字横排" must bring back
    // what was typed, not the columns.
    if (horizontalOption->isChecked())
        savedHorizontalText = editorText();
    refreshPreview();
}

PictureEditorSettings PictureEditor::settings() const
{
    PictureEditorSettings s;
    s.dots = dotsBox->text();
    s.spacing = spacingList->currentIndex();
    // An empty font list gives -1, which is stored as 0, so a saved index is never negative.
    s.font = std::max(0, fontList->currentIndex());
    s.shift = shiftList->currentIndex();
    s.extra = extraList->currentIndex();
    s.bold = boldBox->isChecked();
    s.offset = offsetBox->text();
    s.position = positionBox->text();
    s.background = backgroundList->currentIndex();
    s.grey = greyBox->text();
    s.brightness = brightnessList->currentIndex();
    return s;
}

void PictureEditor::applySettings(const PictureEditorSettings& s)
{
    dotsBox->setText(s.dots);
    spacingList->setCurrentIndex(s.spacing);
    // A saved index past the end of the list, for example 5 with three fonts, leaves the current
    // font unchanged.
    if (s.font < fontList->count())
        fontList->setCurrentIndex(s.font);
    shiftList->setCurrentIndex(s.shift);
    extraList->setCurrentIndex(s.extra);
    boldBox->setChecked(s.bold);
    offsetBox->setText(s.offset);
    positionBox->setText(s.position);
    backgroundList->setCurrentIndex(s.background);
    greyBox->setText(s.grey);
    brightnessList->setCurrentIndex(s.brightness);
}

QString PictureEditor::editorText() const
{
    return plainTextCrLf(textEditor);
}

void PictureEditor::chooseVertical()
{
    // A disabled verticalOption means the vertical form is already shown, so a second click does
    // not convert the columns again.
    if (!verticalOption->isEnabled())
        return;
    verticalOption->setChecked(true);
    // The typed text is kept before the editor is overwritten; chooseHorizontal and textPlanItem
    // read it back.
    savedHorizontalText = editorText();
    verticalOption->setEnabled(false);
    setPlainTextCrLf(textEditor, ToVerticalText(savedHorizontalText));
    // The columns are derived from the typed text, so they are read-only and shaded darker than
    // the window while shown.
    textEditor->setReadOnly(true);
    QPalette pal = textEditor->palette();
    pal.setColor(QPalette::Base, palette().color(QPalette::Inactive, QPalette::Window).darker(110));
    textEditor->setPalette(pal);
}

void PictureEditor::chooseHorizontal()
{
    horizontalOption->setChecked(true);
    // Only a disabled verticalOption means there is a vertical form to undo; otherwise the editor
    // already holds the typed text.
    if (verticalOption->isEnabled())
        return;
    textEditor->setReadOnly(false);
    textEditor->setPalette(QPalette());
    // This restores the text as typed before the switch; the columns could not be edited in the
    // meantime because they were read-only.
    setPlainTextCrLf(textEditor, savedHorizontalText);
    verticalOption->setEnabled(true);
}

void PictureEditor::check(QLineEdit* box, FieldCheck (*rule)(const QString&))
{
    // This blocks the re-entry caused by setText below, whose textChanged would otherwise check
    // the replacement again.
    if (m_checking)
        return;
    const FieldCheck verdict = rule(box->text());
    if (verdict.accepted)
        return;
    // A refused value first gets the rule's message, and then the box takes the rule's replacement
    // text.
    m_op.message(verdict.message, verdict.title, verdict.icon);
    m_checking = true;
    box->setText(verdict.replacement);
    m_checking = false;
}

PreparedPicture PictureEditor::prepareText() const
{
    TextPictureInput in;
    in.text = editorText();
    // A dots box that does not read as a number gives a size of 0.
    in.font = {fontList->currentText(), int(FieldNumber(dotsBox->text()).value_or(0)), boldBox->isChecked()};
    in.extraHeight = extraList->currentIndex();
    in.shift = TextPictureShift(shiftList->currentIndex());
    in.spacing = spacingList->currentIndex();
    // This gives twips per pixel from how many pixels m_scale makes of 1440.0: 96 pixels gives 15.
    // The max keeps a zero from dividing.
    in.twipsPerPixel = 1440.0 / std::max(1, m_scale.px(1440.0));
    return PrepareTextPicture(in);
}

void PictureEditor::showPrepared(const PreparedPicture& p)
{
    // A refusal shows its reason and clears the picture; otherwise the raster is shown with its
    // byte count, no cell count, and m_scale.px(8000) as its width room.
    if (!p.ok())
        preview->showRefusal(p.refusal);
    else
        preview->showRaster(p.raster, p.rule, int(p.data.size()), 0, m_scale.px(8000));
}

void PictureEditor::refreshPreview()
{
    showPrepared(prepareText());
}

void PictureEditor::previewPictureFile(const QString& path)
{
    // Nothing is shown when the file cannot be read; grey is read from greyBox the same way the
    // file send reads it.
    if (const auto file = readFileForPreview(path))
        showPrepared(PrepareFilePicture(*file, GreyValue(greyBox->text())));
}

PictureDisplayFields PictureEditor::displayFields() const
{
    PictureDisplayFields f;
    f.offset = offsetBox->text();
    f.position = positionBox->text();
    f.brightness = brightnessList->currentIndex();
    f.background = backgroundList->currentIndex();
    f.displayTime = timeBox->text();
    // A box that is counting down reports its total, which replaces the seconds left shown in its
    // text.
    if (m_countingTotal) {
        if (auto total = m_countingTotal(timeBox))
            f.displayTime = QString::number(*total);
    }
    return f;
}

StaticPictureSend PictureEditor::snapshot(PreparedPicture p, bool fromText)
{
    // Everything the send needs is read here, so the copy handed to the device runner is not
    // affected by later edits.
    StaticPictureSend in;
    in.addressing = m_addressing();
    in.picture = std::move(p);
    in.fields = displayFields();
    in.sendMode = m_mode();
    in.fromText = fromText;
    // The send may call countdown after the editor is gone; the QPointer lets the queued call
    // notice this and do nothing, and the queued call runs m_countdown in the editor's thread.
    QPointer<PictureEditor> self(this);
    in.countdown = [self](int seconds) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, seconds] {
                if (self && self->m_countdown)
                    self->m_countdown(self->timeBox, seconds);
            },
            Qt::QueuedConnection);
    };
    return in;
}

void PictureEditor::downloadPicture()
{
    if (greyBox->text().isEmpty())
        greyBox->setText(QStringLiteral("0"));
    // An empty path means the dialog was cancelled, or was closed together with its window;
    // nothing is sent.
    const QString path = ChoosePictureFile(this, m_app.folder.programDir());
    if (path.isEmpty())
        return;
    downloadPictureFile(path);
}

void PictureEditor::downloadPictureFile(const QString& path)
{
    // The check is repeated here because this method is also called directly with a path, skipping
    // downloadPicture.
    if (greyBox->text().isEmpty())
        greyBox->setText(QStringLiteral("0"));
    const auto file = readFileForSend(path);
    if (!file)
        return;
    const PreparedPicture p = PrepareFilePicture(*file, GreyValue(greyBox->text()));
    // The preview is updated from the same prepared picture that goes into the snapshot.
    showPrepared(p);
    StaticPictureSend in = snapshot(p, false);
    // The lambda holds its own copy of the snapshot, so the send does not depend on this call's
    // locals.
    m_device.runDevice([in](SerialLink& link, Operator& op) { DownloadStaticPicture(link, op, in); }, {});
}

void PictureEditor::downloadTextPicture()
{
    if (greyBox->text().isEmpty())
        greyBox->setText(QStringLiteral("0"));
    const PreparedPicture p = prepareText();
    showPrepared(p);
    StaticPictureSend in = snapshot(p, true);
    m_device.runDevice([in](SerialLink& link, Operator& op) { DownloadStaticPicture(link, op, in); }, {});
}

void PictureEditor::changeDisplayParameters()
{
    // Only the display fields and the send mode go out here; no picture is prepared or previewed.
    PictureDisplaySend in;
    in.addressing = m_addressing();
    in.fields = displayFields();
    in.sendMode = m_mode();
    m_device.runDevice([in](SerialLink& link, Operator& op) { SetStaticPictureDisplay(link, op, in); }, {});
}
