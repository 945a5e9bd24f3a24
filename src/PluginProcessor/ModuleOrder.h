#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <optional>

// A module order packed into one word: the module type in each slot, three bits per slot from
// slot 0 up. One word can be published atomically, so no reader ever sees half an order.
namespace ModuleOrder
{
inline constexpr int numSlots = 5;
inline constexpr int bitsPerSlot = 3;
inline constexpr std::uint32_t slotMask = (1u << bitsPerSlot) - 1u;

// Packs the module type of each slot, slot 0 first.
constexpr std::uint32_t pack (const std::array<int, numSlots>& typeInSlot) noexcept
{
    std::uint32_t packed = 0;
    for (std::uint32_t slot = 0; slot < (std::uint32_t) numSlots; ++slot)
        packed |= ((std::uint32_t) typeInSlot[slot] & slotMask) << (bitsPerSlot * slot);
    return packed;
}

// Format, Dirt, ReAmp, Width, Space in slots 0 to 4.
constexpr std::uint32_t defaultOrder() noexcept
{
    return pack ({ 0, 1, 2, 3, 4 });
}

constexpr int typeInSlot (std::uint32_t packed, int slot) noexcept
{
    return (int) ((packed >> (bitsPerSlot * (std::uint32_t) slot)) & slotMask);
}

constexpr int slotOfType (std::uint32_t packed, int type) noexcept
{
    for (int slot = 0; slot < numSlots; ++slot)
        if (typeInSlot (packed, slot) == type)
            return slot;
    return -1;
}

// The packed order of a "processor_order" value, when it is an array of exactly five whole
// numbers that hold each type 0..4 once; nothing otherwise.
std::optional<std::uint32_t> fromVar (const juce::var& value);

// The array of five ints that "processor_order" holds.
juce::var toVar (std::uint32_t packed);
} // namespace ModuleOrder
