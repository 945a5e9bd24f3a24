#include "PluginEditor/QuarvoEditorComponent.h"

#include "GUI/ControlWindow.h"
#include "GUI/PresetBrowserCover.h"
#include "GUI/Stylesheet.h"
#include "PRM/Preferences.h"
#include "PluginEditor/EditorSession.h"
#include "PluginProcessor/ModuleOrder.h"
#include "PluginProcessor/ParameterTable.h"
#include "support/CapturingLogger.h"
#include "support/FileTestHelpers.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>
#include <typeinfo>

namespace
{
using juce::Point;
using juce::Rectangle;
using Type = PelboDspEffect::Type;
using Order = SlotReorder::Order;

// Counts the writes of one state property, wherever they come from.
struct PropertyWrites : juce::ValueTree::Listener
{
    PropertyWrites (juce::ValueTree& watched, const juce::Identifier& id) : tree (watched), property (id) { tree.addListener (this); }
    ~PropertyWrites() override { tree.removeListener (this); }
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& changed) override { count += changed == property ? 1 : 0; }

    juce::ValueTree& tree;
    juce::Identifier property;
    int count = 0;
};

// The editor of a real processor in a window on the (virtual) desktop at scale 1, its top left
// corner at the window's, so that window and content coordinates are the same.
class EditorContentTest : public ::testing::Test
{
protected:
    EditorContentTest() { processor.getPreferences().setProperty ("scale_fac_id", 1.0); }
    ~EditorContentTest() override
    {
        if (editor != nullptr)
            window.content().removeChildComponent (editor.get());
    }

    QuarvoEditorComponent& open()
    {
        editor = std::make_unique<QuarvoAudioProcessorEditor> (processor, false);
        window.add (*editor, { 0, 0, editor->getWidth(), editor->getHeight() });
        return editor->getContent();
    }

    juce::ValueTree& state() { return processor.getParameterManager().getAPVTS()->state; }
    void setOrder (const Order& order) { state().setProperty (QuarvoAudioProcessor::processorOrderId, ModuleOrder::toVar (ModuleOrder::pack (order)), nullptr); }
    Order order()
    {
        const auto packed = ModuleOrder::fromVar (state()[QuarvoAudioProcessor::processorOrderId]);
        Order o {};
        for (int slot = 0; slot < 5; ++slot)
            o[(size_t) slot] = packed.has_value() ? ModuleOrder::typeInSlot (*packed, slot) : -1;
        return o;
    }
    Order audioOrder()
    {
        Order o {};
        for (int slot = 0; slot < 5; ++slot)
            o[(size_t) slot] = (int) processor.getModuleInSlot (slot).getType();
        return o;
    }

    void set (const juce::String& id, float value) { processor.getParameterManager().setValue (id, value, true); }
    float valueOf (const juce::String& id) { return processor.getParameterManager().getValue (id); }

    // Every panel in the slot of its module in `expected`, gliding there if need be.
    bool panelsStandIn (QuarvoEditorComponent& content, const Order& expected)
    {
        return guitest::ControlWindow::waitUntil ([&]
        {
            for (int slot = 0; slot < 5; ++slot)
                if (content.getPanel ((Type) expected[(size_t) slot]).getBounds() != content.getSlots()[(size_t) slot])
                    return false;
            return true;
        });
    }

    // A point on the title strip of a panel, clear of every control: its surface.
    static Point<float> surfaceOf (const DruboModuleComponent& panel) { return panel.getPosition().toFloat() + Point<float> (70.0f, 15.0f); }

    juce::ScopedJuceInitialiser_GUI gui;
    QuarvoAudioProcessor processor;
    guitest::ControlWindow window { { 0, 0, 1000, 540 } };
    std::unique_ptr<QuarvoAudioProcessorEditor> editor;
};

