#include "cli/cli.h"

#include "addressbook/addressbook.h"

namespace cli {

std::optional<AddressingInput> addressingFromOption(Context& ctx)
{
    AddressingInput input;
    if (ctx.to == "all") {
        input.mode = AddressingMode::Broadcast;
        return input;
    }
    if (ctx.to == "book") {
        input.mode = AddressingMode::Queue;
        // The checked entries of data.txt; no book is an empty queue, refused by ResolveTarget.
        if (const auto book = LoadAddressBook(ctx.folder))
            input.checkedCodes = book->checkedCodes();
        return input;
    }
    // The same forms the window's address field takes.
    const auto address = AddressFieldValue(ctx.to);
    if (!address) {
        ctx.err << "--to takes all, book or an address from 0 to 255" << Qt::endl;
        return std::nullopt;
    }
    input.mode = AddressingMode::Specified;
    input.addressText = QString::number(*address);
    return input;
}

std::optional<TargetSelection> resolveTarget(Context& ctx)
{
    auto input = addressingFromOption(ctx);
    if (!input)
        return std::nullopt;
    return ResolveTarget(*input, ctx.op);
}

} // namespace cli
