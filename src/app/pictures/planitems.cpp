// "加入计划" of the two picture editors: what the editor holds now, with its
// settings, as a cued plan item whose frames are those its own send writes.
#include "app/pictures/planitems.h"

#include <QAction>
#include <QComboBox>
#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>

#include "app/pictures/messageeditor.h"
#include "app/pictures/pictureeditor.h"
#include "app/plan/plantexts.h"
#include "graphics/picturechecks.h"
#include "operator/operator.h"
#include "plan/planops.h"

namespace {

// This is the title used with the critical refusals in this file.
const QString kErrorTitle = QStringLiteral("错误");

// The text of an item as plans keep it: LF line ends.
QString planText(QString text)
{
    // For example, "a\r\nb" becomes "a\nb"; a lone CR is left as it is.
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// The item, once the plan would take its parameters (the editors' own checks
// come first, so this only catches what they let through and a plan could not hold).
std::optional<PlanItem> checkedItem(Operator& op, PlanItem item)
{
    // CheckItemParams returns an empty text when the plan can hold the parameters; any other text
    // is shown as a critical message and no item is made.
    if (const QString problem = CheckItemParams(item.op, item.params); !problem.isEmpty()) {
        op.message(problem, kErrorTitle, Operator::Icon::Critical);
        return std::nullopt;
    }
    return item;
}

} // namespace

PlanMenuButton makePlanButton(QWidget* parent, const char* prefix, const QString& textSend, const QString& fileSend)
{
    const QString name = QString::fromLatin1(prefix);
    PlanMenuButton b;
    b.button = new QPushButton(QStringLiteral("加入计划"), parent);
    b.button->setObjectName(name + QStringLiteral("PlanButton"));
    b.button->setToolTip(QStringLiteral("把编辑框里的内容连同当前的设置加入播出计划"));
    // The menu is a child of the button, so it is deleted with it; the two actions are not
    // connected here but returned to the caller.
    auto* menu = new QMenu(b.button);
    // Each menu entry names the send it copies, using the texts the caller passes in.
    b.text = menu->addAction(QStringLiteral("编辑框的文字（同“%1”）").arg(textSend));
    b.text->setObjectName(name + QStringLiteral("TextPlanAction"));
    b.file = menu->addAction(QStringLiteral("图片文件…（同“%1”）").arg(fileSend));
    b.file->setObjectName(name + QStringLiteral("FilePlanAction"));
    b.button->setMenu(menu);
    return b;
}

std::optional<QJsonObject> PictureEditor::planDisplayParams()
{
    // Read as the send reads them, with its refusal.
    const PictureDisplayFields fields = displayFields();
    // The mode is read once, so the checked look and the stored kind come from the same value.
    const int mode = m_mode();
    QString refusal;
    const auto look = ReadPictureLook(fields, mode, &refusal);
    if (!look) {
        m_op.message(refusal, kErrorTitle, Operator::Icon::Critical);
        return std::nullopt;
    }
    // Mode 4, the default source's value, is stored as "temporary", 6 as "logo", and any other
    // number as "power-on".
    const QString kind = mode == 4   ? QStringLiteral("temporary")
                         : mode == 6 ? QStringLiteral("logo")
                                     : QStringLiteral("power-on");
    // Offset, position and time come from the checked look; brightness and background are the list
    // indices.
    return QJsonObject{{"mode", kind},
                       {"offset", int(look->offset)},
                       {"position", look->position},
                       {"brightness", fields.brightness},
                       {"background", fields.background},
                       {"time", look->seconds}};
}

std::optional<PlanItem> PictureEditor::textPlanItem()
{
    // The text is prepared first, so a text that the send would refuse never reaches the display
    // checks; its refusal is shown with no title and no icon.
    const PreparedPicture p = prepareText();
    if (!p.ok()) {
        m_op.message(p.refusal, QString(), Operator::Icon::None);
        return std::nullopt;
    }
    auto params = planDisplayParams();
    if (!params)
        return std::nullopt;
    // The columns are made again from the text as typed: the item keeps what the operator wrote.
    const bool vertical = verticalOption->isChecked();
    const QString text = planText(vertical ? savedHorizontalText : editorText());
    params->insert("text", text);
    if (vertical)
        params->insert("vertical", true);
    // These shape fields mirror the input of prepareText, except that dots is stored as a number
    // (0 when unreadable) and shift as TextPictureShift's value divided by 2.
    params->insert("font", fontList->currentText());
    params->insert("dots", int(FieldNumber(dotsBox->text()).value_or(0)));
    params->insert("spacing", spacingList->currentIndex());
    params->insert("shift", TextPictureShift(shiftList->currentIndex()) / 2);
    params->insert("heighten", extraList->currentIndex());
    params->insert("bold", boldBox->isChecked());
    PlanItem item;
    item.op = QStringLiteral("picture-text");
    // The name comes from the LF text, so in vertical mode the typed text names the item, not the
    // columns.
    item.name = plantexts::itemName(text);
    item.params = *params;
    return checkedItem(m_op, item);
}

std::optional<PlanItem> PictureEditor::filePlanItem(const QString& path)
{
    const auto file = readFileForSend(path);
    if (!file)
        return std::nullopt;
    // Grey is read once and used both to prepare the picture and as the stored parameter.
    const int grey = GreyValue(greyBox->text());
    const PreparedPicture p = PrepareFilePicture(*file, grey);
    if (!p.ok()) {
        m_op.message(p.refusal, QString(), Operator::Icon::None);
        return std::nullopt;
    }
    auto params = planDisplayParams();
    if (!params)
        return std::nullopt;
    // The absolute path lets the plan find the file regardless of the working folder at the time
    // it runs.
    params->insert("file", QFileInfo(path).absoluteFilePath());
    params->insert("grey", grey);
    PlanItem item;
    item.op = QStringLiteral("picture");
    item.name = QFileInfo(path).fileName();
    item.params = *params;
    return checkedItem(m_op, item);
}

QJsonObject MessageEditor::planSlotParams() const
{
    // Slots are numbered from 1: the first list entry is slot 1.
    return {{"slot", slotList->currentIndex() + 1},
            {"small", size() == MessageSize::Small},
            {"show", showBox->isChecked()}};
}

namespace {

// The refusal of a message, as its send shows it.
void refuse(Operator& op, const PreparedMessage& m)
{
    // Only critical refusals get the "错误" title; all other refusals have none.
    op.message(m.refusal, m.refusalIcon == Operator::Icon::Critical ? kErrorTitle : QString(), m.refusalIcon);
}

} // namespace

std::optional<PlanItem> MessageEditor::textPlanItem()
{
    // "下载字符" sends the text without the breaks at its end.
    const QString text = TrimTrailingBreaks(editorText());
    MessageStripInput in;
    in.text = text;
    in.family = fontList->currentText();
    // The zoom list is offset by 20: index 20 is zoom 0, and index 0 is -20.
    in.zoom = zoomList->currentIndex() - 20;
    in.shift = MessageShift(shiftList->currentIndex());
    in.bold = boldBox->isChecked();
    const PreparedMessage m = PrepareTextMessage(in, size());
    if (!m.ok()) {
        refuse(m_op, m);
        return std::nullopt;
    }
    // The slot parameters come first, then the text fields; the stored text is the trimmed text
    // with LF line ends.
    QJsonObject params = planSlotParams();
    params.insert("text", planText(text));
    params.insert("font", in.family);
    params.insert("zoom", in.zoom);
    params.insert("shift", in.shift);
    params.insert("bold", in.bold);
    PlanItem item;
    item.op = QStringLiteral("message");
    item.name = plantexts::itemName(planText(text));
    item.params = params;
    return checkedItem(m_op, item);
}

std::optional<PlanItem> MessageEditor::filePlanItem(const QString& path)
{
    const auto file = readFileForSend(path);
    if (!file)
        return std::nullopt;
    // The picture is checked against the message size first; only its path is stored in the item.
    const PreparedMessage m = PreparePictureMessage(*file, size());
    if (!m.ok()) {
        refuse(m_op, m);
        return std::nullopt;
    }
    QJsonObject params = planSlotParams();
    params.insert("file", QFileInfo(path).absoluteFilePath());
    PlanItem item;
    item.op = QStringLiteral("message-picture");
    item.name = QFileInfo(path).fileName();
    item.params = params;
    return checkedItem(m_op, item);
}
