#include "GUI/SpaceComponent/SpaceComponent.h"

#include "GUI/PanelInWindow.h"

#include <gtest/gtest.h>

namespace
{
using juce::Rectangle;

struct TestSpace : SpaceComponent
{
    using SpaceComponent::SpaceComponent;
    using SpaceComponent::advancedMainSlider;
    using SpaceComponent::advancedMixSlider;
    using SpaceComponent::advancedToneSlider;
    using SpaceComponent::bandEditor;
    using SpaceComponent::cutSlider;
    using SpaceComponent::duckSlider;
    using SpaceComponent::gainEditor;
    using SpaceComponent::mainSlider;
    using SpaceComponent::mixSlider;
    using SpaceComponent::modeCombo;
    using SpaceComponent::multibandModeButton;
    using SpaceComponent::outputSlider;
    using SpaceComponent::predelaySlider;
    using SpaceComponent::sizeSlider;
    using SpaceComponent::spectrum;
    using SpaceComponent::stereoSlider;
    using SpaceComponent::toneSlider;
};

class SpaceComponentTest : public guitest::PanelInWindow<TestSpace>
{
protected:
    TestSpace& place (float scale = 1.0f) { return PanelInWindow::place (PelboDspEffect::Type::Space, scale); }

    std::vector<std::pair<const char*, juce::Component*>> controlsOf (TestSpace& p)
    {
        return { { "time", &p.mainSlider },          { "tone", &p.toneSlider },
                 { "mix", &p.mixSlider },            { "output", &p.outputSlider },
                 { "mode", &p.modeCombo },           { "spectrum", &p.spectrum },
                 { "bands", &p.bandEditor },         { "gains", &p.gainEditor },
                 { "bandMode", &p.multibandModeButton }, { "cut", &p.cutSlider },
                 { "predelay", &p.predelaySlider },  { "size", &p.sizeSlider },
                 { "stereo", &p.stereoSlider },      { "duck", &p.duckSlider },
                 { "smallTime", &p.advancedMainSlider }, { "smallTone", &p.advancedToneSlider },
                 { "smallMix", &p.advancedMixSlider } };
    }
};

TEST_F (SpaceComponentTest, PagesShowTheirControlsAndTheEditorOfTheMultibandMode)
{
    auto& p = place();
    const auto controls = controlsOf (p);
    const juce::String mainPage = "output mode time tone mix";
    const juce::String advanced = "output mode spectrum bandMode cut predelay size stereo duck smallTime smallTone smallMix ";

    struct Row
    {
        bool advanced, gainMode;
        juce::String shown;
    };
    const Row rows[] {
        { false, false, mainPage },
        { false, true, mainPage }, // switched on the main page: no editor
        { true, true, advanced + "gains" },
        { true, false, advanced + "bands" },
        { false, false, mainPage },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.shown);
        set ("space_multiband_mode", row.gainMode ? 1.0f : 0.0f);
        set ("space_advanced", row.advanced ? 1.0f : 0.0f);
        guitest::expectShownExactly (controls, row.shown);
        EXPECT_EQ (p.getIsAdvanced(), row.advanced);
    }
}

TEST_F (SpaceComponentTest, TheCutBarAndTheKnobGridSitWhereTheDesignPutsThem)
{
    // The small Tone knob lies at 60.5 of 160: 60 at scale 1 (halves go to the even neighbour),
    // 121 at scale 2.
    const std::vector<guitest::PlacedAt> cases {
        { "cut", { 0, 173, 160, 15 }, { 0, 346, 320, 30 } },          { "predelay", { 0, 200, 91, 59 }, { 0, 400, 182, 118 } },
        { "size", { 69, 200, 91, 59 }, { 138, 400, 182, 118 } },      { "stereo", { 0, 267, 91, 59 }, { 0, 534, 182, 118 } },
        { "duck", { 69, 267, 91, 59 }, { 138, 534, 182, 118 } },      { "smallTime", { 11, 346, 39, 41 }, { 22, 692, 78, 82 } },
        { "smallTone", { 60, 346, 39, 41 }, { 121, 692, 78, 82 } },   { "smallMix", { 110, 346, 39, 41 }, { 220, 692, 78, 82 } },
        { "time", { 48, 129, 64, 73 }, { 96, 258, 128, 146 } },       { "spectrum", { 0, 72, 160, 92 }, { 0, 144, 320, 184 } },
    };
    for (const auto scale : { 1.0f, 2.0f })
    {
        auto& p = place (scale);
        guitest::expectPlaced (controlsOf (p), cases, scale);
        EXPECT_EQ (p.cutSlider.scaleFactor, scale);
    }
}

