#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The drop shadow picture that every panel's shadow draws, rescaled once per size and shared.
struct ShadowImageCache
{
    ShadowImageCache();

    // Makes `scaled` the source at this size unless it has that size already; an empty size
    // leaves it as it is.
    void rescaleTo (int width, int height);

    juce::Image source; // 400 x 932, twice the shadow of a panel at scale 1
    juce::Image scaled;
};

// The drop shadow under one module panel. It follows the panel's bounds; while the panel is under
// the pointer or dragged it stands directly behind the panel, which comes to the front, so the
// dragged panel's shadow falls over its neighbours; otherwise it goes behind every other child.
// It takes no clicks.
class ModuleShadow : public juce::Component,
                     private juce::ComponentListener
{
public:
    ModuleShadow (ShadowImageCache& cache, juce::Component& panel);
    ~ModuleShadow() override;

    void paint (juce::Graphics&) override;

private:
    void componentMovedOrResized (juce::Component& panel, bool wasMoved, bool wasResized) override;
    void componentBroughtToFront (juce::Component& panel) override;

    ShadowImageCache& cache;
    juce::WeakReference<juce::Component> owner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModuleShadow)
};
