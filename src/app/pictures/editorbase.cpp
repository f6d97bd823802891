/*
 * Holds the parts the picture editors share and builds them into the editor widget m_self. An
 * editor must call makeFileButtons before makeColumn, which puts the preview made there into its
 * scroll box. Both must come before connectFileActions, which connects the buttons and actions
 * they create. Plan items reach the editor through the addToPlan function, since this class is not
 * a QObject and has no signals.
 */
#include "app/pictures/editorbase.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "app/common/appcontext.h"
#include "app/pictures/picturefiledialog.h"
#include "app/pictures/picturepreview.h"
#include "app/pictures/planitems.h"
#include "graphics/glyphs.h"
#include "operator/operator.h"

PictureEditorBase::PictureEditorBase(QWidget* self, const AreaServices& services)
    : m_self(self)
    , m_app(services.ctx)
    , m_op(services.op)
    , m_scale(services.scale)
    , m_device(services.device)
    , m_previewTimer(new QTimer(self))
{
    // Single-shot at 150 ms: each change restarts it, so the preview is rebuilt once, after
    // changes stop for that long.
    m_previewTimer->setSingleShot(true);
    m_previewTimer->setInterval(150);
}

void PictureEditorBase::setAddressingSource(std::function<AddressingInput()> addressing)
{
    m_addressing = std::move(addressing);
}

void PictureEditorBase::makeFileButtons(const char* prefix, const QString& textSend, const QString& fileSend)
{
    previewFileButton = new QPushButton(QStringLiteral("预览图片…"), m_self);
    previewFileButton->setObjectName(QString::fromLatin1(prefix) + QStringLiteral("PreviewFileButton"));
    const PlanMenuButton plan = makePlanButton(m_self, prefix, textSend, fileSend);
    planButton = plan.button;
    textPlanAction = plan.text;
    filePlanAction = plan.file;
    preview = new PicturePreview;
}

QGridLayout* PictureEditorBase::makeColumn(const char* prefix)
{
    // The fields at their own heights on top, the preview in a box of its own
    // below: a new picture changes the box's content, never where a field is.
    auto* column = new QVBoxLayout(m_self);
    // The column layout built from m_self becomes the editor widget's own layout.
    auto* grid = new QGridLayout;
    column->addLayout(grid);
    previewBox = new QScrollArea(m_self);
    previewBox->setObjectName(QString::fromLatin1(prefix) + QStringLiteral("PreviewBox"));
    // setWidget reparents the preview to the scroll area, which then owns it.
    previewBox->setWidget(preview);
    previewBox->setWidgetResizable(true);
    // Stretch 1 gives the preview box all spare height, while the grid keeps its natural height.
    column->addWidget(previewBox, 1);
    return grid;
}

void PictureEditorBase::addField(QGridLayout* grid, int row, int col, const char* caption, QWidget* field)
{
    grid->addWidget(new QLabel(QString::fromUtf8(caption), m_self), row, col);
    grid->addWidget(field, row, col + 1);
}

void PictureEditorBase::connectFileActions(std::function<void(const PlanItem&)> addToPlan)
{
    QObject::connect(previewFileButton, &QPushButton::clicked, m_self, [this] {
        // The dialog starts in the program folder, and an empty path ends the action with nothing
        // shown.
        const QString path = ChoosePictureFile(m_self, m_app.folder.programDir());
        if (!path.isEmpty())
            previewPictureFile(path);
    });
    // addToPlan is copied into each lambda, so it lives as long as the connections do.
    QObject::connect(textPlanAction, &QAction::triggered, m_self, [this, addToPlan] {
        // A nullopt item adds nothing to the plan.
        if (auto item = textPlanItem())
            addToPlan(*item);
    });
    QObject::connect(filePlanAction, &QAction::triggered, m_self, [this, addToPlan] {
        const QString path = ChoosePictureFile(m_self, m_app.folder.programDir());
        if (path.isEmpty())
            return;
        if (auto item = filePlanItem(path))
            addToPlan(*item);
    });
}

void PictureEditorBase::fitToColumn(std::initializer_list<QComboBox*> lists)
{
    for (QComboBox* c : lists) {
        // The width follows eight characters and the icon, not the longest entry, so a long font
        // family does not widen the grid.
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(8);
    }
}

void PictureEditorBase::fillFontList(QComboBox* list, const QStringList& families)
{
    list->clear();
    list->addItems(families);
    // The list is refilled whole, and its choice is the index DefaultChineseFontIndex picks from
    // the same families.
    list->setCurrentIndex(DefaultChineseFontIndex(families));
}

std::optional<PictureFile> PictureEditorBase::readFileForSend(const QString& path)
{
    auto file = ReadPictureFile(path);
    // A failed read is reported in a critical message box; the caller only gets nullopt.
    if (!file)
        m_op.message(QStringLiteral("无法读取文件：") + path, QStringLiteral("错误"), Operator::Icon::Critical);
    return file;
}

std::optional<PictureFile> PictureEditorBase::readFileForPreview(const QString& path)
{
    auto file = ReadPictureFile(path);
    // A failed read shows its refusal in the preview instead of a picture, and no dialog opens.
    if (!file)
        preview->showRefusal(QStringLiteral("无法读取文件：") + path);
    return file;
}
