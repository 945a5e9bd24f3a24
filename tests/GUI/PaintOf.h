#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace guitest
{
// What a component's own paint draws (its children aside), on a clear picture of its size.
inline juce::Image paintOf (juce::Component& component)
{
    juce::Image canvas (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    juce::Graphics g (canvas);
    component.paint (g);
    return canvas;
}
} // namespace guitest