//==============================================================================
TEST_F (EditorContentTest, TheProcessorsEditorShowsThePanelsOfTheStoredOrderInTheirSlotsAtOnce)
{
    std::unique_ptr<juce::AudioProcessorEditor> made (processor.createEditor());
    EXPECT_NE (dynamic_cast<QuarvoAudioProcessorEditor*> (made.get()), nullptr);
    made.reset();

    setOrder ({ 2, 0, 1, 3, 4 });
    auto& content = open();
    ASSERT_TRUE (window.isOpen()) << "no display: window tests run under Xvfb";

    // No glide: every panel stands in its slot before the message loop has run once.
    const Type inSlot[] { Type::IR, Type::Format, Type::Dirt, Type::Width, Type::Space };
    for (int slot = 0; slot < 5; ++slot)
    {
        const auto& panel = content.getPanel (inSlot[slot]);
        EXPECT_EQ (panel.getBounds(), (Rectangle<int> (16 + 164 * slot, 57, 160, 426))) << slot;
        EXPECT_EQ (panel.getOriginalBounds(), panel.getBounds());
        EXPECT_EQ (content.getShadow (inSlot[slot]).getBounds(), (Rectangle<int> (-4 + 164 * slot, 52, 200, 466))) << slot;
    }
}

TEST_F (EditorContentTest, ADragOfAPanelsSurfaceReordersOncePerHalfSlotCrossingAndTheAudioFollows)
{
    auto& content = open();
    editortest::SineFeed feed (processor);
    PropertyWrites writes (state(), QuarvoAudioProcessor::processorOrderId);
    auto& format = content.getPanel (Type::Format);
    const auto grip = surfaceOf (format);

    // Right across the middles of slots 1 (+164) and 2 (+328), then to and fro inside one half.
    window.press (grip);
    for (int dx = 10; dx <= 340; dx += 10)
        window.drag (grip + Point<float> ((float) dx, 3.0f));
    EXPECT_EQ (writes.count, 2);
    EXPECT_EQ (order(), (Order { 1, 2, 0, 3, 4 }));
    for (const auto dx : { 350.0f, 335.0f, 360.0f, 331.0f })
        window.drag (grip + Point<float> (dx, 3.0f));
    EXPECT_EQ (writes.count, 2);

    // The others glide to their new slots; the dragged one stays under the pointer until let go.
    EXPECT_TRUE (guitest::ControlWindow::waitUntil ([&]
    {
        return content.getPanel (Type::Dirt).getBounds() == content.getSlots()[0]
               && content.getPanel (Type::IR).getBounds() == content.getSlots()[1];
    }));
    EXPECT_EQ (format.getPosition(), (grip + Point<float> (331.0f, 3.0f)).toInt() - Point<int> (70, 15));
    window.release (grip + Point<float> (331.0f, 3.0f));
    EXPECT_TRUE (panelsStandIn (content, { 1, 2, 0, 3, 4 }));

    feed.play (20);
    EXPECT_EQ (audioOrder(), (Order { 1, 2, 0, 3, 4 }));

    // A drag that starts on a knob turns the knob and never moves or reorders a panel.
    auto& dirt = content.getPanel (Type::Dirt);
    const auto* knob = [&]() -> juce::Component*
    {
        for (auto* child : dirt.getChildren())
            if (dynamic_cast<juce::Slider*> (child) != nullptr && child->isVisible())
                return child;
        return nullptr;
    }();
    ASSERT_NE (knob, nullptr);
    const auto onKnob = window.centreOf (*knob);
    window.press (onKnob);
    for (int dx = 20; dx <= 400; dx += 20)
        window.drag (onKnob + Point<float> ((float) dx, 0.0f));
    window.release (onKnob + Point<float> (400.0f, 0.0f));
    EXPECT_EQ (writes.count, 2);
    EXPECT_EQ (dirt.getBounds(), content.getSlots()[0]);
}

