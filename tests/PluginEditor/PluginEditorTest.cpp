#include "PluginEditor/PluginEditor.h"

#include "GUI/ControlWindow.h"
#include "PRM/Preferences.h"
#include "PluginEditor/ContentLayout.h"
#include "PluginEditor/WindowScale.h"
#include "PluginProcessor/PluginProcessor.h"

#include "support/FileTestHelpers.h"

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

// A scale the preferences file brings later (once it can be read again, or as another copy of the
// app saved it) is shown, as the favourites it brings are: the window follows within a poll or
// two of the store, and one outside the limits is brought within them and written back.
TEST_F (EditorWindowTest, TakesInAScaleItsPreferencesFileBringsLater)
{
    storeScale ({});
    auto& e = open();
    ASSERT_EQ (e.getHeight(), 520);

    struct Case
    {
        juce::var written;
        int width, height;
        double rewritten;
    };
    const Case cases[] { { 1.5, 1473, 780, 1.5 }, { 100.0, 1964, 1040, 2.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.written.toString());
        {
            Preferences otherCopy (QuarvoAudioProcessor::getDataDirectory().getChildFile ("settings.pref").getFullPathName(), nullptr);
            otherCopy.setProperty (scaleKey.toString(), c.written);
        }
        // The store looks at its file twice a second.
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return e.getHeight() == c.height; }, 10000))
            << "the editor stayed " << e.getWidth() << " x " << e.getHeight() << " for 10 s after the file took the scale";
        EXPECT_EQ (e.getWidth(), c.width);
        expectLaidOut (e);
        EXPECT_FLOAT_EQ (e.getChosenScale(), (float) c.rewritten);
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return (double) scaleOnDisk() == c.rewritten; }, 10000))
            << "the file holds " << scaleOnDisk().toString();
    }
}

// The app's window around the editor, at the top left of the screen unless placed elsewhere: the
// wrapper's title bar and input notice above the editor and a pixel of frame around it, the whole
// grown and shrunk with the editor as the wrapper does.
class AppLikeWindow : private juce::ComponentListener
{
public:
    static inline const juce::BorderSize<int> band { 57, 1, 1, 1 };

    explicit AppLikeWindow (juce::Component& editorToHold, Point<int> topLeft = {})
        : window (band.addedTo (editorToHold.getLocalBounds()) + topLeft), editor (editorToHold)
    {
        // Following from the start: the editor may fit itself to the display as it is added.
        editor.addComponentListener (this);
        editor.setTopLeftPosition (band.getLeft(), band.getTop());
        window.content().addAndMakeVisible (editor);
    }
    ~AppLikeWindow() override
    {
        editor.removeComponentListener (this);
        window.content().removeChildComponent (&editor);
    }

    guitest::ControlWindow& controls() noexcept { return window; }
    Rectangle<int> onScreen() { return window.content().getScreenBounds(); }

private:
    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
    {
        if (wasResized)
            window.content().setSize (band.getLeftAndRight() + editor.getWidth(), band.getTopAndBottom() + editor.getHeight());
    }

    guitest::ControlWindow window;
    juce::Component& editor;
};

Rectangle<int> userAreaOfTheScreen()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
}

TEST_F (EditorWindowTest, CornerDragsKeepTheAspectWithinTheLimitsAndTheDisplayAndStoreTheScaleOnRelease)
{
    storeScale (1.0);
    auto& e = open();
    AppLikeWindow app (e);
    auto& window = app.controls();
    ASSERT_EQ (e.getBounds(), Rectangle<int> (1, 57, 982, 520));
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
        EXPECT_EQ (e.getChosenScale(), (float) e.getHeight() / 520.0f);
        expectLaidOut (e);
    };

    // As far as it goes: twice the design's size, or less where the window, its band included,
    // would leave the display (on the test's 1920 x 1080 screen: 1917 x 1015).
    const auto area = userAreaOfTheScreen();
    dragCorner ({ 3000.0f, 3000.0f });
    EXPECT_TRUE (area.contains (app.onScreen())) << app.onScreen().toString();
    const auto nextHeight = e.getHeight() + 1;
    EXPECT_TRUE (e.getHeight() == 1040 || nextHeight + 58 > area.getHeight()
                 || juce::roundToInt (nextHeight * WindowScale::aspectRatio()) + 2 > area.getWidth())
        << e.getBounds().toString();
    EXPECT_EQ (e.getWidth(), juce::roundToInt (e.getHeight() * WindowScale::aspectRatio()));

    dragCorner ({ -3000.0f, -3000.0f });
    EXPECT_EQ (e.getBounds(), Rectangle<int> (1, 57, 491, 260));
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
    window.doubleClick ({ 301.0f, 87.0f });
    EXPECT_EQ (e.getBounds(), sizeBefore);
    window.doubleClick (window.centreOf (e.getResizeCorner()));
    EXPECT_EQ (e.getBounds(), Rectangle<int> (1, 57, 982, 520));
    EXPECT_EQ ((double) storedScale(), 1.0);
    expectLaidOut (e);
}

