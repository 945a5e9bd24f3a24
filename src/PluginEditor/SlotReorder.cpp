/*
 * Works out the module order a drag produces. It finds the slot under the dragged panel's centre
 * and moves that choice one slot back when the centre has not yet crossed the slot's middle. It
 * then rotates the dragged type from its old position to the target, and the types in between
 * shift one place toward its old position.
 */
#include "PluginEditor/SlotReorder.h"

#include <algorithm>

namespace SlotReorder
{
juce::Point<int> centreOf (juce::Rectangle<int> panel) noexcept
{
    return { panel.getX() + panel.getWidth() / 2, panel.getY() + panel.getHeight() / 2 };
}

Order orderAfterDrag (const Order& order, const Slots& slots, juce::Point<int> centre, int type) noexcept
{
    const auto over = std::find_if (slots.begin(), slots.end(), [centre] (const auto& slot) { return slot.contains (centre); });
    const auto from = std::find (order.begin(), order.end(), type);
    if (over == slots.end() || from == order.end())
        return order;

    const auto i = (int) std::distance (slots.begin(), over);
    const auto k = (int) std::distance (order.begin(), from);
    const auto slotMiddle = over->getX() + over->getWidth() / 2;

    // For example, the type at position 1 dragged over slot 3 with its centre left of slot 3's
    // middle gets target 2; right of the middle it gets target 3.
    auto target = i;
    if (i < k && centre.x >= slotMiddle)
        target = i + 1;
    else if (i > k && centre.x < slotMiddle)
        target = i - 1;

    auto result = order;
    // With order a,b,c,d,e, k 1 and target 3, the rotate gives a,c,d,b,e.
    if (target < k)
        std::rotate (result.begin() + target, result.begin() + k, result.begin() + k + 1);
    else if (target > k)
        std::rotate (result.begin() + k, result.begin() + k + 1, result.begin() + target + 1);
    return result;
}
} // namespace SlotReorder
