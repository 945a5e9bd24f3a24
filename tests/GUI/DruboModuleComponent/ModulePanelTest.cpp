/*
 * Builds the IR and Space panels from a real QuarvoAudioProcessor and checks what the module gives
 * each panel: its title, its module and mode help texts, its colour on every slider and band
 * editor, and its colour at half alpha on the spectrum. Each case drives the panel through
 * parameter values, mode 2 with multi and advanced on, then reads help texts at points in the
 * title and mode-picture areas. It then counts its sliders and visible band editors and removes
 * the panel from the window before the next case.
 */
#include "GUI/DruboModuleComponent/ModulePanel.h"

#include "GUI/ControlWindow.h"
#include "GUI/IRComponent/IRComponent.h"
#include "GUI/SpaceComponent/SpaceComponent.h"
#include "GUI/Stylesheet.h"
#include "PluginProcessor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
using Type = PelboDspEffect::Type;

// What the modules' own panels share: title, help texts, and the module's colour on every slider,
// on the band editors and at half alpha on the spectrum.
TEST (ModuleOwnPanelTest, EachPanelIsTitledExplainedAndColouredByItsModule)
{
    juce::ScopedJuceInitialiser_GUI gui;
    QuarvoAudioProcessor processor;
    // The window is large enough to hold the 160 x 426 panel at its origin.
    guitest::ControlWindow window { { 10, 10, 400, 500 } };

    struct Case
    {
        Type type;
        std::function<std::unique_ptr<ModulePanel>()> make;
        const char* title;
        juce::String moduleText;
        const Stylesheet::ModeHelpTexts& modeTexts;
        juce::Colour ring;
        const char* bandText;
        int numSliders;
    };
    const Case cases[] {
        { Type::IR, [&] { return DruboModuleComponent::create<IRComponent> (processor, Type::IR); }, "RE-AMP",
          Stylesheet::REAMP_TXT_STR, Stylesheet::REAMP_MODE_STRS, Stylesheet::ORANGE_02,
          "Adjusts the % of Age for this frequency band", 12 },
        { Type::Space, [&] { return DruboModuleComponent::create<SpaceComponent> (processor, Type::Space); }, "SPACE",
          Stylesheet::SPACE_TXT_STR, Stylesheet::SPACE_MODE_STRS, Stylesheet::BLUE_01,
          "Adjusts the % of Time for this frequency band", 12 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        const auto panel = c.make();
        window.add (*panel, { 0, 0, 160, 426 });
        // Parameter IDs are built from the module's type number and a suffix.
        processor.getParameterManager().setValue (ParameterTable::moduleParameterId ((int) c.type, "_mode"), 2.0f, true);
        processor.getParameterManager().setValue (ParameterTable::moduleParameterId ((int) c.type, "_multi"), 1.0f, true);
        processor.getParameterManager().setValue (ParameterTable::moduleParameterId ((int) c.type, "_advanced"), 1.0f, true);

        EXPECT_EQ (panel->getName(), c.title);
        // Point (40, 10) lies in the title area, which in the 160 x 426 layout is (33, 6, 80, 18).
        EXPECT_EQ (panel->helpTextAt ({ 40, 10 }), c.moduleText);
        processor.getParameterManager().setValue (ParameterTable::moduleParameterId ((int) c.type, "_advanced"), 0.0f, true);
        // With advanced off, point (80, 90) in the mode picture (44, 69, 72, 42) gives the text
        // for mode 2, the third entry.
        EXPECT_EQ (panel->helpTextAt ({ 80, 90 }), c.modeTexts[2]);
        // No mode selected: no text over the picture (and no picture).
        for (auto* child : panel->getChildren())
            if (auto* selector = dynamic_cast<ModeComboBox*> (child))
                selector->setSelectedId (0, juce::dontSendNotification);
        // Clearing the selector to id 0 without notification leaves no mode, so the picture area
        // has no text.
        EXPECT_EQ (panel->helpTextAt ({ 80, 90 }), "");
        // The panel must still paint with no mode selected.
        EXPECT_TRUE (panel->createComponentSnapshot (panel->getLocalBounds()).isValid());
        processor.getParameterManager().setValue (ParameterTable::moduleParameterId ((int) c.type, "_advanced"), 1.0f, true);

        int sliders = 0, bandEditorsShown = 0;
        for (auto* child : panel->getChildren())
        {
            if (auto* slider = dynamic_cast<DruboModuleSlider*> (child))
            {
                ++sliders;
                EXPECT_EQ (slider->findColour (juce::Slider::backgroundColourId), c.ring) << slider->getName();
            }
            if (auto* spectrum = dynamic_cast<FFTComponent*> (child))
            {
                // The spectrum's line and fill use the module colour at alpha 0x80.
                EXPECT_EQ (spectrum->lineColour, c.ring.withAlpha ((juce::uint8) 0x80));
                EXPECT_EQ (spectrum->fillColour, c.ring.withAlpha ((juce::uint8) 0x80));
            }
            if (auto* editor = dynamic_cast<MultiBandComponent*> (child))
            {
                EXPECT_EQ (editor->getAccentColour(), c.ring);
                if (editor->isVisible())
                {
                    ++bandEditorsShown;
                    // The band-amount editor (the multiband mode is "Effect") names the main knob.
                    window.move (window.centreOf (*editor) + juce::Point<float> (0.0f, 25.0f));
                    EXPECT_EQ (editor->getHelpText(), c.bandText);
                    window.moveAway();
                }
            }
        }
        EXPECT_EQ (sliders, c.numSliders);
        // With multi and advanced on, exactly one band editor is visible.
        EXPECT_EQ (bandEditorsShown, 1);
        // Removed before the panel is destroyed at the end of the iteration, so the window holds
        // no pointer to it.
        window.content().removeChildComponent (panel.get());
    }
}
} // namespace
