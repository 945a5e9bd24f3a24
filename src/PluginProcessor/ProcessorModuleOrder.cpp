#include "PluginProcessor/PluginProcessor.h"

#include "PluginProcessor/ModuleOrder.h"

// The order the user sees is the state property "processor_order"; the order the audio follows
// is slotOrder. The message thread posts each new order into a one-place mailbox; at the end of
// a block the audio thread takes the newest one, fades out every module whose slot changes, and
// publishes the new order only once all of them are silent, so a move is never heard. Then the
// power parameters fade the moved modules back in.

namespace
{
// The mailbox holds a packed order with this bit set; zero means empty.
constexpr std::uint32_t mailboxFull = 1u << 31;

// Run after a swap to bring every module back to its power parameter.
const juce::String powerIds[] { "dirt_power", "width_power", "format_power", "ir_power", "space_power" };
} // namespace

void QuarvoAudioProcessor::updateProcessorOrder()
{
    jassert (juce::MessageManager::existsAndIsCurrentThread());

    const auto order = ModuleOrder::fromVar (getStateTree()[processorOrderId]);

    // A restored state has been checked; only a caller setting the property by hand can get here
    // with something that is not an order, and the audio keeps the order it has.
    jassert (order.has_value());
    if (! order.has_value())
        return;

    orderMailbox.store (*order | mailboxFull, std::memory_order_release);
}

void QuarvoAudioProcessor::runReorderStep() noexcept
{
    // Taken at any block end, also in the middle of a fade: the newest order is the one carried
    // out, and what must move is worked out afresh against the slots as they are now.
    const auto posted = orderMailbox.exchange (0, std::memory_order_acquire);
    if ((posted & mailboxFull) != 0)
    {
        currentOrderCommand.newOrder = posted & ~mailboxFull;
        currentOrderCommand.state = ModuleOrderCommand::fading;
    }

    if (currentOrderCommand.state != ModuleOrderCommand::fading)
        return;

    const auto current = slotOrder.load (std::memory_order_relaxed);
    bool allMovingSilent = true;

    for (int type = 0; type < numModules; ++type)
    {
        if (ModuleOrder::slotOfType (current, type) == ModuleOrder::slotOfType (currentOrderCommand.newOrder, type))
            continue;

        // Again every block: a power callback at the start of the block may have switched it on.
        auto& module = *modules[(size_t) type];
        module.setIsPowered (false);
        allMovingSilent = allMovingSilent && module.isSettledOff();
    }

    // A module that still sounds never moves; the rack's bypass holds the fade, and so the move.
    if (! allMovingSilent)
        return;

    slotOrder.store (currentOrderCommand.newOrder, std::memory_order_release);
    currentOrderCommand.state = ModuleOrderCommand::idle;

    for (const auto& id : powerIds)
        parameterManager.runCallback (id);
}

juce::Array<juce::var> QuarvoAudioProcessor::getOrderArray() const
{
    const juce::ScopedReadLock readLock (orderLock);

    if (const auto* order = getStateTree()[processorOrderId].getArray())
        return *order;

    return {};
}
