#pragma once

#include "GUI/ControlWindow.h"
#include "GUI/DruboModuleComponent/DruboModuleComponent.h"
#include "PluginProcessor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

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

// Whether each named control of a panel at scale 1 or 2 has the bounds given for that scale.
struct PlacedAt
{
    const char* name;
    juce::Rectangle<int> atOne, atTwo;
};
template <typename Controls>
void expectPlaced (const Controls& controls, const std::vector<PlacedAt>& cases, float scale)
{
    for (const auto& c : cases)
        for (const auto& [name, control] : controls)
            EXPECT_TRUE (juce::String (c.name) != name || control->getBounds() == (scale == 1.0f ? c.atOne : c.atTwo))
                << name << " at " << scale << ": " << control->getBounds().toString();
}

// Whether exactly the controls named in `shown` (separated by spaces) are visible.
template <typename Controls>
void expectShownExactly (const Controls& controls, const juce::String& shown)
{
    const auto names = juce::StringArray::fromTokens (shown, " ", "");
    for (const auto& [name, control] : controls)
        EXPECT_EQ (control->isVisible(), names.contains (name)) << name;
}
// Whether each knob shows the parameter it is bound to: every parameter is set to one value and
// then another, and each knob must follow its own.
inline void expectKnobsShowTheirParameters (juce::AudioProcessorValueTreeState& tree,
                                            const std::vector<std::pair<juce::Slider*, const char*>>& bindings)
{
    for (const auto proportion : { 0.25f, 0.75f })
    {
        for (const auto& [knob, id] : bindings)
            tree.getParameter (id)->setValueNotifyingHost (proportion);
        for (const auto& [knob, id] : bindings)
            EXPECT_NEAR (knob->valueToProportionOfLength (knob->getValue()), tree.getParameter (id)->getValue(), 1e-3) << id;
    }
}
} // namespace guitest
