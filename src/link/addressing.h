#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>

class Operator;

// Whom a command reaches: every machine, one typed address, or the checked
// entries of the address book.
enum class AddressingMode { Broadcast = 0, Specified = 1, Queue = 2 };

// The address byte of a frame and the address queue that travels right behind
// its header. Operations take it as a value; nothing is shared behind their backs.
struct TargetSelection {
    quint8 address = 255;
    QByteArray queue;  // the queued machines' addresses, in address-book order
    quint8 queueCount() const { return static_cast<quint8>(queue.size()); }
};

// A snapshot of the addressing inputs, taken on the GUI thread (or from captionctl).
struct AddressingInput {
    AddressingMode mode = AddressingMode::Broadcast;
    QString addressText;          // Text1
    QList<QString> checkedCodes;  // address codes of the checked book entries, in list order
};

// Resolves the target; nullopt when nothing may be sent (the operator has been told).
std::optional<TargetSelection> ResolveTarget(const AddressingInput& input, Operator& op);

// The checked addresses as three-digit pieces: "5" -> "005".
QString QueueAddressText(const QList<QString>& checkedCodes);