TEST_F (SpaceComponentTest, TheCutBarSpansTheCutRangeAndReadsItsThumbsAsFrequencies)
{
    auto& p = place();
    auto& cut = p.cutSlider;
    EXPECT_EQ (cut.getSliderStyle(), juce::Slider::TwoValueHorizontal);
    EXPECT_EQ (cut.getMinimum(), 20.0);
    EXPECT_EQ (cut.getMaximum(), 20000.0);
    EXPECT_NEAR (cut.getInterval(), 0.001, 1e-9);
    EXPECT_NEAR (cut.valueToProportionOfLength (750.0), 0.5, 1e-3);
    EXPECT_NEAR (cut.getMinValue(), 20.0, 0.01);
    EXPECT_NEAR (cut.getMaxValue(), 20000.0, 0.01);

    struct Case
    {
        double value;
        const char* text;
    };
    for (const auto& c : { Case { 20.0, "20hz" }, Case { 20000.0, "20.0khz" }, Case { 999.9, "999hz" }, Case { 1000.0, "1.0khz" },
                           Case { 1234.5, "1.2khz" }, Case { 750.0, "750hz" } })
        EXPECT_EQ (cut.getTextFromValue (c.value), c.text) << c.value;

    // The thumbs explain the low and the high cut.
    EXPECT_EQ (cut.getHelpTextAt ((float) cut.getPositionOfValue (20.0)), Stylesheet::SPACE_LO_STR);
    EXPECT_EQ (cut.getHelpTextAt ((float) cut.getPositionOfValue (20000.0)), Stylesheet::SPACE_HI_STR);
}

TEST_F (SpaceComponentTest, APresetSettingTheCutsInEitherOrderEndsWithBothThumbsAsLoaded)
{
    auto& p = place();
    auto& manager = processor.getParameterManager();

    // The new low cut lies above the old high cut and the new high cut below the old low one, so
    // a thumb set alone is held back by the other.
    set ("space_highpass", 100.0f);
    set ("space_lowpass", 300.0f);
    const auto preset = [&]
    {
        juce::MemoryBlock state;
        set ("space_highpass", 5000.0f);
        set ("space_lowpass", 8000.0f);
        processor.getStateInformation (state);
        set ("space_highpass", 100.0f);
        set ("space_lowpass", 300.0f);
        return state;
    }();

    for (const auto lowFirst : { true, false })
    {
        SCOPED_TRACE (lowFirst ? "low cut first" : "high cut first");
        manager.setValue (lowFirst ? "space_highpass" : "space_lowpass", lowFirst ? 5000.0f : 8000.0f, true);
        manager.setValue (lowFirst ? "space_lowpass" : "space_highpass", lowFirst ? 8000.0f : 5000.0f, true);
        EXPECT_NEAR (p.cutSlider.getMinValue(), 5000.0, 0.01);
        EXPECT_NEAR (p.cutSlider.getMaxValue(), 8000.0, 0.01);

        set ("space_lowpass", 300.0f);
        set ("space_highpass", 100.0f);
    }

    processor.setStateInformation (preset.getData(), (int) preset.getSize());
    guitest::ControlWindow::wait (50);
    EXPECT_NEAR (p.cutSlider.getMinValue(), 5000.0, 0.01);
    EXPECT_NEAR (p.cutSlider.getMaxValue(), 8000.0, 0.01);
}

TEST_F (SpaceComponentTest, TimeReadsInSecondsAndInMillisecondsInSlapMode)
{
    auto& p = place();
    for (auto* knob : { &p.mainSlider, &p.advancedMainSlider })
    {
        set ("space_mode", 0.0f);
        EXPECT_EQ (knob->getTextFromValue (50.0), "3.75s");
        set ("space_mode", 3.0f);
        EXPECT_EQ (knob->getTextFromValue (50.0), "50ms");
    }
}

TEST_F (SpaceComponentTest, EveryKnobShowsItsOwnParameter)
{
    auto& p = place();
    guitest::expectKnobsShowTheirParameters (*processor.getParameterManager().getAPVTS(),
                                             { { &p.mainSlider, "space_main_intensity" },
                                               { &p.advancedMainSlider, "space_main_intensity" },
                                               { &p.toneSlider, "space_tone" },
                                               { &p.advancedToneSlider, "space_tone" },
                                               { &p.mixSlider, "space_mix" },
                                               { &p.advancedMixSlider, "space_mix" },
                                               { &p.outputSlider, "space_output" },
                                               { &p.predelaySlider, "space_predelay" },
                                               { &p.sizeSlider, "space_size" },
                                               { &p.stereoSlider, "space_stereo" },
                                               { &p.duckSlider, "space_duck" } });
}
} // namespace