// An order that is not each module once (only a caller setting the property by hand makes one)
// moves only the panels it names, and a drag never writes from it.
TEST_F (EditorContentTest, ADamagedOrderMovesOnlyThePanelsItNamesAndADragLeavesItAlone)
{
    auto& content = open();
    PropertyWrites writes (state(), QuarvoAudioProcessor::processorOrderId);
    {
        testsupport::CapturingLogger log; // the processor reports the order it cannot take
        state().setProperty (QuarvoAudioProcessor::processorOrderId, juce::Array<juce::var> { 3, 4 }, nullptr);
        EXPECT_TRUE (log.sawAssertion());
    }
    ASSERT_EQ (writes.count, 1);
    EXPECT_TRUE (guitest::ControlWindow::waitUntil ([&]
    {
        return content.getPanel (Type::Width).getBounds() == content.getSlots()[0]
               && content.getPanel (Type::Space).getBounds() == content.getSlots()[1];
    }));
    EXPECT_EQ (content.getPanel (Type::Dirt).getBounds(), content.getSlots()[1]);

    const auto grip = surfaceOf (content.getPanel (Type::Format));
    window.press (grip);
    for (int dx = 20; dx <= 400; dx += 20)
        window.drag (grip + Point<float> ((float) dx, 0.0f));
    window.release (grip + Point<float> (400.0f, 0.0f));
    EXPECT_EQ (writes.count, 1);
}

TEST_F (EditorContentTest, TheDraggedPanelsShadowFallsOverItsNeighboursUntilItGlidesHome)
{
    auto& content = open();
    auto& space = content.getPanel (Type::Space);
    const auto& shadow = content.getShadow (Type::Space);
    const auto indexOf = [&] (const juce::Component& c) { return content.getIndexOfChildComponent (&c); };

    const auto grip = surfaceOf (space);
    window.press (grip);
    window.drag (grip + Point<float> (-30.0f, 10.0f));
    window.drag (grip + Point<float> (-60.0f, 20.0f));

    EXPECT_EQ (shadow.getBounds(), ContentLayout::shadowBounds (space.getBounds()));
    EXPECT_EQ (shadow.getBounds(), (Rectangle<int> (672 - 60 - 20, 57 + 20 - 5, 200, 466)));
    EXPECT_EQ (indexOf (shadow), indexOf (space) - 1);
    for (const auto type : { Type::Format, Type::Dirt, Type::IR, Type::Width })
    {
        EXPECT_GT (indexOf (space), indexOf (content.getPanel (type)));
        EXPECT_GT (indexOf (shadow), indexOf (content.getPanel (type)));
    }
    // The browser stays in front of everything.
    EXPECT_EQ (indexOf (content.getPresetWindow()), content.getNumChildComponents() - 1);

    window.release (grip + Point<float> (-60.0f, 20.0f));
    EXPECT_TRUE (panelsStandIn (content, { 0, 1, 2, 3, 4 }));
    EXPECT_EQ (shadow.getBounds(), (Rectangle<int> (652, 52, 200, 466)));
    EXPECT_EQ (indexOf (shadow), 0);
}

TEST_F (EditorContentTest, APresetOrStateWithAnotherOrderMovesThePanelsAndTheStarFollowsTheChangedMark)
{
    auto& content = open();
    auto& bar = content.getPresetCombo();
    auto& presets = processor.getPresetManager();

    // A preset with the order (4, 3, 2, 1, 0); the order changed afterwards.
    setOrder ({ 4, 3, 2, 1, 0 });
    const auto file = QuarvoAudioProcessor::getPresetUserDirectory().getChildFile ("Reversed.kqp");
    ASSERT_TRUE (presets.savePreset (file));
    setOrder ({ 0, 1, 2, 3, 4 });
    set ("format_mix", 40.0f);
    EXPECT_TRUE (bar.getIsChanged());

    // Loaded: the panels glide to the preset's slots and the mark goes, both through the tree the
    // load put in place of the old one.
    ASSERT_TRUE (presets.loadPreset (PresetManager::Preset (file, PresetManager::UserCat)));
    EXPECT_FALSE (bar.getIsChanged());
    EXPECT_TRUE (panelsStandIn (content, { 4, 3, 2, 1, 0 }));
    set ("format_mix", 60.0f);
    EXPECT_TRUE (bar.getIsChanged());
    state().setProperty (QuarvoAudioProcessor::hasChangedId, false, nullptr);
    EXPECT_FALSE (bar.getIsChanged());

    // A restored state does the same.
    juce::MemoryBlock saved;
    setOrder ({ 1, 0, 2, 3, 4 });
    processor.getStateInformation (saved);
    setOrder ({ 0, 1, 2, 3, 4 });
    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_TRUE (panelsStandIn (content, { 1, 0, 2, 3, 4 }));

    // A mark made on another thread reaches the bar on the message thread.
    std::thread elsewhere ([&] { state().setProperty (QuarvoAudioProcessor::hasChangedId, true, nullptr); });
    elsewhere.join();
    EXPECT_FALSE (bar.getIsChanged());
    EXPECT_TRUE (guitest::ControlWindow::waitUntil ([&] { return bar.getIsChanged(); }));
    EXPECT_TRUE (bar.getDisplayedText().endsWith ("*"));
}

