/*
 * Builds the picture-message group box on top of PictureEditorBase and turns its settings into a
 * PreparedMessage, both for preview and for sending. Changes to the text, the size, shift, zoom
 * and font lists and the bold box restart the shared timer. On timeout it prepares the text and
 * shows it. A send prepares the text or a picture file the same way, shows it, and hands the
 * download to the device runner with a slot-summary refresh to follow. m_lastText keeps the last
 * text that prepared without refusal and is restored on opening.
 */
#include "app/pictures/messageeditor.h"

#include <memory>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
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
#include "graphics/textrender.h"

namespace {

QStringList slotEntries()
{
    QStringList s;
    // Entries count from 1, but a slot is sent as the list index, so entry "1" is slot 0.
    for (int i = 1; i <= kMessageSlots; ++i)
        s << QString::number(i);
    return s;
}

} // namespace

MessageEditor::MessageEditor(const AreaServices& services, QWidget* parent)
    : QGroupBox(parent)
    , PictureEditorBase(this, services)
    , m_lastText(QString::fromUtf8(kMessageEditorTitle) + QStringLiteral("\r\n"))
{
    setObjectName(QStringLiteral("messageEditor"));
    editor = new QTextEdit(this);
    editor->setObjectName(QStringLiteral("messageText"));
    editor->setAcceptRichText(false);
    editor->setTabChangesFocus(true);
    editor->setLineWrapMode(QTextEdit::NoWrap);
    setPlainTextCrLf(editor, m_lastText);
    sizeList = makeList(this, "messageSizeList", {QStringLiteral("大号"), QStringLiteral("小号")}, 0);
    // Index 20 is the starting choice for shift and zoom; prepareText reads zoom index 20 as zoom
    // 0.
    shiftList = makeList(this, "messageShiftList", MessageShiftEntries(), 20);
    zoomList = makeList(this, "messageZoomList", ZoomEntries(), 20);
    slotList = makeList(this, "messageSlotList", slotEntries(), 0);
    boldBox = new QCheckBox(QStringLiteral("粗体"), this);
    boldBox->setObjectName(QStringLiteral("messageBoldBox"));
    // The font list starts empty with no choice, and setFontFamilies fills it.
    fontList = makeList(this, "Combo11", {}, -1);
    showBox = new QCheckBox(QStringLiteral("下载完毕立即显示"), this);
    showBox->setObjectName(QStringLiteral("messageShowBox"));
    showBox->setChecked(true);
    textButton = new QPushButton(QStringLiteral("下载字符"), this);
    textButton->setObjectName(QStringLiteral("messageTextButton"));
    pictureButton = new QPushButton(QStringLiteral("下载图片"), this);
    pictureButton->setObjectName(QStringLiteral("messagePictureButton"));
    // The plan menu's two actions take the send buttons' captions, so those buttons must exist
    // first.
    makeFileButtons("message", textButton->text(), pictureButton->text());
    fitToColumn({sizeList, shiftList, zoomList, slotList, fontList});
    slotSummary = new QPlainTextEdit(this);
    slotSummary->setObjectName(QStringLiteral("messageSlotSummary"));
    slotSummary->setReadOnly(true);
    slotSummary->setLineWrapMode(QPlainTextEdit::NoWrap);

    QGridLayout* grid = makeColumn("message");
    int row = 0;
    addField(grid, row, 0, "字符大小", sizeList);
    addField(grid, row, 2, "字符垂直调整", shiftList);
    ++row;
    addField(grid, row, 0, "缩放", zoomList);
    addField(grid, row, 2, "保存位置", slotList);
    ++row;
    addField(grid, row, 0, "字体", fontList);
    grid->addWidget(boldBox, row, 2);
    grid->addWidget(showBox, row, 3);
    ++row;
    grid->addWidget(textButton, row, 0);
    grid->addWidget(pictureButton, row, 1);
    grid->addWidget(previewFileButton, row, 2);
    grid->addWidget(planButton, row, 3);

    // The timeout prepares the editor's state as it is at that moment, not the state from the
    // change that fired the timer.
    connect(m_previewTimer, &QTimer::timeout, this, [this] { showPrepared(prepareText()); });
    connect(editor, &QTextEdit::textChanged, m_previewTimer, qOverload<>(&QTimer::start));
    for (QComboBox* c : {sizeList, shiftList, zoomList, fontList})
        connect(c, &QComboBox::currentIndexChanged, m_previewTimer, qOverload<>(&QTimer::start));
    // The summary depends on the size, so a size change refreshes it at once, without the timer.
    connect(sizeList, &QComboBox::currentIndexChanged, this, &MessageEditor::showSummary);
    connect(boldBox, &QCheckBox::toggled, m_previewTimer, qOverload<>(&QTimer::start));
    connect(textButton, &QPushButton::clicked, this, &MessageEditor::downloadTextMessage);
    connect(pictureButton, &QPushButton::clicked, this, &MessageEditor::downloadPictureFileMessage);
    connectFileActions([this](const PlanItem& item) { emit addToPlanRequested(item); });
    showSummary();
}

