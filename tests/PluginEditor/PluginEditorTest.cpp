#include "PluginEditor/PluginEditor.h"

#include "GUI/ControlWindow.h"
#include "PRM/Preferences.h"
#include "PluginEditor/WindowScale.h"
#include "PluginProcessor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using juce::Point;
using juce::Rectangle;
const juce::Identifier scaleKey ("scale_fac_id");

class EditorWindowTest : public ::testing::Test
{
protected:
    ~EditorWindowTest() override { editor.reset(); }

    juce::var storedScale() { return processor.getPreferences().getTree()[scaleKey]; }

    // What the preferences file says, read by a store of its own.
    juce::var scaleOnDisk()
    {
        Preferences reread (QuarvoAudioProcessor::getDataDirectory().getChildFile ("settings.pref").getFullPathName(), nullptr);
        return reread.getTree()[scaleKey];
    }

    void storeScale (const juce::var& value)
    {
        auto& preferences = processor.getPreferences();
        const juce::ScopedWriteLock lock (preferences.getLock());
        if (value.isVoid())
            preferences.getTree().removeProperty (scaleKey, nullptr);
        else
            preferences.getTree().setProperty (scaleKey, value, nullptr);
    }

    QuarvoAudioProcessorEditor& open()
    {
        editor = std::make_unique<QuarvoAudioProcessorEditor> (processor);
        return *editor;
    }

    // The corner fills the bottom-right 24/982 by 24/520, the content the whole editor, and the
    // content carries the scale of the height.
    void expectLaidOut (QuarvoAudioProcessorEditor& e)
    {
        EXPECT_EQ (e.getResizeCorner().getBounds(), WindowScale::cornerBounds (e.getWidth(), e.getHeight()));
        EXPECT_EQ (e.getContent().getBounds(), e.getLocalBounds());
        EXPECT_FLOAT_EQ (e.getContent().scaleFactor, (float) e.getHeight() / 520.0f);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    QuarvoAudioProcessor processor;
    std::unique_ptr<QuarvoAudioProcessorEditor> editor;
};

TEST_F (EditorWindowTest, OpensAtTheStoredScaleBroughtWithinTheLimitsAndRewritesIt)
{
    struct Case
    {
        juce::var stored; // void: no key at all
        int width, height;
        double rewritten;
    };
    const Case cases[] {
        { {}, 982, 520, 1.0 },
        { 0.75, 736, 390, 0.75 },
        { 1.5, 1473, 780, 1.5 },
        { "abc", 982, 520, 1.0 },
        { std::numeric_limits<double>::quiet_NaN(), 982, 520, 1.0 },
        { 0.0, 491, 260, 0.5 },
        { -1.0, 491, 260, 0.5 },
        { 100.0, 1964, 1040, 2.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored.isVoid() ? juce::String ("no key") : c.stored.toString());
        storeScale (c.stored);
        auto& e = open();
        EXPECT_EQ (e.getWidth(), c.width);
        EXPECT_EQ (e.getHeight(), c.height);
        expectLaidOut (e);
        EXPECT_TRUE (storedScale().isDouble());
        EXPECT_EQ ((double) storedScale(), c.rewritten);
        EXPECT_EQ ((double) scaleOnDisk(), c.rewritten);
        EXPECT_FALSE (e.isUsingOpenGL()); // the tests run with QUARVO_OPENGL=0
        editor.reset();
    }
}

TEST_F (EditorWindowTest, CornerDragsKeepTheAspectWithinTheLimitsAndStoreTheScaleOnRelease)
{
    guitest::ControlWindow window ({ 0, 0, 2100, 1150 });
    storeScale (1.0);
    auto& e = open();
    window.content().addAndMakeVisible (e);
    ASSERT_EQ (e.getBounds(), Rectangle<int> (0, 0, 982, 520));
    EXPECT_EQ (e.getResizeCorner().getBounds(), Rectangle<int> (958, 496, 24, 24));

    const auto dragCorner = [&] (Point<float> by)
    {
        const auto grip = window.centreOf (e.getResizeCorner());
        window.press (grip);
        window.drag (grip + by * 0.5f);
        window.drag (grip + by);
        const auto heightWhileHeld = e.getHeight();
        // Written once the corner is let go, not on every step of the drag.
        EXPECT_NE ((double) storedScale(), heightWhileHeld / 520.0);
        window.release (grip + by);
        EXPECT_FLOAT_EQ ((float) (double) storedScale(), (float) e.getHeight() / 520.0f);
        expectLaidOut (e);
    };

    dragCorner ({ 3000.0f, 3000.0f });
    EXPECT_EQ (e.getBounds(), Rectangle<int> (0, 0, 1964, 1040));
    EXPECT_EQ ((double) storedScale(), 2.0);

    dragCorner ({ -3000.0f, -3000.0f });
    EXPECT_EQ (e.getBounds(), Rectangle<int> (0, 0, 491, 260));
    EXPECT_EQ ((double) storedScale(), 0.5);

    // In between the aspect holds whichever way the pointer goes.
    for (const auto by : { Point<float> (600.0f, 40.0f), Point<float> (35.0f, 310.0f), Point<float> (-150.0f, 20.0f) })
    {
        dragCorner (by);
        SCOPED_TRACE (e.getBounds().toString());
        EXPECT_EQ (e.getHeight(), juce::roundToInt (e.getWidth() / WindowScale::aspectRatio()));
        EXPECT_GE (e.getWidth(), 491);
        EXPECT_LE (e.getWidth(), 1964);
    }

    // A double click elsewhere leaves the size; on the corner it returns to the design size.
    const auto sizeBefore = e.getBounds();
    window.doubleClick ({ 300.0f, 30.0f });
    EXPECT_EQ (e.getBounds(), sizeBefore);
    window.doubleClick (window.centreOf (e.getResizeCorner()));
    EXPECT_EQ (e.getBounds(), Rectangle<int> (0, 0, 982, 520));
    EXPECT_EQ ((double) storedScale(), 1.0);
    expectLaidOut (e);

    window.content().removeChildComponent (&e);
}

TEST_F (EditorWindowTest, ScaleReachesThePanelsInTheirSlots)
{
    storeScale (1.5);
    auto& e = open();
    ASSERT_EQ (e.getBounds(), Rectangle<int> (0, 0, 1473, 780));

    // The slots are 240 x 639 from x 24, 246 apart, in the default order.
    const int slotXs[] { 24, 270, 516, 762, 1008 };
    for (int type = 0; type < QuarvoAudioProcessor::numModules; ++type)
    {
        const auto& panel = e.getContent().getPanel (static_cast<PelboDspEffect::Type> (type));
        EXPECT_FLOAT_EQ (panel.scaleFactor, 1.5f);
        EXPECT_EQ (panel.getBounds(), Rectangle<int> (slotXs[type], 86, 240, 639));
    }
}
} // namespace
