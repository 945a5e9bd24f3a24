/*
 * Tests the module panel through the PanelInWindow fixture. TestPanel exposes the base's protected
 * parts and counts page changes. The tests cover layout at two scales, titles, help texts and
 * colours for each module type, and enabling and dimming driven by the power and multiband
 * parameters. They also cover the mode picture, parameter changes made from another thread, and
 * the background frame chosen by the processor order. The last two tests check that a double click
 * resets one module and that the panel follows a drag, then glides to its slot. Parameters are
 * changed through the fixture's set and read back with valueOf.
 */
#include "GUI/DruboModuleComponent/DruboModuleComponent.h"

#include "GUI/ControlWindow.h"
#include "GUI/PanelInWindow.h"
#include "GUI/DruboModuleComponent/PlainModuleComponent.h"
#include "GUI/EmbeddedPictures.h"
#include "GUI/Stylesheet.h"
#include "PluginProcessor/ParameterTable.h"
#include "PluginProcessor/PluginProcessor.h"
#include "support/CapturingLogger.h"
#include "support/FileTestHelpers.h"

#include <gtest/gtest.h>

#include <thread>
#include <typeinfo>

namespace
{
using juce::Point;
using juce::Rectangle;
using Type = PelboDspEffect::Type;

// A plain panel with the base's parts in reach of the tests.
struct TestPanel : PlainModuleComponent
{
    using PlainModuleComponent::PlainModuleComponent;
    using DruboModuleComponent::advancedToggle;
    using DruboModuleComponent::modeCombo;
    using DruboModuleComponent::multibandModeButton;
    using DruboModuleComponent::multiButton;
    using DruboModuleComponent::powerButton;
    using DruboModuleComponent::resetButton;
    using DruboModuleComponent::smallMeter;

    // Counts page changes into a counter that outlives the panel.
    void toggleAdvancedPanel (bool showAdvanced) override
    {
        // The base switches the page first, so the counter only records calls that really went
        // through.
        PlainModuleComponent::toggleAdvancedPanel (showAdvanced);
        if (pageChanges != nullptr)
            ++*pageChanges;
    }

    // Null unless a test sets it, so panels in other tests count nothing.
    int* pageChanges = nullptr;
};

using ModulePanelTest = guitest::PanelInWindow<TestPanel>;

TEST_F (ModulePanelTest, PartsFollowTheLayoutAtEachScale)
{
    for (const auto scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);
        auto& p = place (Type::Format, scale);
        // Every part must sit exactly where the layout, computed from the panel's own size and the
        // scale, puts it.
        const auto l = PanelGeometry::layout (p.getWidth(), p.getHeight(), scale);
        EXPECT_EQ (p.powerButton.getBounds(), l.power);
        EXPECT_EQ (p.multiButton.getBounds(), l.multi);
        EXPECT_EQ (p.multibandModeButton.getBounds(), l.multibandMode);
        EXPECT_EQ (p.advancedToggle.getBounds(), l.advancedToggle);
        EXPECT_EQ (p.resetButton.getBounds(), l.reset);
        EXPECT_EQ (p.smallMeter.getBounds(), l.meter);
        EXPECT_EQ (p.smallMeter.scaleFactor, scale);
    }
}

TEST_F (ModulePanelTest, AnEmptyPanelRescalesNoBackground)
{
    auto& p = place (Type::Format);
    set ("format_power", 0.0f); // the flat backgrounds show

    testsupport::CapturingLogger log;
    // Zero widths and heights are passed through on the way to the real size. None of them may
    // raise an assertion in the log or leave the snapshot invalid.
    p.setSize (0, 0);
    p.setSize (160, 0);
    p.setSize (160, 426);
    EXPECT_TRUE (p.createComponentSnapshot (p.getLocalBounds()).isValid());
    EXPECT_FALSE (log.sawAssertion()) << log.messages.joinIntoString ("\n");
}

