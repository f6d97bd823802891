#pragma once

#include <functional>
#include <initializer_list>
#include <optional>

#include "app/common/areaservices.h"
#include "graphics/picturefile.h"
#include "link/addressing.h"
#include "plan/plan.h"

struct AppContext;
class DeviceRunner;
class Operator;
class PicturePreview;
class QAction;
class QComboBox;
class QGridLayout;
class QPushButton;
class QScrollArea;
class QTimer;
class QWidget;
class TwipsScale;

// What the two picture editors have in common: the services they run on, the
// addressing they send to, a preview in a box of its own under their fields,
// "预览图片…" and "加入计划" with its two actions. Each editor is a widget of its
// own kind (the message editor a group box, the static picture editor a plain
// widget) and builds its own fields; this part is not a widget, so it is the
// second base of each, and it reaches the editor's signal through a function.
class PictureEditorBase {
public:
    virtual ~PictureEditorBase() = default;

    void setAddressingSource(std::function<AddressingInput()> addressing);

    // "预览图片…": shows a file as it would go out, sends nothing.
    virtual void previewPictureFile(const QString& path) = 0;
    // "加入计划": the editor's text, or a picture file, as a cued plan item;
    // nullopt (the refusal shown, as the editor's send would show it) when it could not go out.
    virtual std::optional<PlanItem> textPlanItem() = 0;
    virtual std::optional<PlanItem> filePlanItem(const QString& path) = 0;

    QPushButton* previewFileButton = nullptr; // "预览图片…"
    QPushButton* planButton = nullptr;        // "加入计划": the menu of the two below
    QAction* textPlanAction = nullptr;        // the editor's text, as its text send sends it
    QAction* filePlanAction = nullptr;        // a picture file, as its file send sends it
    PicturePreview* preview = nullptr;
    QScrollArea* previewBox = nullptr; // the preview, below the fields and apart from them

protected:
    PictureEditorBase(QWidget* self, const AreaServices& services);

    // "预览图片…", "加入计划" (its menu named after the editor's two sends) and the
    // preview, made after the editor's send buttons so that they follow them.
    // prefix names them for tests ("message" → messagePreviewFileButton).
    void makeFileButtons(const char* prefix, const QString& textSend, const QString& fileSend);
    // The editor's column: a grid for its fields on top, the preview's box under it.
    QGridLayout* makeColumn(const char* prefix);
    // A caption and its field side by side in the grid, the caption in column col.
    void addField(QGridLayout* grid, int row, int col, const char* caption, QWidget* field);
    // "预览图片…" and the plan actions do their work; a plan item goes to addToPlan.
    void connectFileActions(std::function<void(const PlanItem&)> addToPlan);
    // A long font name must not widen the grid past its column.
    static void fitToColumn(std::initializer_list<QComboBox*> lists);
    static void fillFontList(QComboBox* list, const QStringList& families);
    // The picture file for a send or a plan item; nullopt after telling the operator.
    std::optional<PictureFile> readFileForSend(const QString& path);
    // The picture file for the preview; nullopt with the refusal in the preview.
    std::optional<PictureFile> readFileForPreview(const QString& path);

    QWidget* const m_self;
    AppContext& m_app;
    Operator& m_op;
    const TwipsScale& m_scale;
    DeviceRunner& m_device;
    std::function<AddressingInput()> m_addressing = [] { return AddressingInput{}; };
    // A typed change shows in the preview once the typing pauses.
    QTimer* m_previewTimer;
};
