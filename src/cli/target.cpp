/*
 * Turns the `--to` option into a target: parseTargetOption reads "all", "book" or an address in
 * the forms the address field takes, and addressingFromOption turns the parsed option in ctx.to
 * into the AddressingInput that ResolveTarget judges with ctx.op. readBackAddressText gives one
 * device's address as text and refuses "book" through ctx.usage.
 */
#include "cli/cli.h"

#include "addressbook/addressbook.h"

namespace cli {

std::optional<TargetOption> parseTargetOption(const QString& text)
{
    TargetOption option;
    // "all" returns the option exactly as default-constructed, with no kind or address set here.
    if (text == "all")
        return option;
    if (text == "book") {
        option.kind = TargetOption::Kind::Book;
        return option;
    }
    // The same forms the window's address field takes.
    const auto address = AddressFieldValue(text);
    if (!address)
        return std::nullopt;
    option.kind = TargetOption::Kind::Address;
    option.address = *address;
    return option;
}

AddressingInput addressingFromOption(Context& ctx)
{
    AddressingInput input;
    switch (ctx.to.kind) {
    case TargetOption::Kind::All: input.mode = AddressingMode::Broadcast; break;
    case TargetOption::Kind::Book:
        input.mode = AddressingMode::Queue;
        // The checked entries of data.txt; no book is an empty queue, refused by ResolveTarget.
        if (const auto book = LoadAddressBook(ctx.folder))
            input.checkedCodes = book->checkedCodes();
        break;
    case TargetOption::Kind::Address:
        input.mode = AddressingMode::Specified;
        // Specified mode takes the address as text, so the parsed number is written back in
        // decimal.
        input.addressText = QString::number(ctx.to.address);
        break;
    }
    return input;
}

std::optional<TargetSelection> resolveTarget(Context& ctx)
{
    return ResolveTarget(addressingFromOption(ctx), ctx.op);
}

std::optional<QString> readBackAddressText(Context& ctx, const QString& usage)
{
    if (ctx.to.kind == TargetOption::Kind::Book) {
        ctx.usage(usage + QStringLiteral("\n--to book 不是一台设备的地址，请用 --to 地址"));
        return std::nullopt;
    }
    return QString::number(ctx.to.address);
}

} // namespace cli
