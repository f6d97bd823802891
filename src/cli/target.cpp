#include "cli/cli.h"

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
        // The address book is read here once it is kept in the folder.
        return input;
    }
    bool ok = false;
    const int address = ctx.to.toInt(&ok);
    if (!ok || address < 0 || address > 255) {
        ctx.err << "--to takes all, book or an address from 0 to 255" << Qt::endl;
        return std::nullopt;
    }
    input.mode = AddressingMode::Specified;
    input.addressText = QString::number(address);
    return input;
}

std::optional<TargetSelection> resolveTarget(Context& ctx)
{
    auto input = addressingFromOption(ctx);
    if (!input)
        return std::nullopt;
    return ResolveTarget(*input, ctx.op);
}

}  // namespace cli
