/*
 * Keeps the device address book as pairs of lines in data.txt (code, then description), with one
 * '1' or '0' checked mark per entry in Lv1Checked.TXT, matched by position. Loading pairs the
 * lines and applies the marks. Add and Modify pass the code field through acceptCode and
 * FindDuplicateCode before touching the entries, and show their refusals through the Operator.
 * Delete asks for confirmation first, and SaveAfterDelete writes the two files in an order that
 * never moves a mark onto another entry.
 */
#include "addressbook/addressbook.h"

#include <algorithm>

#include "settings/settingsfolder.h"

namespace {

const char* const kDataFile = "data.txt";
const char* const kFlagsFile = "Lv1Checked.TXT";
// acceptCode cuts the field to this length before parsing, so "2550" becomes "255" and is then
// refused as above 254.
constexpr int kCodeFieldMax = 3;
constexpr int kAddDescriptionLimit = 33; // longer descriptions are cut to kAddDescriptionKeep
constexpr int kAddDescriptionKeep = 30;
constexpr int kModifyDescriptionMax = 60;

QString errorTitle()
{
    return QStringLiteral("错误");
}

// The plain form of a stored code, so that "05" in a hand-edited data.txt
// still counts as a duplicate of 5. Codes that are no address stay as they are.
QString plainCode(const QString& code)
{
    // "05" parses to 5 and comes back as "5". Values outside 0..254, or text that does not parse,
    // stay as written and only match identical text.
    const auto value = ParseAddressNumber(code);
    if (!value || *value < 0 || *value > 254)
        return code;
    return QString::number(*value);
}

// Steps shared by Add and Modify: cut the field to three characters, then
// require a number below 255. Returns the plain code, or nullopt after the message.
std::optional<QString> acceptCode(QString& codeField, Operator& op)
{
    if (codeField.size() > kCodeFieldMax)
        codeField.truncate(kCodeFieldMax);
    const auto value = ParseAddressNumber(codeField);
    if (!value || *value < 0) {
        op.message(QStringLiteral("地址码必须是数字"), errorTitle(), Operator::Icon::None);
        return std::nullopt;
    }
    if (*value >= 255) {
        op.message(QStringLiteral("地址码不能大于254"), errorTitle(), Operator::Icon::None);
        return std::nullopt;
    }
    // The field is rewritten in plain form, so "007" shows as "7". The returned code equals it.
    codeField = QString::number(*value);
    return codeField;
}

} // namespace

QList<QString> DeviceAddressBook::checkedCodes() const
{
    QList<QString> codes;
    for (const AddressEntry& e : entries) {
        if (e.checked)
            codes << e.code;
    }
    return codes;
}

QString DeviceAddressBook::checkedFlagsText() const
{
    QString flags;
    for (const AddressEntry& e : entries)
        flags += e.checked ? u'1' : u'0';
    return flags;
}

void DeviceAddressBook::applyCheckedFlags(const QString& flags)
{
    // Missing marks leave entries unchecked, and extra marks are ignored. For example, "10" with
    // three entries gives checked, unchecked, unchecked.
    for (qsizetype i = 0; i < entries.size(); ++i)
        entries[i].checked = i < flags.size() && flags[i] == u'1';
}

std::optional<DeviceAddressBook> LoadAddressBook(const SettingsFolder& folder)
{
    const QString path = folder.programPath(kDataFile);
    if (!SettingsFolder::exists(path))
        return std::nullopt;
    const auto lines = folder.lines(path, kMaxAddressBookBytes);
    if (!lines)
        return std::nullopt;
    DeviceAddressBook book;
    // With an odd line count, the last code gets an empty description. Every entry starts
    // unchecked until the marks are applied.
    for (qsizetype i = 0; i < lines->size(); i += 2)
        book.entries.append({lines->at(i), i + 1 < lines->size() ? lines->at(i + 1) : QString(), false});
    // Without a readable marks file, all entries stay unchecked.
    if (const auto flags = folder.readSaveValue(kFlagsFile))
        book.applyCheckedFlags(*flags);
    return book;
}

bool SaveAddressBook(const SettingsFolder& folder, const DeviceAddressBook& book)
{
    QStringList lines;
    for (const AddressEntry& e : book.entries)
        lines << e.code << e.description;
    return SettingsFolder::writeLines(folder.programPath(kDataFile), lines);
}

bool SaveCheckedFlags(const SettingsFolder& folder, const DeviceAddressBook& book)
{
    return folder.writeSaveValue(kFlagsFile, book.checkedFlagsText());
}