//==============================================================================
TEST_F (EditorContentTest, MasterControlsStandInTheirRectanglesWithEachMeterBehindItsFader)
{
    auto& content = open();
    struct Place
    {
        juce::Component& control;
        Rectangle<float> design;
        Rectangle<int> atScale1;
    };
    const Place places[] {
        { content.getInputSlider(), { 848, 68, 59, 244.5f }, { 848, 68, 59, 244 } },
        { content.getInputMeter(), { 848, 68, 59, 244.5f }, { 848, 68, 59, 244 } },
        { content.getOutputSlider(), { 908, 68, 59, 244.5f }, { 908, 68, 59, 244 } },
        { content.getOutputMeter(), { 908, 68, 59, 244.5f }, { 908, 68, 59, 244 } },
        { content.getLinkButton(), { 894, 276.5f, 24, 24 }, { 894, 276, 24, 24 } },
        { content.getCutSlider(), { 861, 332, 90, 26 }, { 861, 332, 90, 26 } },
        { content.getMixSlider(), { 874, 368, 64, 73 }, { 874, 368, 64, 73 } },
        { content.getSmoothButton(), { 843, 451, 34, 34 }, { 843, 451, 34, 34 } },
        { content.getSafetyButton(), { 871, 451, 34, 34 }, { 871, 451, 34, 34 } },
        { content.getBypassButton(), { 899, 451, 72, 34 }, { 899, 451, 72, 34 } },
        { content.getSaveButton(), { 522, 13, 34, 34 }, { 522, 13, 34, 34 } },
        { content.getPresetCombo(), { 559, 16, 273, 25 }, { 559, 16, 273, 25 } },
        { content.getPresetWindow(), { 483, 46, 358, 358 }, { 483, 46, 358, 358 } },
        { content.getHelpLine(), { 14, 490, 900, 24 }, { 14, 490, 900, 24 } },
    };
    for (const auto& p : places)
        EXPECT_EQ (p.control.getBounds(), p.atScale1) << p.control.getName();

    const auto indexOf = [&] (const juce::Component& c) { return content.getIndexOfChildComponent (&c); };
    EXPECT_LT (indexOf (content.getInputMeter()), indexOf (content.getInputSlider()));
    EXPECT_LT (indexOf (content.getOutputMeter()), indexOf (content.getOutputSlider()));
    EXPECT_GT (indexOf (content.getSafetyButton()), indexOf (content.getSmoothButton()));
    EXPECT_GT (indexOf (content.getSafetyButton()), indexOf (content.getBypassButton()));

    // At scale 2 every design value doubles, the half pixels included: the faders are
    // (1696, 136, 118, 489) and (1816, 136, 118, 489).
    editor->setSize (1964, 1040);
    for (const auto& p : places)
        EXPECT_EQ (p.control.getBounds(), (p.design * 2.0f).toNearestInt()) << p.control.getName();
    EXPECT_EQ (content.getInputSlider().getBounds(), (Rectangle<int> (1696, 136, 118, 489)));
    EXPECT_FLOAT_EQ (content.getCutSlider().scaleFactor, 2.0f);

    // Their looks: the gain faders, the dark mix knob and the two-value cut bar.
    EXPECT_EQ (content.getInputSlider().mode, 10);
    EXPECT_EQ (content.getOutputSlider().mode, 10);
    EXPECT_EQ (content.getMixSlider().mode, 7);
    EXPECT_EQ (content.getCutSlider().mode, 4);
    EXPECT_TRUE (content.getCutSlider().isTwoValue());
}

