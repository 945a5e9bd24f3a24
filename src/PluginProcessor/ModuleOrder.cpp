/*
 * Converts the module order between its stored var form, an array of five type numbers, and a
 * packed integer with bitsPerSlot bits per slot, slot 0 in the lowest bits.
 */
#include "PluginProcessor/ModuleOrder.h"

#include <cmath>

namespace ModuleOrder
{
std::optional<std::uint32_t> fromVar (const juce::var& value)
{
    const auto* elements = value.getArray();
    if (elements == nullptr || elements->size() != numSlots)
        return std::nullopt;

    std::uint32_t packed = 0;
    unsigned typesSeen = 0;

    for (int slot = 0; slot < numSlots; ++slot)
    {
        const auto& element = elements->getReference (slot);
        // Strings, booleans and nested values would convert to some number; a stored order
        // never holds them.
        if (! (element.isInt() || element.isInt64() || element.isDouble()))
            return std::nullopt;

        const double number = element;
        // The negated test also rejects NaN; 2.5 or 5 fail, while 2.0 passes.
        if (! (number >= 0.0 && number < (double) numSlots) || number != std::floor (number))
            return std::nullopt;

        const int type = (int) number;
        // Any type seen twice fails, so five accepted elements are exactly the types 0..4 in some
        // order.
        if ((typesSeen & (1u << type)) != 0)
            return std::nullopt;

        typesSeen |= 1u << type;
        packed |= (std::uint32_t) type << (bitsPerSlot * (std::uint32_t) slot);
    }

    return packed;
}

juce::var toVar (std::uint32_t packed)
{
    juce::Array<juce::var> elements;
    for (int slot = 0; slot < numSlots; ++slot)
        elements.add (typeInSlot (packed, slot));
    return elements;
}
} // namespace ModuleOrder
