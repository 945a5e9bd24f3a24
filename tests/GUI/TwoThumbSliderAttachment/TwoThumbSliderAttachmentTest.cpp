#include "GUI/TwoThumbSliderAttachment/TwoThumbSliderAttachment.h"

#include "GUI/ControlWindow.h"
#include "GUI/EffectParameters.h"
#include "support/FileTestHelpers.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
const juce::String lowID ("space_highpass");
const juce::String highID ("space_lowpass");

// What one parameter told its listeners: value changes and gestures.
struct ParameterLog : juce::AudioProcessorParameter::Listener
{
    explicit ParameterLog (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~ParameterLog() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool starting) override { ++(starting ? gestureStarts : gestureEnds); }
    void clear() { changes = gestureStarts = gestureEnds = 0; }

    juce::AudioProcessorParameter& parameter;
    std::atomic<int> changes { 0 };
    int gestureStarts = 0, gestureEnds = 0;
};

class TwoThumbSliderAttachmentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (window.isOpen()) << "no display: window tests run under Xvfb";
        slider.setSliderStyle (juce::Slider::TwoValueHorizontal);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        window.add (slider, { 20, 20, 300, 30 });
    }

    // Sets a parameter as the host or a preset does, on this thread.
    void set (const juce::String& id, float plain)
    {
        auto* p = parameters.tree().getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }
    void setOffTheMessageThread (const juce::String& id, float plain)
    {
        std::thread other ([&] { set (id, plain); });
        other.join();
    }
    float value (const juce::String& id) { return parameters.tree().getRawParameterValue (id)->load(); }

    // Values pass through the parameters' normalised floats: equal within a hundredth of a hertz.
    static void expectHz (double actual, double expected) { EXPECT_NEAR (actual, expected, 0.01); }
    void expectValue (const juce::String& id, float expected) { expectHz (value (id), expected); }
    void expectThumbs (double low, double high)
    {
        expectHz (slider.getMinValue(), low);
        expectHz (slider.getMaxValue(), high);
    }

    // A drag of the thumb at a value by dx pixels; the slider reports it from the message loop.
    void dragThumb (double from, float dx, juce::ModifierKeys buttons = {})
    {
        const auto start = at (from);
        window.press (start, buttons);
        window.drag (start + juce::Point<float> (dx / 2.0f, 0.0f), buttons);
        window.drag (start + juce::Point<float> (dx, 0.0f), buttons);
        window.release (start + juce::Point<float> (dx, 0.0f), buttons);
        testsupport::drainMessageLoop();
    }

    // The window position of a value on the slider.
    juce::Point<float> at (double v) { return { 20.0f + (float) slider.getPositionOfValue (v), 35.0f }; }

    juce::ScopedJuceInitialiser_GUI gui;
    guitest::EffectParameters parameters;
    guitest::ControlWindow window;
    juce::Slider slider;
    ParameterLog lowLog { *parameters.tree().getParameter (lowID) };
    ParameterLog highLog { *parameters.tree().getParameter (highID) };
};

TEST_F (TwoThumbSliderAttachmentTest, InitializeGivesTheSliderTheParametersRangeAndValues)
{
    set (lowID, 300.0f);
    set (highID, 8000.0f);
    lowLog.clear();
    highLog.clear();

    TwoThumbSliderAttachment attachment (parameters.tree(), lowID, highID, slider);
    EXPECT_EQ (slider.getMaximum(), 10.0); // left alone until initialised

    attachment.initialize();
    const auto range = parameters.tree().getParameterRange (highID);
    EXPECT_EQ (slider.getMinimum(), 20.0);
    EXPECT_EQ (slider.getMaximum(), 20000.0);
    EXPECT_EQ (slider.getInterval(), (double) range.interval);
    EXPECT_NEAR (slider.getSkewFactor(), (double) range.skew, 1e-6);
    EXPECT_NEAR (slider.proportionOfLengthToValue (0.5), 750.0, 0.01);
    expectThumbs (300.0, 8000.0);

    // Showing the values writes nothing back.
    EXPECT_EQ (lowLog.changes, 0);
    EXPECT_EQ (highLog.changes, 0);
}

TEST_F (TwoThumbSliderAttachmentTest, ChangesOffTheMessageThreadArriveFromTheMessageLoopAndNoneIsDropped)
{
    TwoThumbSliderAttachment attachment (parameters.tree(), lowID, highID, slider);
    attachment.initialize();
    set (lowID, 300.0f);
    set (highID, 8000.0f);
    expectThumbs (300.0, 8000.0); // on the message thread: at once

    setOffTheMessageThread (lowID, 500.0f);
    expectThumbs (300.0, 8000.0);
    EXPECT_TRUE (guitest::ControlWindow::waitUntil ([&] { return std::abs (slider.getMinValue() - 500.0) < 1e-3; }));

    // A pending low value is shown along with a high one set meanwhile on the message thread.
    setOffTheMessageThread (lowID, 600.0f);
    set (highID, 9000.0f);
    expectThumbs (600.0, 9000.0);
    testsupport::drainMessageLoop();
    expectThumbs (600.0, 9000.0);

    // None of it was written back.
    expectValue (lowID, 600.0f);
    expectValue (highID, 9000.0f);
}