TEST_F (EditorContentTest, CutTextsLinkAndButtonsFollowTheirParametersAndTheHelpLineExplainsThem)
{
    auto& content = open();

    auto& cut = content.getCutSlider();
    EXPECT_EQ (cut.getTextFromValue (440.0), "440Hz");
    EXPECT_EQ (cut.getTextFromValue (1500.0), "1.5kHz");
    EXPECT_EQ (cut.getMinimum(), 20.0);
    EXPECT_EQ (cut.getMaximum(), 20000.0);

    // With the link on, moving In moves Out the other way as soon as the processor has taken the
    // move (at its next block) and the message loop has shown it.
    editortest::SineFeed feed (processor);
    auto& in = content.getInputSlider();
    auto& out = content.getOutputSlider();
    set ("master_gain_link", 1.0f);
    feed.play (1);
    in.setValue (-6.0, juce::sendNotificationSync);
    EXPECT_NEAR (valueOf ("master_input"), -6.0f, 0.05f);
    feed.play (1);
    EXPECT_TRUE (guitest::ControlWindow::waitUntil ([&] { return std::abs (out.getValue() - 6.0) < 0.05; })) << out.getValue();
    set ("master_gain_link", 0.0f);
    in.setValue (-3.0, juce::sendNotificationSync);
    feed.play (1);
    testsupport::drainMessageLoop();
    EXPECT_NEAR (out.getValue(), 6.0, 0.05);

    // A click toggles each button's parameter; a change made elsewhere toggles the button.
    struct Switch
    {
        FourStateButton& button;
        const char* paramID;
    };
    for (const auto& s : { Switch { content.getBypassButton(), "master_bypass" }, Switch { content.getSafetyButton(), "master_safety" },
                           Switch { content.getSmoothButton(), "master_smooth" }, Switch { content.getLinkButton(), "master_gain_link" } })
    {
        SCOPED_TRACE (s.paramID);
        const auto before = valueOf (s.paramID) > 0.5f;
        EXPECT_EQ (s.button.getToggleState(), before);
        window.click (window.centreOf (s.button));
        EXPECT_EQ (valueOf (s.paramID) > 0.5f, ! before);
        EXPECT_EQ (s.button.getToggleState(), ! before);
        set (s.paramID, before ? 1.0f : 0.0f);
        EXPECT_EQ (s.button.getToggleState(), before);
    }

    struct Help
    {
        juce::Component& control;
        const juce::String& text;
    };
    for (const auto& h : { Help { content.getBypassButton(), Stylesheet::BYPASS_STR }, Help { content.getSafetyButton(), Stylesheet::SAFETY_STR },
                           Help { content.getSmoothButton(), Stylesheet::SMOOTHING_STR }, Help { content.getLinkButton(), Stylesheet::LINK_GAIN_STR },
                           Help { in, Stylesheet::IN_GAIN_STR }, Help { out, Stylesheet::OUT_GAIN_STR },
                           Help { content.getMixSlider(), Stylesheet::MIX_STR }, Help { content.getSaveButton(), Stylesheet::SAVE_PRESET_STR } })
    {
        window.move (window.centreOf (h.control));
        EXPECT_EQ (content.getHelpLine().getCurrentText(), h.text) << h.control.getName();
    }
}

// A failed save told while no editor was open waits for the next one, which shows it as an
// alert inside itself once it has its size (an alert takes its size from its parent's).
TEST_F (EditorContentTest, ASaveFailureToldWhileNoEditorWasOpenShowsOnceTheEditorHasItsSize)
{
    processor.getSaveFailureNotices().post ("Favourites and settings could not be saved.");
    auto& content = open();

    juce::AlertWindow* alert = nullptr;
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&]
    {
        for (auto* child : content.getChildren())
            if (auto* found = dynamic_cast<juce::AlertWindow*> (child))
                alert = found;
        return alert != nullptr;
    }));
    EXPECT_TRUE (alert->isVisible());
    EXPECT_GT (alert->getWidth(), 200) << alert->getBounds().toString();
    EXPECT_GT (alert->getHeight(), 50) << alert->getBounds().toString();
    EXPECT_TRUE (content.getLocalBounds().contains (alert->getBounds())) << alert->getBounds().toString();
}

