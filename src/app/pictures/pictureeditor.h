#pragma once

#include <functional>
#include <optional>

#include <QWidget>

#include "app/pictures/editorbase.h"
#include "graphics/picturesettings.h"
#include "graphics/staticpicture.h"
#include "operator/fieldcheck.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTextEdit;

// The fields and buttons of the static picture editor "编辑静止图文台标":
// static pictures, the power-on picture and the logo from a file or from
// text, and their display parameters. Talks to machines only through the
// device runner it is given.
class PictureEditor : public QWidget, public PictureEditorBase {
    Q_OBJECT
public:
    explicit PictureEditor(const AreaServices& services, QWidget* parent = nullptr);

    // Where the editor's text lives: the frame's editor; without one the
    // editor uses a text box of its own.
    void setTextEditor(QTextEdit* editor);
    void setSendModeSource(std::function<int()> mode);
    // DisplayCountdown on "显示时间".
    void setCountdownStarter(std::function<void(QLineEdit* box, int seconds)> starter);
    // The total a box counts down from while it counts: a send during the
    // countdown sends the operator's time, not the seconds left.
    void setCountingTotal(std::function<std::optional<int>(const QLineEdit* box)> total);

    // Startup: the font list from the installed families; the editor's text
    // from pic_char.txt and its settings from jz_pic_cs.txt.
    void setFontFamilies(const QStringList& installed);
    void restoreText();
    void loadSettings();
    // Shutdown.
    bool saveSettings() const;
    bool saveText() const;
    // The editor is brought up (SetupPictureMode and the power-on editor).
    void editorShown();

    PictureEditorSettings settings() const;
    void applySettings(const PictureEditorSettings& s);
    QString editorText() const; // CR LF line breaks; the vertical form when shown

    // "图片下载" with the file dialog; the path variant skips the dialog.
    void downloadPicture();
    void downloadPictureFile(const QString& path);
    void downloadTextPicture();
    void changeDisplayParameters();
    // "预览图片…": shows a file as it would go out, sends nothing.
    void previewPictureFile(const QString& path) override;
    PreparedPicture prepareText() const;

    // "加入计划": the editor's text, or a picture file, with the fields and the
    // send mode as they are now, as a cued plan item; nullopt (the refusal
    // shown, as "字符下载" or "图片下载" would show it) when it could not go out.
    std::optional<PlanItem> textPlanItem() override;
    std::optional<PlanItem> filePlanItem(const QString& path) override;

    QTextEdit* textEditor = nullptr;
    QRadioButton* horizontalOption; // "文字横排"
    QRadioButton* verticalOption;   // "文字纵排"
    QLineEdit* dotsBox;             // "字符点阵"
    QComboBox* spacingList;         // "行距"
    QComboBox* fontList;            // Combo16 "字体"
    QComboBox* shiftList;           // Combo15 "字符垂直调整"
    QComboBox* extraList;           // Combo17 "增高"
    QCheckBox* boldBox;             // "粗体"
    QLineEdit* offsetBox;           // "水平偏移"
    QLineEdit* positionBox;         // "垂直位移"
    QComboBox* backgroundList;      // "背景"
    QComboBox* brightnessList;      // "亮度"
    QLineEdit* greyBox;             // "灰度调整"
    QLineEdit* timeBox;             // Text15 "显示时间"
    QPushButton* pictureButton;     // "图片下载"
    QPushButton* textButton;        // "字符下载"
    QPushButton* displayButton;     // "修改显示参数"
    QString savedHorizontalText;    // SavedHorizontalText

signals:
    // "加入计划" with content a send would take.
    void addToPlanRequested(const PlanItem& item);

private:
    void chooseVertical();
    void chooseHorizontal();
    void check(QLineEdit* box, FieldCheck (*rule)(const QString&));
    void showPrepared(const PreparedPicture& p);
    void refreshPreview();
    StaticPictureSend snapshot(PreparedPicture p, bool fromText);
    PictureDisplayFields displayFields() const;
    // The display fields and send mode as item parameters; nullopt (refused) when a field cannot go out.
    std::optional<QJsonObject> planDisplayParams();

    std::function<int()> m_mode = [] { return 4; };
    std::function<void(QLineEdit*, int)> m_countdown;
    std::function<std::optional<int>(const QLineEdit*)> m_countingTotal;
    bool m_checking = false;
};

// The lists of the static picture and static text editors.
QStringList BrightnessEntries();
QStringList BackgroundEntries();