TEST_F (TwoThumbSliderAttachmentTest, DragWritesOnlyTheDraggedThumbWithAGestureOnBoth)
{
    set (lowID, 300.0f);
    set (highID, 8000.0f);
    TwoThumbSliderAttachment attachment (parameters.tree(), lowID, highID, slider);
    attachment.initialize();
    lowLog.clear();
    highLog.clear();

    dragThumb (8000.0, -60.0f);
    EXPECT_LT (value (highID), 7000.0f);
    expectValue (highID, (float) slider.getMaxValue());
    EXPECT_GT (highLog.changes, 0);
    expectValue (lowID, 300.0f);
    EXPECT_EQ (lowLog.changes, 0);
    EXPECT_EQ (lowLog.gestureStarts, 1);
    EXPECT_EQ (lowLog.gestureEnds, 1);
    EXPECT_EQ (highLog.gestureStarts, 1);
    EXPECT_EQ (highLog.gestureEnds, 1);

    // Moves made with the right button held are not written, the drag's last one included.
    highLog.clear();
    const auto before = value (highID);
    dragThumb (slider.getMaxValue(), 50.0f, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
    EXPECT_GT (slider.getMaxValue(), before + 100.0);
    EXPECT_EQ (highLog.changes, 0);
    EXPECT_EQ (value (highID), before);

    // A thumb the attachment moves itself is never written back.
    lowLog.clear();
    set (lowID, 400.0f);
    expectThumbs (400.0, slider.getMaxValue());
    EXPECT_EQ (lowLog.changes, 1); // the change itself
    EXPECT_EQ (highLog.changes, 0);
}

// A preset load hands the attachment the two values one at a time. Whatever the order, the thumbs
// end up showing the loaded pair, and moving one thumb afterwards leaves the other parameter as
// loaded, even where the first value arrived clamped against the old other one.
TEST_F (TwoThumbSliderAttachmentTest, APresetLoadInEitherOrderEndsWithBothParametersAsLoaded)
{
    struct Case
    {
        const char* name;
        float fromLow, fromHigh, toLow, toHigh;
        bool lowFirst, offThread;
    };
    const Case cases[] {
        { "up, low first", 100.0f, 200.0f, 1000.0f, 5000.0f, true, false },
        { "up, high first", 100.0f, 200.0f, 1000.0f, 5000.0f, false, false },
        { "down, high first", 1000.0f, 5000.0f, 100.0f, 200.0f, false, false },
        { "down, low first", 1000.0f, 5000.0f, 100.0f, 200.0f, true, false },
        { "up, low first, from another thread", 100.0f, 200.0f, 1000.0f, 5000.0f, true, true },
        { "low above high", 100.0f, 200.0f, 6000.0f, 1000.0f, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        set (lowID, c.fromLow);
        set (highID, c.fromHigh);
        TwoThumbSliderAttachment attachment (parameters.tree(), lowID, highID, slider);
        attachment.initialize();

        const auto load = [&] (const juce::String& id, float v) { c.offThread ? setOffTheMessageThread (id, v) : set (id, v); };
        if (c.lowFirst)
        {
            load (lowID, c.toLow);
            load (highID, c.toHigh);
        }
        else
        {
            load (highID, c.toHigh);
            load (lowID, c.toLow);
        }
        testsupport::drainMessageLoop();

        // A low value above the high one is shown at the high one.
        expectThumbs (std::min (c.toLow, c.toHigh), c.toHigh);
        expectValue (lowID, c.toLow);
        expectValue (highID, c.toHigh);

        // The user moves the high thumb: only the high parameter changes.
        slider.setMaxValue (12000.0, juce::sendNotificationSync);
        expectValue (highID, 12000.0f);
        expectValue (lowID, c.toLow);
    }
}

TEST_F (TwoThumbSliderAttachmentTest, AnUpdatePendingAtDestructionNeverReachesTheSlider)
{
    set (lowID, 300.0f);
    set (highID, 8000.0f);
    auto attachment = std::make_unique<TwoThumbSliderAttachment> (parameters.tree(), lowID, highID, slider);
    attachment->initialize();

    setOffTheMessageThread (lowID, 700.0f);
    attachment.reset();
    testsupport::drainMessageLoop();
    expectThumbs (300.0, 8000.0);

    // Gone: changes reach neither the slider nor the parameters.
    set (highID, 9000.0f);
    slider.setMinValue (400.0, juce::sendNotificationSync);
    expectThumbs (400.0, 8000.0);
    expectValue (lowID, 700.0f);
}
} // namespace
