#pragma once

#include "GUI/ControlWindow.h"
#include "GUI/DruboModuleComponent/DruboModuleComponent.h"
#include "PluginProcessor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <memory>

namespace guitest
{
// A module panel of class Panel on a real processor, in a window at a scale.
template <typename Panel>
class PanelInWindow : public ::testing::Test
{
protected:
    // The panel for a module type in the window at a scale, its top-left corner at `origin`.
    Panel& place (PelboDspEffect::Type type, float scale = 1.0f)
    {
        panel.reset();
        panel = DruboModuleComponent::create<Panel> (processor, type);
        window.add (*panel, { origin.x, origin.y, juce::roundToInt (160.0f * scale), juce::roundToInt (426.0f * scale) });
        panel->setOriginalBounds (panel->getBounds());
        panel->setScaleFactor (scale);
        return *panel;
    }

    void set (const juce::String& paramID, float value) { processor.getParameterManager().setValue (paramID, value, true); }
    float valueOf (const juce::String& paramID) { return processor.getParameterManager().getValue (paramID); }

    // A point given in the panel's coordinates, in the window's.
    template <typename Value>
    juce::Point<float> inWindow (juce::Point<Value> pointInPanel) const
    {
        return origin.toFloat() + pointInPanel.toFloat();
    }
    // The centre of a child of the panel, in the window's coordinates.
    juce::Point<float> centreOf (const juce::Component& control) const { return window.centreOf (control); }

    juce::ScopedJuceInitialiser_GUI gui;
    QuarvoAudioProcessor processor;
    ControlWindow window { { 10, 10, 700, 900 } };
    const juce::Point<int> origin { 20, 20 };
    std::unique_ptr<Panel> panel;
};

// Whether exactly the controls named in `shown` (separated by spaces) are visible.
template <typename Controls>
void expectShownExactly (const Controls& controls, const juce::String& shown)
{
    const auto names = juce::StringArray::fromTokens (shown, " ", "");
    for (const auto& [name, control] : controls)
        EXPECT_EQ (control->isVisible(), names.contains (name)) << name;
}
} // namespace guitest