TEST_F (ModulePanelTest, PlainPanelOfEachTypeIsTitledExplainedAndColouredByItsModule)
{
    struct Case
    {
        Type type;
        const char* title;
        juce::String moduleText;
        juce::String firstModeText;
        juce::Colour ring, hover;
        juce::String mainKnob;
    };
    const Case cases[] {
        { Type::Format, "FORMAT", Stylesheet::FORMAT_TXT_STR, Stylesheet::FORMAT_MODE_STRS[0], Stylesheet::PURPLE_02,
          Stylesheet::PURPLE_01, "Crush" },
        { Type::Dirt, "DIRT", Stylesheet::DIRT_TXT_STR, Stylesheet::DIRT_MODE_STRS[0], Stylesheet::RED_01, Stylesheet::RED_02,
          "Drive" },
        { Type::IR, "RE-AMP", Stylesheet::REAMP_TXT_STR, Stylesheet::REAMP_MODE_STRS[0], Stylesheet::ORANGE_02,
          Stylesheet::ORANGE_01, "Age" },
        { Type::Width, "WIDTH", Stylesheet::WIDTH_TXT_STR, Stylesheet::WIDTH_MODE_STRS[0], Stylesheet::GREEN_02,
          Stylesheet::GREEN_01, "Stereo" },
        { Type::Space, "SPACE", Stylesheet::SPACE_TXT_STR, Stylesheet::SPACE_MODE_STRS[0], Stylesheet::BLUE_01,
          Stylesheet::BLUE_02, "Time" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        // A fresh panel for each type, made through create instead of the fixture's place.
        const auto p = DruboModuleComponent::create<PlainModuleComponent> (processor, c.type);
        p->setSize (160, 426);
        EXPECT_EQ (p->getType(), c.type);
        EXPECT_EQ (p->getName(), c.title);
        // (40, 10) lies in the title's hot area, and (80, 90) lies over the mode picture.
        EXPECT_EQ (p->helpTextAt ({ 40, 10 }), c.moduleText);
        EXPECT_EQ (p->helpTextAt ({ 80, 90 }), c.firstModeText);
        EXPECT_EQ (p->getMainKnob().getName(), c.mainKnob);
        EXPECT_EQ (p->getMainKnob().findColour (juce::Slider::backgroundColourId), c.ring);

        // The meter and the lamps wear the module's colours; the meter reads its module's levels.
        for (int type = 0; type < QuarvoAudioProcessor::numModules; ++type)
        {
            MeterSource& levels = processor.getModule (static_cast<Type> (type));
            // Only the module under test gets a level of 1. A meter that holds 1 therefore reads
            // its own module and no other.
            levels.outL = type == (int) c.type ? 1.0f : 0.0f;
        }
        for (auto* child : p->getChildren())
        {
            if (auto* meter = dynamic_cast<SmallMeter*> (child))
            {
                EXPECT_EQ (meter->getFillColour(), c.ring);
                // Advancing one frame pulls the current level into the meter's held value.
                meter->advanceFrame();
                EXPECT_EQ (meter->getChannel (0).held, 1.0f);
            }
            if (auto* lamp = dynamic_cast<PowerButton*> (child))
            {
                EXPECT_EQ (lamp->onColours, (std::array<juce::Colour, 2> { c.ring, c.hover }));
            }
        }
    }
}

TEST_F (ModulePanelTest, SwitchedOffLeavesOnlyThePowerLampAndMultibandPartsNeedMultibandToo)
{
    auto& p = place (Type::Dirt);
    juce::Component bandEditor;
    p.addAndMakeVisible (bandEditor);
    p.registerMultibandEditor (bandEditor);
    set ("dirt_advanced", 1.0f);

    // 102/255 is the alpha of a dimmed part, 0.4.
    const auto dimmed = 102.0f / 255.0f;
    // Every child: whether it is on, and how it looks.
    const auto expectChildren = [&] (bool othersOn, bool bandPartsOn)
    {
        for (auto* child : p.getChildren())
        {
            const auto isBandPart = child == &bandEditor || child == &p.multibandModeButton;
            // The power button stays enabled in every state. Band parts follow bandPartsOn, and
            // every other child follows othersOn.
            const auto on = child == &p.powerButton || (isBandPart ? bandPartsOn : othersOn);
            SCOPED_TRACE (child->getName() + " " + typeid (*child).name());
            EXPECT_EQ (child->isEnabled(), on);
            EXPECT_FLOAT_EQ (child->getAlpha(), on ? 1.0f : dimmed);
        }
    };

    expectChildren (true, false); // multiband off by default

    set ("dirt_power", 0.0f);
    EXPECT_FALSE (p.getIsPowered());
    expectChildren (false, false);

    // Multiband switched while the module is off: the band parts stay off.
    set ("dirt_multi", 1.0f);
    // Multiband is now on but power is off, so the band parts must stay disabled and dimmed.
    expectChildren (false, false);

    set ("dirt_power", 1.0f);
    // Power back on enables the band parts as well, because multiband was switched on while the
    // module was off.
    expectChildren (true, true);

    set ("dirt_multi", 0.0f);
    expectChildren (true, false);
}

TEST_F (ModulePanelTest, HelpTextsGoByHotArea)
{
    auto& p = place (Type::Format);
    set ("format_mode", 2.0f);

    EXPECT_EQ (p.helpTextAt ({ 40, 10 }), Stylesheet::FORMAT_TXT_STR);
    // The mode value 2 selects entry 2 of the mode texts.
    EXPECT_EQ (p.helpTextAt ({ 80, 90 }), Stylesheet::FORMAT_MODE_STRS[2]);
    // (20, 300) lies outside both hot areas, so no text is given.
    EXPECT_EQ (p.helpTextAt ({ 20, 300 }), "");
    EXPECT_EQ (p.powerButton.helpText, Stylesheet::MOD_ON_OFF_STR);
    EXPECT_EQ (p.resetButton.helpText, Stylesheet::INIT_STR);

    // No mode selected: no text over the picture.
    p.modeCombo.setSelectedId (0, juce::dontSendNotification);
    EXPECT_EQ (p.helpTextAt ({ 80, 90 }), "");
}

TEST_F (ModulePanelTest, ModePictureShowsTheSelectedModeAndNothingWithoutOne)
{
    // At scale 2 the background frame is drawn pixel for pixel; the picture area below the
    // selector shows either the mode's picture or the bare background.
    auto& p = place (Type::Format, 2.0f);
    const auto strip = EmbeddedPictures::image ("Main_BG_Shadows_png");
    // The area under the mode selector where the picture is drawn, in pixels at scale 2.
    const Rectangle<int> pictureArea (88, 150, 144, 72);
    const auto showsBareBackground = [&]
    {
        const auto shot = p.createComponentSnapshot (p.getLocalBounds());
        for (int y = pictureArea.getY(); y < pictureArea.getBottom(); ++y)
            for (int x = pictureArea.getX(); x < pictureArea.getRight(); ++x)
                if (shot.getPixelAt (x, y).getARGB() != strip.getPixelAt (x, y).getARGB())
                    return false;
        return true;
    };

    EXPECT_FALSE (showsBareBackground());
    p.modeCombo.setSelectedId (0, juce::dontSendNotification);
    p.repaint();
    EXPECT_TRUE (showsBareBackground());
}

TEST_F (ModulePanelTest, ChangesFromAnotherThreadWaitForTheMessageLoopAndAreDroppedWithThePanel)
{
    int pageChanges = 0;
    auto& p = place (Type::Width);
    p.pageChanges = &pageChanges;
    auto* advanced = processor.getParameterManager().getAPVTS()->getParameter ("width_advanced");

    // The thread is joined before the check, but the panel still shows the old page until the
    // message loop runs.
    std::thread ([advanced] { advanced->setValueNotifyingHost (1.0f); }).join();
    EXPECT_FALSE (p.getIsAdvanced());
    EXPECT_TRUE (guitest::ControlWindow::waitUntil ([&] { return p.getIsAdvanced(); }));
    EXPECT_TRUE (p.multiButton.isVisible());
    // One change in the parameter gives exactly one page change.
    EXPECT_EQ (pageChanges, 1);

    std::thread ([advanced] { advanced->setValueNotifyingHost (0.0f); }).join();
    // The second change is still queued when the panel is destroyed. Draining the loop afterwards
    // must not reach the panel, so the count stays 1.
    panel.reset();
    testsupport::drainMessageLoop();
    EXPECT_EQ (pageChanges, 1);
}

TEST_F (ModulePanelTest, BackgroundShowsTheRackPositionInTheUsersOrderWithoutAudio)
{
    // The background is rescaled once per size and rack position, and looks exactly as the frame
    // of the strip drawn straight into the panel's size.
    const auto strip = EmbeddedPictures::image ("Main_BG_Shadows_png");
    const auto frameDrawnDirectly = [&] (int width, int height, int frame)
    {
        juce::Image canvas (juce::Image::ARGB, width, height, true);
        juce::Graphics g (canvas);
        const auto source = PanelGeometry::frameSource (strip.getWidth(), strip.getHeight(), frame);
        g.drawImage (strip, 0, 0, width, height, source.getX(), source.getY(), source.getWidth(), source.getHeight());
        return canvas;
    };

    for (const auto scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);
        {
            // The order property is written under the processor's write lock.
            const juce::ScopedWriteLock lock (processor.getOrderLock());
            // With the order 0, 1, 2, 3, 4, Dirt's panel is expected at frame 1. With 0, 2, 3, 1,
            // 4 below, the value 1 moves to index 3 and frame 3 is expected.
            processor.getParameterManager().getAPVTS()->state.setProperty (QuarvoAudioProcessor::processorOrderId,
                                                                          juce::Array<juce::var> { 0, 1, 2, 3, 4 }, nullptr);
        }
        auto& p = place (Type::Dirt, scale);
        const auto freeArea = Rectangle<float> (0.0f, 210.0f, 160.0f, 190.0f) * scale; // no part of the plain panel lies here
        const auto matchesFrame = [&] (int frame)
        {
            const auto shot = p.createComponentSnapshot (p.getLocalBounds());
            const auto expected = frameDrawnDirectly (p.getWidth(), p.getHeight(), frame);
            // Every third pixel of the free area is compared, in both directions.
            for (int y = (int) freeArea.getY(); y < (int) freeArea.getBottom(); y += 3)
                for (int x = (int) freeArea.getX(); x < (int) freeArea.getRight(); x += 3)
                    if (shot.getPixelAt (x, y).getARGB() != expected.getPixelAt (x, y).getARGB())
                        return false;
            return true;
        };

        // Rescaling happens later on the message loop, so the test waits for the frame to change.
        EXPECT_TRUE (guitest::ControlWindow::waitUntil ([&] { return p.getBackgroundFrame() == 1; }));
        EXPECT_TRUE (matchesFrame (1));
        // If frames 1 and 3 matched in this area, the checks after the reorder would prove
        // nothing.
        ASSERT_FALSE (matchesFrame (3)) << "frames 1 and 3 look alike here";

        {
            const juce::ScopedWriteLock lock (processor.getOrderLock());
            processor.getParameterManager().getAPVTS()->state.setProperty (QuarvoAudioProcessor::processorOrderId,
                                                                          juce::Array<juce::var> { 0, 2, 3, 1, 4 }, nullptr);
        }
        EXPECT_TRUE (guitest::ControlWindow::waitUntil ([&] { return p.getBackgroundFrame() == 3; })) << p.getBackgroundFrame();
        EXPECT_TRUE (matchesFrame (3));
    }
}

