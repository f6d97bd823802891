#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "link/addressing.h"
#include "operator/operator.h"

class SettingsFolder;

// One known caption machine: its address code (plain decimal 0..254), a free
// description and whether it belongs to the address queue.
struct AddressEntry {
    QString code;
    QString description;
    bool checked = false;

    bool operator==(const AddressEntry&) const = default;
};

// The list of known machines, in list order. data.txt (program folder) keeps
// code and description as two CR LF lines per entry; savefiles/Lv1Checked.TXT
// keeps one "1"/"0" per entry.
struct DeviceAddressBook {
    QList<AddressEntry> entries;

    QList<QString> checkedCodes() const;
    // "1" per checked entry, "0" per other one, no line end.
    QString checkedFlagsText() const;
    // Sets the check marks from a flags text; entries beyond it are cleared.
    void applyCheckedFlags(const QString& flags);
};

// nullopt when data.txt does not exist (the book stays as it is). The check
// marks are read only together with data.txt. An odd last line becomes an
// entry with an empty description.
std::optional<DeviceAddressBook> LoadAddressBook(const SettingsFolder& folder);
bool SaveAddressBook(const SettingsFolder& folder, const DeviceAddressBook& book);
bool SaveCheckedFlags(const SettingsFolder& folder, const DeviceAddressBook& book);
// Saves both files after the entry at deleted was removed from book, in an
// order that never puts a check mark on another entry, whichever save is the
// last to land (a crash, a full disk): first the marks of the entries before
// it alone, then data.txt, then all marks. Returns the file that could not be
// written, empty when both were.
QString SaveAfterDelete(const SettingsFolder& folder, const DeviceAddressBook& book, int deleted);

// The panel caption after loading, after an add and after a modify.
enum class BookCaption { Loaded, Added, Modified };
QString AddressBookCaption(BookCaption when, int entryCount);

// The address-code field check (Text8 0), run on every change of either editor field.
FieldCheck CheckBookCodeField(const QString& text);

// The duplicate check. selected is the entry being modified (-1 on add).
// On a duplicate the message is shown and its index returned; else -1.
int FindDuplicateCode(const DeviceAddressBook& book, const QString& code, int selected, Operator& op);

// What an add or modify did, for the editor fields and the list selection.
struct BookEdit {
    bool applied = false;
    QString codeField;        // the address-code field afterwards
    QString descriptionField; // the description field afterwards
    int select = -1;          // entry to select afterwards, -1: leave the selection
};

// Add and Modify. Codes that pass as numbers in another form ("007", "+7",
// " 7", "6.5") are stored in their plain form; refusals are shown through op
// and leave the book unchanged. Neither writes a file.
BookEdit AddEntry(DeviceAddressBook& book, const QString& codeField, const QString& descriptionField, Operator& op);
BookEdit ModifyEntry(DeviceAddressBook& book, int selected, const QString& codeField, const QString& descriptionField,
                     Operator& op);
// Asks first; true when the entry was removed.
bool DeleteEntry(DeviceAddressBook& book, int selected, Operator& op);