void MessageEditor::setFontFamilies(const QStringList& installed)
{
    fillFontList(fontList, MessageEditorFontOrder(installed));
}

void MessageEditor::prepareForOpening()
{
    // Both lists are refilled and set back to index 20, which is zoom 0, and the slot goes back to
    // the first entry.
    shiftList->clear();
    shiftList->addItems(MessageShiftEntries());
    shiftList->setCurrentIndex(20);
    zoomList->clear();
    zoomList->addItems(ZoomEntries());
    zoomList->setCurrentIndex(20);
    slotList->setCurrentIndex(0);
    setPlainTextCrLf(editor, m_lastText);
    showSummary();
    // The preview is built now rather than after the timer fires.
    showPrepared(prepareText());
}

QString MessageEditor::editorText() const
{
    return plainTextCrLf(editor);
}

MessageSize MessageEditor::size() const
{
    // Index 1 means small; any other index, including -1 for no choice, means large.
    return sizeList->currentIndex() == 1 ? MessageSize::Small : MessageSize::Large;
}

PreparedMessage MessageEditor::prepareText() const
{
    MessageStripInput in;
    in.text = editorText();
    in.family = fontList->currentText();
    // Zoom counts from index 20: index 18 gives -2, and index 23 gives 3.
    in.zoom = zoomList->currentIndex() - 20;
    in.shift = MessageShift(shiftList->currentIndex());
    in.bold = boldBox->isChecked();
    return PrepareTextMessage(in, size());
}

void MessageEditor::showPrepared(const PreparedMessage& m)
{
    // A refused message shows its refusal; otherwise the strip is drawn with its byte count and
    // cells.
    if (!m.ok())
        preview->showRefusal(m.refusal);
    else
        preview->showRaster(m.strip, InkRule::below(kPixelThreshold), int(m.data.size()), m.cells, m_scale.px(8000));
}

void MessageEditor::showSummary()
{
    // The store lines are read for the current size, and their CR LF breaks become LF for the
    // plain text box.
    slotSummary->setPlainText(MessageStoreSummary(MessageStoreLines(m_app.folder, size())).replace("\r\n", "\n"));
}

void MessageEditor::send(const PreparedMessage& m)
{
    // The preview shows what goes to the device, or its refusal, before the device work is handed
    // over.
    showPrepared(m);
    MessageSend in;
    // Addressing is taken at send time from the source the owner set, which is empty by default.
    in.addressing = m_addressing();
    in.message = m;
    in.slot = slotList->currentIndex();
    in.show = showBox->isChecked();
    // If the editor is deleted first, the QPointer becomes null and the summary refresh is
    // skipped.
    QPointer<MessageEditor> self(this);
    m_device.runDevice(
        [in, &folder = m_app.folder](SerialLink& link, Operator& op) { DownloadPictureMessage(link, op, folder, in); },
        [self] {
            if (self)
                self->showSummary();
        });
}

void MessageEditor::downloadTextMessage()
{
    // Trailing line breaks are dropped, and the editor is rewritten only when trimming changed the
    // text.
    const QString trimmed = TrimTrailingBreaks(editorText());
    if (trimmed != editorText())
        setPlainTextCrLf(editor, trimmed);
    const PreparedMessage m = prepareText();
    // Only a text that prepares without refusal becomes the one restored on opening. A refused
    // text still goes to send, which shows the refusal.
    if (m.ok())
        m_lastText = m.sentText;
    send(m);
}

void MessageEditor::downloadPictureFileMessage()
{
    const QString path = ChoosePictureFile(this, m_app.folder.programDir());
    if (!path.isEmpty())
        downloadPictureFile(path);
}

void MessageEditor::downloadPictureFile(const QString& path)
{
    // If the file cannot be read, readFileForSend reports it and nothing is sent.
    if (const auto file = readFileForSend(path))
        send(PreparePictureMessage(*file, size()));
}

void MessageEditor::previewPictureFile(const QString& path)
{
    // The file gets the same preparation as a picture send at the current size, but it is only
    // shown, not sent.
    if (const auto file = readFileForPreview(path))
        showPrepared(PreparePictureMessage(*file, size()));
}