QString SaveAfterDelete(const SettingsFolder& folder, const DeviceAddressBook& book, int deleted)
{
    // Lv1Checked.TXT holds one mark per line of data.txt, by position. Until
    // data.txt has lost the entry, the marks past it belong to the old order;
    // cleared for that moment they can be lost, never moved to a neighbour.
    const QString flags = book.checkedFlagsText();
    // The book already lacks the deleted entry, so only the marks before its position agree in
    // both orders. Deleting index 1 from marks "1011" first writes "1". The return names the file
    // that failed to write, or is empty on success.
    if (!folder.writeSaveValue(QString::fromLatin1(kFlagsFile), flags.left(std::max(deleted, 0))))
        return QString::fromLatin1(kFlagsFile);
    if (!SaveAddressBook(folder, book))
        return QString::fromLatin1(kDataFile);
    if (!SaveCheckedFlags(folder, book))
        return QString::fromLatin1(kFlagsFile);
    return {};
}

QString AddressBookCaption(BookCaption when, int entryCount)
{
    const QString n = QString::number(entryCount);
    switch (when) {
    case BookCaption::Loaded: return QStringLiteral("设备地址队列 -- 共有") + n + QStringLiteral("条设备地址记录");
    case BookCaption::Added: return QStringLiteral("设备地址队列 -- 共有") + n + QStringLiteral("条记录");
    case BookCaption::Modified: return QStringLiteral("共有") + n + QStringLiteral("条记录");
    }
    // Reached only for a value outside the three listed cases, giving an empty caption.
    return {};
}

FieldCheck CheckBookCodeField(const QString& text)
{
    // Empty text passes here; acceptCode decides on it later.
    if (text.isEmpty())
        return FieldCheck::accept();
    const auto value = ParseAddressNumber(text);
    // A negative number is no address code either; Add would otherwise store it.
    if (!value || *value < 0)
        return FieldCheck::refuse(QStringLiteral("地址码必须为0-254的十进制数"));
    // The field check lets 255 through, but acceptCode then refuses it on Add and Modify.
    if (*value >= 256)
        return FieldCheck::refuse(QStringLiteral("地址码不能大于255"));
    return FieldCheck::accept();
}

int FindDuplicateCode(const DeviceAddressBook& book, const QString& code, int selected, Operator& op)
{
    for (qsizetype i = 0; i < book.entries.size(); ++i) {
        // Both sides are compared in plain form. Modify skips its own row so it can keep its code,
        // while Add passes -1 and checks every row. The first clash is returned so the caller can
        // select it.
        if (i != selected && plainCode(book.entries[i].code) == code) {
            op.message(QStringLiteral("地址码已存在，不能重复！"), QString(), Operator::Icon::None);
            return static_cast<int>(i);
        }
    }
    return -1;
}

BookEdit AddEntry(DeviceAddressBook& book, const QString& codeField, const QString& descriptionField, Operator& op)
{
    BookEdit edit{false, codeField, descriptionField, -1};
    const auto code = acceptCode(edit.codeField, op);
    if (!code)
        return edit;
    edit.select = FindDuplicateCode(book, *code, -1, op);
    if (edit.select >= 0)
        return edit;
    // A 33-character description stays whole; a 34-character one is cut to 30.
    if (edit.descriptionField.size() > kAddDescriptionLimit)
        edit.descriptionField.truncate(kAddDescriptionKeep);
    book.entries.append({*code, edit.descriptionField, false});
    edit.applied = true;
    return edit;
}

BookEdit ModifyEntry(DeviceAddressBook& book, int selected, const QString& codeField, const QString& descriptionField,
                     Operator& op)
{
    BookEdit edit{false, codeField, descriptionField, -1};
    // The code is checked as on Add before the selection is needed.
    const auto code = acceptCode(edit.codeField, op);
    if (!code)
        return edit;
    // Because the code is checked first, a bad code reports its own message even when nothing is
    // selected.
    if (selected < 0 || selected >= book.entries.size()) {
        op.message(QStringLiteral("请先在列表中选择要修改的设备地址记录"), errorTitle(), Operator::Icon::None);
        return edit;
    }
    edit.select = FindDuplicateCode(book, *code, selected, op);
    if (edit.select >= 0)
        return edit;
    // Modify only caps the description at 60, without Add's cut to 30.
    if (edit.descriptionField.size() > kModifyDescriptionMax)
        edit.descriptionField.truncate(kModifyDescriptionMax);
    AddressEntry& entry = book.entries[selected];
    entry.code = *code;
    entry.description = edit.descriptionField;
    edit.applied = true;
    // On success, select points at the modified row so the caller can keep it selected.
    edit.select = selected;
    return edit;
}

bool DeleteEntry(DeviceAddressBook& book, int selected, Operator& op)
{
    if (selected < 0 || selected >= book.entries.size())
        return false;
    const QString question =
        QStringLiteral("真的要删除地址为 ") + book.entries[selected].code + QStringLiteral(" 的记录吗？");
    // The confirmation's default answer is no.
    if (!op.confirm(question, QString(), Operator::Icon::Question, false))
        return false;
    book.entries.removeAt(selected);
    return true;
}
