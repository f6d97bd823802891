#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>

#include "operator/fieldcheck.h"
#include "operator/operator.h"

// Whom a command reaches: every machine, one typed address, or the checked
// entries of the address book.
enum class AddressingMode { Broadcast = 0, Specified = 1, Queue = 2 };

// The address byte of a frame and the address queue that travels right behind
// its header. Operations take it as a value; nothing is shared behind their backs.
struct TargetSelection {
    quint8 address = 255;
    QByteArray queue; // the queued machines' addresses, in address-book order
    quint8 queueCount() const { return static_cast<quint8>(queue.size()); }
};

// A snapshot of the addressing inputs, taken on the GUI thread (or from captionctl).
struct AddressingInput {
    AddressingMode mode = AddressingMode::Broadcast;
    QString addressText;         // Text1
    QList<QString> checkedCodes; // address codes of the checked book entries, in list order
};

// Resolves the target; nullopt when nothing may be sent (the operator has been told).
// An empty or unusable address field in specified-address mode sends nothing.
std::optional<TargetSelection> ResolveTarget(const AddressingInput& input, Operator& op);

// The checked addresses as three-digit pieces: "5" -> "005". Codes are plain
// decimal numbers 0..254 (the address book keeps them so).
QString QueueAddressText(const QList<QString>& checkedCodes);

// A number typed into an address field: blanks around it, an optional sign,
// decimal digits with an optional fraction ("7", " 7 ", "+7", "007", "6.5",
// ".5", "-1"). Exponents, hexadecimal and thousands separators are not numbers.
// The value is rounded to the nearest whole number, halves to the even
// neighbour; values far outside the address range saturate. nullopt: not a number.
std::optional<int> ParseAddressNumber(const QString& text);

// The check of the specified-address field Text1, run on every change.
// Empty text is accepted while the operator types; 255 is accepted.
FieldCheck CheckAddressField(const QString& text);

// The address byte a field text gives, or nullopt when the field would be refused
// (or is empty).
std::optional<quint8> AddressFieldValue(const QString& text);
