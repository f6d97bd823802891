#pragma once

#include <QGroupBox>

#include "addressbook/addressbook.h"
#include "app/common/areaservices.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The address-book panel (Frame13): the checked list ListView1, the two editor
// fields Text8 and the buttons 添加, 修改, 帮助 and 扫描连接的设备. It keeps the
// book, writes data.txt and Lv1Checked.TXT, and leaves help and the scan to its controller.
class AddressBookPanel : public QGroupBox {
    Q_OBJECT
public:
    AddressBookPanel(const AreaServices& services, QWidget* parent);

    // Loads data.txt and the check marks; without data.txt the list and caption stay empty.
    void loadAtStartup();

    const DeviceAddressBook& book() const { return m_book; }
    QTreeWidget* list() const { return m_list; }
    QLineEdit* codeField() const { return m_code; }
    QLineEdit* descriptionField() const { return m_description; }
    // "地址说明": the product model enables or disables it.
    QLabel* descriptionLabel() const { return m_descriptionLabel; }
    int selectedIndex() const;

signals:
    void helpRequested();
    void scanRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildList();
    void select(int index);
    void onAdd();
    void onModify();
    void onDelete();
    void onItemClicked(QTreeWidgetItem* item);
    void onItemChanged(QTreeWidgetItem* item, int column);
    void checkCodeField();
    void saveBook();
    void saveFlags();

    AreaServices m_s;
    DeviceAddressBook m_book;
    QTreeWidget* m_list = nullptr;
    QLineEdit* m_code = nullptr;
    QLineEdit* m_description = nullptr;
    QLabel* m_descriptionLabel = nullptr;
    bool m_filling = false; // the list is being rebuilt: item changes are not the operator's
};
