/*
 * Checks the Space panel in a test window: the two-thumb cut slider's range, skew, value texts and
 * per-thumb help texts; where its thumbs end after the two cut parameters change in either order
 * or through a restored state; and how the time knobs' texts follow the mode parameter. Each test
 * places a fresh panel first, then drives parameters through the fixture's set helper, the
 * parameter manager or the processor's state.
 */
#include "GUI/SpaceComponent/SpaceComponent.h"

#include "GUI/PanelInWindow.h"

#include <gtest/gtest.h>

namespace
{
class SpaceComponentTest : public guitest::PanelInWindow<SpaceComponent>
{
protected:
    // Every test calls this first to get the panel under test, placed for the Space effect type.
    SpaceComponent& place() { return PanelInWindow::place (PelboDspEffect::Type::Space); }
};

TEST_F (SpaceComponentTest, TheCutBarSpansTheCutRangeAndReadsItsThumbsAsFrequencies)
{
    auto& p = place();
    auto& cut = p.getCutSlider();
    EXPECT_EQ (cut.getSliderStyle(), juce::Slider::TwoValueHorizontal);
    EXPECT_EQ (cut.getMinimum(), 20.0);
    EXPECT_EQ (cut.getMaximum(), 20000.0);
    EXPECT_NEAR (cut.getInterval(), 0.001, 1e-9);
    // The range is skewed, so the track's midpoint reads 750 Hz rather than the linear midpoint of
    // (20 + 20000) / 2 = 10010 Hz.
    EXPECT_NEAR (cut.valueToProportionOfLength (750.0), 0.5, 1e-3);
    EXPECT_NEAR (cut.getMinValue(), 20.0, 0.01);
    EXPECT_NEAR (cut.getMaxValue(), 20000.0, 0.01);

    struct Case
    {
        double value;
        const char* text;
    };
    // Below 1000 the text is whole hertz, cut rather than rounded (999.9 gives "999hz"). From 1000
    // up it is kilohertz with one decimal (1234.5 gives "1.2khz", 20000 gives "20.0khz").
    for (const auto& c : { Case { 20.0, "20hz" }, Case { 20000.0, "20.0khz" }, Case { 999.9, "999hz" }, Case { 1000.0, "1.0khz" },
                           Case { 1234.5, "1.2khz" }, Case { 750.0, "750hz" } })
        EXPECT_EQ (cut.getTextFromValue (c.value), c.text) << c.value;

    // The thumbs explain the low and the high cut.
    EXPECT_EQ (cut.getHelpTextAt ((float) cut.getPositionOfValue (20.0)), Stylesheet::SPACE_LO_STR);
    // Help text is looked up by position along the track, so the two ends of the range must each
    // give their own thumb's text.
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
    // The state is saved with the target pair 5000 and 8000 set. The parameters then go back to
    // 100 and 300, so restoring the state later must move both thumbs past each other.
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

    // In either order, the first value to arrive lies beyond the other thumb's current value. Both
    // thumbs must still end at 5000 and 8000 within a hundredth of a hertz.
    for (const auto lowFirst : { true, false })
    {
        SCOPED_TRACE (lowFirst ? "low cut first" : "high cut first");
        manager.setValue (lowFirst ? "space_highpass" : "space_lowpass", lowFirst ? 5000.0f : 8000.0f, true);
        manager.setValue (lowFirst ? "space_lowpass" : "space_highpass", lowFirst ? 8000.0f : 5000.0f, true);
        EXPECT_NEAR (p.getCutSlider().getMinValue(), 5000.0, 0.01);
        EXPECT_NEAR (p.getCutSlider().getMaxValue(), 8000.0, 0.01);

        // Put the pair back to 100 and 300, so the next pass starts from the same crossed
        // position.
        set ("space_lowpass", 300.0f);
        set ("space_highpass", 100.0f);
    }

    processor.setStateInformation (preset.getData(), (int) preset.getSize());
    // A restored state may reach the slider only later. The test polls until both thumbs show the
    // saved pair before checking them exactly.
    EXPECT_TRUE (guitest::ControlWindow::waitUntil ([&]
    {
        return std::abs (p.getCutSlider().getMinValue() - 5000.0) < 0.01 && std::abs (p.getCutSlider().getMaxValue() - 8000.0) < 0.01;
    }));
    EXPECT_NEAR (p.getCutSlider().getMinValue(), 5000.0, 0.01);
    EXPECT_NEAR (p.getCutSlider().getMaxValue(), 8000.0, 0.01);
}

TEST_F (SpaceComponentTest, TimeReadsInSecondsAndInMillisecondsInSlapMode)
{
    auto& p = place();
    for (auto* knob : { &p.getLargeKnob (0), &p.getSmallKnob (0) })
    {
        // The same value of 50 reads "3.75s" in mode 0 and "50ms" in mode 3. The large and the
        // small knob at index 0 must both follow the mode.
        set ("space_mode", 0.0f);
        EXPECT_EQ (knob->getTextFromValue (50.0), "3.75s");
        set ("space_mode", 3.0f);
        EXPECT_EQ (knob->getTextFromValue (50.0), "50ms");
    }
}

} // namespace
