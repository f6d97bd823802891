#include "link/addressing.h"

#include "link/operator.h"

QString QueueAddressText(const QList<QString>& checkedCodes)
{
    QString text;
    for (const QString& code : checkedCodes) {
        const int value = code.toInt();
        if (value < 10)
            text += "00";
        else if (value < 100)
            text += "0";
        text += code;
    }
    return text;
}

std::optional<TargetSelection> ResolveTarget(const AddressingInput& input, Operator& op)
{
    TargetSelection target;
    switch (input.mode) {
    case AddressingMode::Broadcast:
        return target;
    case AddressingMode::Specified:
        target.address = static_cast<quint8>(input.addressText.toInt());
        return target;
    case AddressingMode::Queue: {
        const QString text = QueueAddressText(input.checkedCodes);
        if (text.isEmpty()) {
            op.message(QStringLiteral("你选择了“按地址队列”发送方式，但尚未编辑设备地址，或没有选择对象地址！"), QString(),
                       Operator::Icon::Critical);
            return std::nullopt;
        }
        for (int i = 0; i + 3 <= text.size(); i += 3)
            target.queue.append(static_cast<char>(text.mid(i, 3).toInt()));
        return target;
    }
    }
    return target;
}
