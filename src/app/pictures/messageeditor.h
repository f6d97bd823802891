#pragma once

#include <optional>

#include <QGroupBox>

#include "app/pictures/editorbase.h"
#include "graphics/picturemessage.h"

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;

// "编辑滚动图文短信": scrolling picture messages from text or a picture file,
// stored in one of 30 slots of the machine. Keeps DXD.TXT / DXX.TXT and shows
// their summary beside the editor.
//
// The box holds the settings, the buttons and the preview; the text box
// (editor) and the slot summary are the owner's to place (the window puts
// them in its centre, this box beside it), so that the fields keep their
// places whatever the text or the preview shows.
class MessageEditor : public QGroupBox, public PictureEditorBase {
    Q_OBJECT
public:
    explicit MessageEditor(const AreaServices& services, QWidget* parent = nullptr);

    // Startup step 10: the font list, sorted.
    void setFontFamilies(const QStringList& installed);
    // OpenMessageEditor's part in the editor: lists reset, slot 1, the last
    // message that passed the limits back in the editor.
    void prepareForOpening();

    QString editorText() const; // CR LF line breaks
    MessageSize size() const;
    PreparedMessage prepareText() const;

    void downloadTextMessage();
    void downloadPictureFileMessage();
    void downloadPictureFile(const QString& path); // without the dialog
    void previewPictureFile(const QString& path) override;

    // "加入计划": the editor's text, or a picture file, with the size, slot and
    // the other settings as they are now, as a cued plan item; nullopt (the
    // refusal shown, as "下载字符" or "下载图片" would show it) when it could not go out.
    std::optional<PlanItem> textPlanItem() override;
    std::optional<PlanItem> filePlanItem(const QString& path) override;

    QTextEdit* editor;
    QComboBox* sizeList;         // "字符大小"
    QComboBox* shiftList;        // "字符垂直调整"
    QComboBox* zoomList;         // "缩放"
    QComboBox* slotList;         // "保存位置"
    QCheckBox* boldBox;          // "粗体"
    QComboBox* fontList;         // Combo11 "字体"
    QCheckBox* showBox;          // "下载完毕立即显示"
    QPushButton* textButton;     // "下载字符"
    QPushButton* pictureButton;  // "下载图片"
    QPlainTextEdit* slotSummary; // what the PC knows of the slots

signals:
    // "加入计划" with content a send would take.
    void addToPlanRequested(const PlanItem& item);

private:
    void send(const PreparedMessage& m);
    void showPrepared(const PreparedMessage& m);
    void showSummary();
    // The slot, size and "下载完毕立即显示" as item parameters.
    QJsonObject planSlotParams() const;

    QString m_lastText;
};
