/*
 * Shows the device address book as a checkable two-column list beside an address-code field and a
 * description field, and keeps the in-memory book, the list and both files in step. Add and Modify
 * hand the field texts to AddEntry and ModifyEntry, then take back the field texts and the
 * selection those return. When something changed, they rebuild the list and save data.txt.
 * Toggling a check mark saves only the flags file, while a delete, by right click or by keyboard
 * on the list, saves both through SaveAfterDelete. m_filling marks rebuilds so that item changes
 * caused by the program are not taken as the operator's check marks.
 */
#include "app/addressing/addressbookpanel.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>

#include "app/common/appcontext.h"
#include "app/common/twipsscale.h"

AddressBookPanel::AddressBookPanel(const AreaServices& services, QWidget* parent)
    : QGroupBox(parent)
    , m_s(services)
{
    setObjectName("Frame13");
    // Positions and sizes are given in twips and turned into pixels through the shared scale, here
    // and in every rect call below.
    auto px = [this](double twips) { return m_s.scale.px(twips); };

    m_list = new QTreeWidget(this);
    m_list->setObjectName("ListView1");
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({QStringLiteral("地址码"), QStringLiteral("设备地址说明")});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setAllColumnsShowFocus(true);
    m_list->header()->resizeSection(0, px(1000));
    m_list->setGeometry(m_s.scale.rect(120, 300, 4500, 2580));
    // Mouse events reach the viewport of a scrolling view, so right clicks are filtered there; key
    // and context-menu events reach the list itself, so it is filtered too.
    m_list->viewport()->installEventFilter(this);
    m_list->installEventFilter(this);
    connect(m_list, &QTreeWidget::itemClicked, this, &AddressBookPanel::onItemClicked);
    connect(m_list, &QTreeWidget::itemChanged, this, &AddressBookPanel::onItemChanged);

    auto* codeLabel = new QLabel(QStringLiteral("地址码"), this);
    codeLabel->setGeometry(m_s.scale.rect(4780, 330, 900, 330));
    m_code = new QLineEdit(QStringLiteral("0"), this);
    m_code->setObjectName("Text8_0");
    m_code->setAlignment(Qt::AlignCenter);
    m_code->setGeometry(m_s.scale.rect(5700, 300, 900, 330));

    m_descriptionLabel = new QLabel(QStringLiteral("地址说明"), this);
    m_descriptionLabel->setObjectName("DescriptionLabel");
    m_descriptionLabel->setGeometry(m_s.scale.rect(4780, 760, 1200, 330));
    m_description = new QLineEdit(QStringLiteral("样板大厦8楼705客房"), this);
    m_description->setObjectName("Text8_1");
    m_description->setGeometry(m_s.scale.rect(4780, 1090, 2300, 330));
    // Both fields run the code check, so editing the description also checks the code field; a
    // replacement the check sets emits textChanged again and is checked in turn.
    connect(m_code, &QLineEdit::textChanged, this, &AddressBookPanel::checkCodeField);
    connect(m_description, &QLineEdit::textChanged, this, &AddressBookPanel::checkCodeField);

    struct ButtonSpec {
        const char* name;
        const char16_t* caption;
        int x, y, w;
    };
    const ButtonSpec buttons[] = {
        {"AddButton", u"添加", 4780, 1550, 1100},
        {"ModifyButton", u"修改", 5980, 1550, 1100},
        {"ScanButton", u"扫描连接的设备", 4780, 2030, 2300},
        {"BookHelpButton", u"帮助", 4780, 2480, 1100},
    };
    // The index here follows the order of buttons, which the connects below rely on: 0 add, 1
    // modify, 2 scan, 3 help.
    QPushButton* made[4] = {};
    for (int i = 0; i < 4; ++i) {
        made[i] = new QPushButton(QString::fromUtf16(buttons[i].caption), this);
        made[i]->setObjectName(buttons[i].name);
        made[i]->setGeometry(m_s.scale.rect(buttons[i].x, buttons[i].y, buttons[i].w, 420));
    }
    connect(made[0], &QPushButton::clicked, this, &AddressBookPanel::onAdd);
    connect(made[1], &QPushButton::clicked, this, &AddressBookPanel::onModify);
    connect(made[2], &QPushButton::clicked, this, &AddressBookPanel::scanRequested);
    m_s.ctx.busy.add({made[2]});
    connect(made[3], &QPushButton::clicked, this, &AddressBookPanel::helpRequested);
}

void AddressBookPanel::loadAtStartup()
{
    auto loaded = LoadAddressBook(m_s.ctx.folder);
    // Without data.txt nothing changes: the list, caption and fields keep what the constructor
    // gave them.
    if (!loaded)
        return;
    m_book = std::move(*loaded);
    rebuildList();
    setTitle(AddressBookCaption(BookCaption::Loaded, static_cast<int>(m_book.entries.size())));
}

void AddressBookPanel::rebuildList()
{
    // Guards onItemChanged for the whole clear and refill, so that the check states set from the
    // book are not saved back as changes.
    m_filling = true;
    m_list->clear();
    for (const AddressEntry& e : m_book.entries) {
        auto* item = new QTreeWidgetItem(QStringList{e.code, e.description});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, e.checked ? Qt::Checked : Qt::Unchecked);
        m_list->addTopLevelItem(item);
    }
    m_filling = false;
}

int AddressBookPanel::selectedIndex() const
{
    const QList<QTreeWidgetItem*> items = m_list->selectedItems();
    // With single selection at most one item is selected; -1 means none is.
    return items.isEmpty() ? -1 : m_list->indexOfTopLevelItem(items.first());
}