// The window, its band included, stays within the user area of its display: at opening, and again
// on another display (tried here with display areas of a 1280 x 720 and a 1920 x 1080 screen).
// The stored scale stays the user's choice throughout; only the shown size is held.
TEST_F (EditorWindowTest, AWindowLargerThanItsDisplayShowsASmallerScaleAndKeepsTheChoice)
{
    const auto area = userAreaOfTheScreen();
    storeScale (2.0);
    {
        auto& e = open();
        AppLikeWindow app (e);
        EXPECT_TRUE (area.contains (app.onScreen())) << app.onScreen().toString();
        if (area.getHeight() < 1040 + 58)
        {
            EXPECT_LT (e.getHeight(), 1040);
        }
        EXPECT_EQ (e.getChosenScale(), 2.0f);
        EXPECT_EQ ((double) storedScale(), 2.0);
        EXPECT_EQ ((double) scaleOnDisk(), 2.0);
        expectLaidOut (e);
    }

    struct Case
    {
        Rectangle<int> display;
        float chosen;
        Point<int> shown;
    };
    const Case cases[] {
        { { 0, 0, 1280, 720 }, 2.0f, { 1250, 662 } },
        { { 0, 0, 1920, 1080 }, 2.0f, { 1917, 1015 } },
        { { 0, 0, 1280, 720 }, 1.5f, { 1250, 662 } },
        { { 0, 0, 1920, 1080 }, 1.5f, { 1473, 780 } },
        { { 0, 0, 1280, 720 }, 1.0f, { 982, 520 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.display.toString() + " at " + juce::String (c.chosen));
        ASSERT_TRUE (area.contains (c.display)) << "the window tests run on a 1920 x 1080 screen";
        storeScale (c.chosen);
        editor.reset();
        auto& e = open();
        AppLikeWindow app (e, { 300, 200 });
        e.fitWithin (c.display);
        EXPECT_EQ (Point<int> (e.getWidth(), e.getHeight()), c.shown);
        EXPECT_TRUE (c.display.contains (app.onScreen())) << app.onScreen().toString();
        EXPECT_EQ (e.getChosenScale(), c.chosen);
        EXPECT_EQ ((float) (double) storedScale(), c.chosen);
        expectLaidOut (e);

        // Back on the screen's own display, the choice shows wherever it fits.
        e.fitWithin (area);
        EXPECT_TRUE (area.contains (app.onScreen())) << app.onScreen().toString();
        EXPECT_EQ (Point<int> (e.getWidth(), e.getHeight()), WindowScale::shownSize (c.chosen, WindowScale::roomIn (area, AppLikeWindow::band)));
    }
}

// A resize while a panel glides home after a drag (here a double click on the corner at once)
// leaves every panel in its new slot at the new size, with its shadow, and nothing gliding on.
TEST_F (EditorWindowTest, AResizeDuringAGlideHomeLeavesEveryPanelAndShadowInItsNewSlot)
{
    using Type = PelboDspEffect::Type;
    guitest::ControlWindow window ({ 0, 0, 1500, 800 });
    storeScale (1.5);
    auto& e = open();
    window.add (e, { 0, 0, 1473, 780 });
    auto& content = e.getContent();

    auto& dirt = content.getPanel (Type::Dirt);
    const auto grip = dirt.getPosition().toFloat() + Point<float> (105.0f, 22.0f); // its title strip
    window.press (grip);
    window.drag (grip + Point<float> (40.0f, 0.0f));
    window.drag (grip + Point<float> (80.0f, 0.0f));
    window.release (grip + Point<float> (80.0f, 0.0f));
    ASSERT_TRUE (dirt.isGliding());
    window.doubleClick (window.centreOf (e.getResizeCorner()));
    ASSERT_EQ (e.getBounds(), Rectangle<int> (0, 0, 982, 520));

    const auto standsInItsSlot = [&] (int type)
    {
        auto& panel = content.getPanel ((Type) type);
        const auto& slot = content.getSlots()[(size_t) type]; // the default order
        return ! panel.isGliding() && panel.getBounds() == slot && panel.getOriginalBounds() == slot
               && content.getShadow ((Type) type).getBounds() == ContentLayout::shadowBounds (slot);
    };
    EXPECT_TRUE (guitest::ControlWindow::waitUntil ([&]
    {
        for (int type = 0; type < 5; ++type)
            if (! standsInItsSlot (type))
                return false;
        return true;
    })) << dirt.getBounds().toString();
    for (int type = 0; type < 5; ++type)
        EXPECT_TRUE (standsInItsSlot (type)) << type;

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
