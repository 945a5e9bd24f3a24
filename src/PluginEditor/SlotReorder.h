#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// Where a dragged module panel takes the rack to, apart from any component: the module order is
// the module type in each slot, slot 0 first.
namespace SlotReorder
{
constexpr int numSlots = 5;
using Order = std::array<int, numSlots>;
using Slots = std::array<juce::Rectangle<int>, numSlots>;

// The centre of a panel's bounds, halves truncated.
juce::Point<int> centreOf (juce::Rectangle<int> panel) noexcept;

// The order once the panel of `type` is dragged with its centre at `centre`. A panel takes a
// slot only once its centre has crossed the middle of that slot in the direction of the move;
// short of that it keeps, or takes, the slot next to it on its own side. The module moves to its
// new slot and those between shift one place toward its old one. Unchanged while the centre is
// over no slot or over the panel's own slot, and for a type the order does not hold.
Order orderAfterDrag (const Order& order, const Slots& slots, juce::Point<int> centre, int type) noexcept;
} // namespace SlotReorder