TEST_F (EditorContentTest, TheCutBarShowsALoadedPairWhicheverWayItMoves)
{
    auto& cut = open().getCutSlider();
    const auto stateWithCuts = [&] (float low, float high)
    {
        set ("master_locut", low);
        set ("master_hicut", high);
        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        return saved;
    };
    const auto lowPair = stateWithCuts (30.0f, 200.0f);
    const auto highPair = stateWithCuts (1000.0f, 8000.0f);

    // Up past the old high cut, then down below the old low cut: neither thumb is held back by
    // the other's old place.
    for (const auto& [saved, low, high] : { std::tuple (&lowPair, 30.0, 200.0), std::tuple (&highPair, 1000.0, 8000.0),
                                            std::tuple (&lowPair, 30.0, 200.0) })
    {
        processor.setStateInformation (saved->getData(), (int) saved->getSize());
        EXPECT_TRUE (guitest::ControlWindow::waitUntil ([&] { return std::abs (cut.getMinValue() - low) < 0.01; })) << low;
        EXPECT_NEAR (cut.getMaxValue(), high, 0.01);
    }
}

//==============================================================================
// No key changes a parameter: the rack's buttons, lamps, switches, selectors and knobs never take
// the keyboard focus, so Return, Space and the arrow keys after a click reach none of them.
TEST_F (EditorContentTest, KeysAfterAClickOnAnyControlChangeNoParameter)
{
    auto& content = open();
    for (int type = 0; type < 5; ++type)
    {
        set (ParameterTable::moduleParameterId (type, "_advanced"), 1.0f); // every switch shows
        set (ParameterTable::moduleParameterId (type, "_multi"), 1.0f);
    }
    const auto values = [&]
    {
        std::vector<float> all;
        for (auto* parameter : processor.getParameters())
            all.push_back (parameter->getValue());
        return all;
    };
    int dialogsOpened = 0;
    content.getSaveDialog().launchChooser = [&] (juce::FileChooser&, int, std::function<void (const juce::FileChooser&)>) { ++dialogsOpened; };
    const juce::KeyPress keys[] { juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::spaceKey),
                                  juce::KeyPress (juce::KeyPress::upKey), juce::KeyPress (juce::KeyPress::downKey),
                                  juce::KeyPress (juce::KeyPress::leftKey), juce::KeyPress (juce::KeyPress::rightKey) };
    const auto pressEveryKey = [&]
    {
        for (const auto& key : keys)
            window.key (key);
        testsupport::drainMessageLoop(); // a button clicks by a posted message
    };

    // The user's way: FORMAT's power lamp clicked twice, then Return.
    auto& format = content.getPanel (Type::Format);
    const auto lamp = testsupport::componentsOfClass<PowerButton> (format).getFirst();
    window.click (window.centreOf (*lamp));
    window.click (window.centreOf (*lamp));
    ASSERT_EQ (valueOf ("format_power"), 1.0f);
    pressEveryKey();
    EXPECT_EQ (valueOf ("format_power"), 1.0f);

    // Every control of every kind, given the focus as a click gives it.
    int controls = 0;
    for (auto* control : testsupport::componentsOfClass<juce::Component> (content))
    {
        const auto isControl = dynamic_cast<juce::Button*> (control) != nullptr || dynamic_cast<juce::ComboBox*> (control) != nullptr
                               || dynamic_cast<juce::Slider*> (control) != nullptr;
        if (! isControl || ! control->isShowing())
            continue;
        ++controls;
        SCOPED_TRACE (juce::String (typeid (*control).name()) + " " + control->getName());
        control->grabKeyboardFocus();
        EXPECT_FALSE (control->hasKeyboardFocus (true));
        const auto before = values();
        pressEveryKey();
        EXPECT_EQ (values(), before);
    }
    EXPECT_GT (controls, 30);
    EXPECT_EQ (dialogsOpened, 0);
}

