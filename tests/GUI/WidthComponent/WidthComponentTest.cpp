/*
 * Checks the Width module panel: the stereo knob text chosen from the width mode, both stereo
 * knobs following the mode parameter and the mode selector, and which scale labels the advanced
 * page writes and where. The fixture builds the panel from a live processor inside a control
 * window and changes parameters through the processor's parameter manager.
 */
#include "GUI/WidthComponent/WidthComponent.h"

#include "GUI/ControlWindow.h"
#include "GUI/GlyphRecorder.h"
#include "GUI/Stylesheet.h"
#include "PluginProcessor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
using Type = PelboDspEffect::Type;

class WidthPanelTest : public ::testing::Test
{
protected:
    // Destroys the previous panel before creating the next, then sizes it 160 by 426 times the
    // scale. At scale 2 that is 320 by 852, which fits the 400 by 900 window from offset 20.
    WidthComponent& make (float scale = 1.0f)
    {
        panel.reset();
        panel = DruboModuleComponent::create<WidthComponent> (processor, Type::Width);
        window.add (*panel, { 20, 20, juce::roundToInt (160.0f * scale), juce::roundToInt (426.0f * scale) });
        panel->setScaleFactor (scale);
        return *panel;
    }

    void set (const juce::String& paramID, float value) { processor.getParameterManager().setValue (paramID, value, true); }

    // Members are destroyed in reverse order. The GUI initialiser, declared first, outlives the
    // processor and the window. The panel, declared last, goes before the window and the processor
    // it was built from.
    juce::ScopedJuceInitialiser_GUI gui;
    QuarvoAudioProcessor processor;
    guitest::ControlWindow window { { 10, 10, 400, 900 } };
    std::unique_ptr<WidthComponent> panel;
};

// Only index 3 gives Mono; every other index gives Stereo, including -1 for no selection and 4
// past the end.
TEST (WidthPanelText, StereoKnobsAreCalledMonoInTheModeMonoOnly)
{
    struct Case
    {
        int modeIndex;
        const char* name;
        const char* helpText;
    };
    const Case cases[] {
        { 0, "Stereo", "Increases the width of the stereo image." }, // Haas
        { 1, "Stereo", "Increases the width of the stereo image." }, // Mid/Side
        { 2, "Stereo", "Increases the width of the stereo image." }, // Detune
        { 3, "Mono", "Reduces the width of the audio." },
        { -1, "Stereo", "Increases the width of the stereo image." }, // nothing selected
        { 4, "Stereo", "Increases the width of the stereo image." },
    };
    for (const auto& c : cases)
    {
        const auto text = WidthComponent::stereoKnobText (c.modeIndex);
        EXPECT_EQ (text.name, c.name) << c.modeIndex;
        EXPECT_EQ (text.helpText, c.helpText) << c.modeIndex;
    }
}

// The mode is set before the panel exists, so the panel must read it when it is built. Later
// changes, by parameter or by selector, must reach both the large and the small first knob.
TEST_F (WidthPanelTest, BothStereoKnobsFollowTheModeFromTheStartAndOnEveryChange)
{
    const auto expectKnobs = [this] (const char* name, const char* helpText)
    {
        for (auto* knob : { &panel->getLargeKnob (0), &panel->getSmallKnob (0) })
        {
            EXPECT_EQ (knob->getName(), name);
            EXPECT_EQ (knob->helpText, helpText);
        }
    };

    set ("width_mode", 3.0f);
    make();
    expectKnobs ("Mono", "Reduces the width of the audio.");

    set ("width_mode", 1.0f);
    expectKnobs ("Stereo", "Increases the width of the stereo image.");

    // Chosen in the selector, as the user does.
    panel->getModeSelector().setSelectedItemIndex (3, juce::sendNotificationSync);
    expectKnobs ("Mono", "Reduces the width of the audio.");
    EXPECT_EQ (processor.getParameterManager().getValue ("width_mode"), 3.0f);
    set ("width_mode", 0.0f);
}

TEST_F (WidthPanelTest, ScaleLabelsAreWrittenOnTheAdvancedPageOnlyBesideTheirControls)
{
    for (const auto scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);
        auto& p = make (scale);
        set ("width_advanced", 0.0f);
        EXPECT_EQ (guitest::recordText (p).text(), "WIDTH");

        set ("width_advanced", 1.0f);
        const auto written = guitest::recordText (p);
        EXPECT_EQ (written.text(), "WIDTHLR-1+1");

        // Each label inside its rectangle of the design, at the scale.
        size_t glyph = 5; // after the title
        // glyph starts at 5 because the title WIDTH takes the first five glyphs, and it advances
        // once per character. The labels must therefore be written in the order scaleLabels lists
        // them.
        for (const auto& label : WidthComponent::scaleLabels)
        {
            // Label rectangles are design units at scale 1, so they are scaled before the glyph
            // origins are tested.
            const auto area = (label.area * scale).toFloat();
            for (int i = 0; i < juce::String (label.text).length(); ++i, ++glyph)
            {
                const auto& g = written.glyphs[glyph];
                // The glyph's origin is on the baseline: inside the label's box, give or take a little.
                EXPECT_TRUE (area.expanded (scale, 3.0f * scale).contains (g.origin)) << label.text << " " << g.origin.toString();
                // Each label glyph uses the getNexaRegular font at 10 points times the scale,
                // which is 20 points at scale 2.
                EXPECT_FLOAT_EQ (g.font.getHeight(), Stylesheet::getNexaRegular().withPointHeight (10.0f * scale).getHeight());
            }
        }
        set ("width_advanced", 0.0f);
    }
}
} // namespace