TEST_F (ModulePanelTest, DoubleClickOnResetRestoresThatModuleOnly)
{
    auto& p = place (Type::Dirt);
    set ("dirt_mix", 30.0f);
    set ("dirt_mode", 2.0f);
    set ("dirt_multi", 1.0f);
    set ("dirt_advanced", 1.0f);
    set ("format_mix", 40.0f);

    // A single click must leave the module unchanged.
    window.click (window.centreOf (p.resetButton));
    EXPECT_EQ (valueOf ("dirt_mix"), 30.0f);

    window.doubleClick (window.centreOf (p.resetButton));
    // Every dirt parameter is back at its default, while the other module's mix keeps its value.
    for (const auto* id : { "dirt_mix", "dirt_mode", "dirt_multi", "dirt_advanced", "dirt_power" })
        EXPECT_EQ (valueOf (id), processor.getParameterRecord (id).defaultValue) << id;
    EXPECT_EQ (valueOf ("format_mix"), 40.0f);
    EXPECT_FALSE (p.getIsAdvanced());
}

TEST_F (ModulePanelTest, DraggedByItsSurfaceItFollowsThePointerAndGlidesHome)
{
    auto& p = place (Type::Space);
    const auto home = p.getBounds();
    const Point<int> grip (70, 15); // on the title strip, clear of every part

    window.press (inWindow (grip));
    window.drag (inWindow (grip + Point<int> (30, 10)));
    window.drag (inWindow (grip + Point<int> (60, 30)));
    // While the panel is held, it moves by the whole drag offset.
    EXPECT_EQ (p.getBounds(), home + Point<int> (60, 30));

    // A new slot while held: recorded, but the panel stays under the pointer.
    const auto newSlot = home + Point<int> (164, 0);
    // A new slot set during the drag is only recorded.
    p.setBoundsAnimated (newSlot);
    EXPECT_EQ (p.getBounds(), home + Point<int> (60, 30));

    window.release (inWindow (grip + Point<int> (60, 30)));
    // Right after release the panel is still away from the slot and moves there over time.
    EXPECT_NE (p.getBounds(), newSlot);
    EXPECT_TRUE (guitest::ControlWindow::waitUntil ([&] { return p.getBounds() == newSlot; }));

    // Not held: straight to the slot.
    p.setBoundsAnimated (home);
    EXPECT_TRUE (guitest::ControlWindow::waitUntil ([&] { return p.getBounds() == home; }));

    // Dragging a knob turns the knob and leaves the panel where it is.
    const auto knob = window.centreOf (p.getMainKnob()).toInt() - origin;
    window.press (inWindow (knob));
    window.drag (inWindow (knob + Point<int> (40, -60)));
    window.release (inWindow (knob + Point<int> (40, -60)));
    // A drag that starts on the knob turns the knob and must not move the panel.
    EXPECT_EQ (p.getBounds(), home);
}
} // namespace