// The rack's meters: the input meter reads the rack's input pair and the output meter its output
// pair, each on the scale of its gain parameter.
TEST_F (EditorContentTest, TheMainMetersReadTheRacksInputAndOutputOnTheirGainsScales)
{
    auto& content = open();
    auto& in = content.getInputMeter();
    auto& out = content.getOutputMeter();
    EXPECT_EQ (in.getZeroPosition(), processor.getParameterRecord ("master_input").range.convertTo0to1 (0.0f));
    EXPECT_EQ (out.getZeroPosition(), processor.getParameterRecord ("master_output").range.convertTo0to1 (0.0f));

    // A sine at half scale in, the output 30 dB down: -6 dB on the input meter, far less on the output's.
    set ("master_output", -30.0f);
    editortest::SineFeed feed (processor, 1000.0, 0.5f);
    feed.play (10); // past the output's gain ramp, which the meters would hold as a peak
    for (int frame = 0; frame < 20; ++frame)
    {
        feed.play (2);
        for (auto* meter : { &in, &out })
            static_cast<SmallMeter*> (meter)->advanceFrame();
    }
    const auto decibels = [] (const MainMeter& meter) { return meter.getReadout().upToFirstOccurrenceOf ("dB", false, false).getFloatValue(); };
    EXPECT_NEAR (decibels (in), -6.0f, 0.3f) << in.getReadout();
    EXPECT_LT (decibels (out), -20.0f) << out.getReadout();
}

//==============================================================================
TEST_F (EditorContentTest, PressesOnTheBackgroundAPanelOrAMasterControlCloseTheBrowserButNotTheSaveButton)
{
    auto& content = open();
    auto& browser = content.getPresetWindow();
    auto& save = content.getSaveDialog();
    int dialogsOpened = 0;
    save.launchChooser = [&] (juce::FileChooser&, int, std::function<void (const juce::FileChooser&)>) { ++dialogsOpened; };

    // The bar toggles it.
    window.click (window.centreOf (content.getPresetCombo()) + Point<float> (40.0f, 0.0f));
    EXPECT_TRUE (content.presetWindowIsVisible());
    window.click (window.centreOf (content.getPresetCombo()) + Point<float> (40.0f, 0.0f));
    EXPECT_FALSE (content.presetWindowIsVisible());

    // While it is open, the displays of the panels under it stand still.
    browser.setVisible (true);
    const auto meterOf = [&] (Type type) { return testsupport::componentsOfClass<SmallMeter> (content.getPanel (type)).getFirst(); };
    EXPECT_FALSE (isUnderOpenPresetBrowser (*meterOf (Type::Dirt), 0.35f));
    EXPECT_TRUE (isUnderOpenPresetBrowser (*meterOf (Type::IR), 0.35f));
    EXPECT_TRUE (isUnderOpenPresetBrowser (*meterOf (Type::Space), 0.35f));

    // A press on the save button opens the dialog and leaves the browser open.
    window.click (window.centreOf (content.getSaveButton()));
    EXPECT_EQ (dialogsOpened, 1);
    EXPECT_TRUE (content.presetWindowIsVisible());
    save.handleChosenFile ({});

    struct Target
    {
        const char* what;
        Point<float> at;
    };
    const Target targets[] {
        { "background", { 300.0f, 30.0f } },
        { "panel surface", surfaceOf (content.getPanel (Type::Format)) },
        { "In", window.centreOf (content.getInputSlider()) },
        { "Out", window.centreOf (content.getOutputSlider()) },
        { "link", window.centreOf (content.getLinkButton()) },
        { "cut", window.centreOf (content.getCutSlider()) },
        { "mix", window.centreOf (content.getMixSlider()) },
        { "smoothing", window.centreOf (content.getSmoothButton()) },
        { "safety", window.centreOf (content.getSafetyButton()) },
        { "bypass", window.centreOf (content.getBypassButton()) },
    };
    for (const auto& t : targets)
    {
        browser.setVisible (true);
        window.click (t.at);
        EXPECT_FALSE (content.presetWindowIsVisible()) << t.what;
    }
}
} // namespace
