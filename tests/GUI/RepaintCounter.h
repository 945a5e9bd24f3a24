#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace guitest
{
// Counts a component's own repaint requests as they are made, without waiting for the window to
// paint: a component with a cached image reports each repaint of itself to that image first.
// Paints the window system asks for (an expose, say) are no requests of the component and do not
// count. Install it with setCachedComponentImage, which hands it to the component.
struct RepaintCounter : juce::CachedComponentImage
{
    explicit RepaintCounter (juce::Component& c) : component (c) {}

    void paint (juce::Graphics& g) override { component.paint (g); }
    bool invalidateAll() override { ++requests; return true; }
    bool invalidate (const juce::Rectangle<int>&) override { ++requests; return true; }
    void releaseResources() override {}

    juce::Component& component;
    int requests = 0;
};
} // namespace guitest