void AddressBookPanel::select(int index)
{
    // An index outside the list leaves nothing selected, because topLevelItem returns null for it.
    m_list->clearSelection();
    if (QTreeWidgetItem* item = m_list->topLevelItem(index)) {
        m_list->setCurrentItem(item);
        item->setSelected(true);
        m_list->scrollToItem(item);
    }
}

void AddressBookPanel::saveBook()
{
    if (!SaveAddressBook(m_s.ctx.folder, m_book))
        m_s.op.message(QStringLiteral("无法写入设备地址文件 data.txt"), QStringLiteral("错误"),
                       Operator::Icon::Critical);
}

void AddressBookPanel::saveFlags()
{
    if (!SaveCheckedFlags(m_s.ctx.folder, m_book))
        m_s.op.message(QStringLiteral("无法写入设置文件 Lv1Checked.TXT"), QStringLiteral("错误"),
                       Operator::Icon::Critical);
}

void AddressBookPanel::onAdd()
{
    const BookEdit edit = AddEntry(m_book, m_code->text(), m_description->text(), m_s.op);
    m_code->setText(edit.codeField);
    m_description->setText(edit.descriptionField);
    if (edit.applied) {
        // The new entry goes to the end; the entry the operator had selected stays selected.
        const int selected = selectedIndex();
        rebuildList();
        if (selected >= 0)
            select(selected);
        saveBook();
        setTitle(AddressBookCaption(BookCaption::Added, static_cast<int>(m_book.entries.size())));
    } else if (edit.select >= 0) {
        select(edit.select);
    }
}

void AddressBookPanel::onModify()
{
    // With no selection the index passed is -1, and ModifyEntry decides what that means.
    const BookEdit edit = ModifyEntry(m_book, selectedIndex(), m_code->text(), m_description->text(), m_s.op);
    m_code->setText(edit.codeField);
    m_description->setText(edit.descriptionField);
    if (edit.applied) {
        rebuildList();
        saveBook();
        setTitle(AddressBookCaption(BookCaption::Modified, static_cast<int>(m_book.entries.size())));
    }
    // Unlike an add, the returned entry is selected whether or not the modify went through, and
    // only after the rebuild so that the new item is the one selected.
    if (edit.select >= 0)
        select(edit.select);
}

void AddressBookPanel::onDelete()
{
    // Taken before DeleteEntry removes the entry, because SaveAfterDelete needs the old position
    // to write the flags of the entries before it first.
    const int deleted = selectedIndex();
    if (!DeleteEntry(m_book, deleted, m_s.op))
        return;
    rebuildList();
    // The check marks move with their entries; stale flags would check other machines after a restart.
    const QString failed = SaveAfterDelete(m_s.ctx.folder, m_book, deleted);
    // A data.txt failure gets the same message as saveBook, and any other file name goes to the
    // operator's save-failure notice.
    if (failed == QStringLiteral("data.txt"))
        m_s.op.message(QStringLiteral("无法写入设备地址文件 data.txt"), QStringLiteral("错误"),
                       Operator::Icon::Critical);
    else if (!failed.isEmpty())
        m_s.op.saveFailed(failed);
}

void AddressBookPanel::onItemClicked(QTreeWidgetItem* item)
{
    const int index = m_list->indexOfTopLevelItem(item);
    // Only a click on the item that is now selected copies its code and description into the
    // fields.
    if (index < 0 || selectedIndex() != index)
        return;
    m_code->setText(m_book.entries[index].code);
    m_description->setText(m_book.entries[index].description);
}

void AddressBookPanel::onItemChanged(QTreeWidgetItem* item, int column)
{
    const int index = m_list->indexOfTopLevelItem(item);
    // Column 0 carries the check box, so changes in column 1, and any change made during a
    // rebuild, are ignored.
    if (m_filling || column != 0 || index < 0)
        return;
    const bool checked = item->checkState(0) == Qt::Checked;
    // A change that leaves the check state as it was, such as a text update, writes no file.
    if (m_book.entries[index].checked == checked)
        return;
    m_book.entries[index].checked = checked;
    // Only Lv1Checked.TXT is written, since data.txt holds no check marks.
    saveFlags();
}

void AddressBookPanel::checkCodeField()
{
    const FieldCheck verdict = CheckBookCodeField(m_code->text());
    if (verdict.accepted)
        return;
    m_s.op.message(verdict.message, verdict.title, verdict.icon);
    // Resetting the field emits textChanged, so the replacement runs through this check once more.
    m_code->setText(verdict.replacement);
}

bool AddressBookPanel::eventFilter(QObject* watched, QEvent* event)
{
    // A right-button release anywhere in the viewport deletes the selected entry unless the book
    // is empty; the event still goes on to the base class.
    if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton && !m_book.entries.isEmpty()) {
        onDelete();
    }
    // Delete and the context-menu key do on the list what the right button does.
    if (watched == m_list && !m_book.entries.isEmpty()) {
        bool fromKeyboard = false;
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Delete or Menu counts only without modifiers; the keypad flag is masked out so that
            // the keypad's Delete key counts as well.
            fromKeyboard = (key->key() == Qt::Key_Delete || key->key() == Qt::Key_Menu) &&
                           (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        } else if (event->type() == QEvent::ContextMenu) {
            fromKeyboard = static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard;
        }
        if (fromKeyboard) {
            onDelete();
            // Consumed so that the list does not also act on the key, unlike the right-button
            // release above, which is passed on.
            return true;
        }
    }
    return QGroupBox::eventFilter(watched, event);
}
