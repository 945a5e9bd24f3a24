/*
 * Checks through gtest the panels the editor builds for the Format, Dirt, IR, Width and Space
 * modules: their classes and ring colours, which controls show and work on each page and multiband
 * state, their bounds at scale 1 and 2, their parameter bindings and help texts, the mode picture,
 * the multiband lamp's place in front, and the spectrum's queue. The fixture owns one processor
 * and one control window; place destroys the previous panel, builds a new one through
 * createModulePanel, adds it to the window and sets its scale. Most tests change parameters
 * through the processor and read what the panel shows; a few turn a control or click it through
 * the window.
 */
#include "GUI/DruboModuleComponent/StandardModuleComponent.h"

#include "GUI/ControlWindow.h"
#include "GUI/DirtComponent/DirtComponent.h"
#include "GUI/EmbeddedPictures.h"
#include "GUI/FormatComponent/FormatComponent.h"
#include "GUI/IRComponent/IRComponent.h"
#include "GUI/SpaceComponent/SpaceComponent.h"
#include "GUI/Stylesheet.h"
#include "GUI/WidthComponent/WidthComponent.h"
#include "PluginEditor/ModulePanels.h"
#include "PluginProcessor/ParameterTable.h"
#include "PluginProcessor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <typeinfo>

// The modules' own panels: what they share through StandardModuleComponent, checked on each of
// them as the editor makes them.
namespace
{
using juce::Rectangle;
using Type = PelboDspEffect::Type;
using Panel = StandardModuleComponent;

// ownPartsOf is indexed by (int) type, so its rows match only while these five types have the
// values 0 to 4 in this order.
const Type ownPanelTypes[] { Type::Format, Type::Dirt, Type::IR, Type::Width, Type::Space };

class StandardPanelTest : public ::testing::Test
{
protected:
    // The editor's panel of a module type in the window at a scale; any panel before it goes
    // first, as a module's queue has one spectrum.
    Panel& place (Type type, float scale = 1.0f)
    {
        panel.reset();
        // The cast checks that what createModulePanel built for this type is a
        // StandardModuleComponent; a failed cast is recorded as a non-fatal failure by the next
        // line.
        auto made = createModulePanel (processor, type);
        auto* own = dynamic_cast<Panel*> (made.get());
        EXPECT_NE (own, nullptr) << "the editor shows the plain panel for type " << (int) type;
        // When the cast succeeds, panel takes the object before made gives it up, so only panel
        // deletes it.
        panel.reset (own);
        made.release();
        // The size is the design's 160 x 426 times the scale, rounded: 320 x 852 at scale 2,
        // always placed at 20, 20 in the window.
        window.add (*panel, { 20, 20, juce::roundToInt (160.0f * scale), juce::roundToInt (426.0f * scale) });
        // Setting the factor after the bounds lays the panel out again at that factor, whatever
        // the factor was before.
        panel->setScaleFactor (scale);
        return *panel;
    }

    // Parameters are written and read through the processor's parameter manager by identifier, so
    // the panel has to follow each change with no call into it.
    void set (const juce::String& paramID, float value) { processor.getParameterManager().setValue (paramID, value, true); }
    float valueOf (const juce::String& paramID) { return processor.getParameterManager().getValue (paramID); }
    // Builds a module parameter's identifier from the type's number and a suffix such as
    // "_advanced".
    static juce::String id (Type type, const char* suffix) { return ParameterTable::moduleParameterId ((int) type, suffix); }

    // One of the base's switches, found by its help text.
    juce::Component& baseSwitch (const juce::String& helpText)
    {
        // Only the panel's direct children are searched, and the first whose help text matches
        // wins. With no match the failure is recorded and the panel itself is returned, so the
        // caller still gets a reference and the test runs on.
        for (auto* child : panel->getChildren())
            if (auto* emitter = dynamic_cast<HelpEmitter*> (child); emitter != nullptr && emitter->helpText == helpText)
                return *child;
        ADD_FAILURE() << "no switch explained by " << helpText;
        return *panel;
    }

    // Members are built in declaration order and destroyed in reverse, so the GUI framework starts
    // before the processor and window and stops after them.
    juce::ScopedJuceInitialiser_GUI gui;
    QuarvoAudioProcessor processor;
    guitest::ControlWindow window { { 10, 10, 700, 900 } };
    // Declared last, so the panel is destroyed before the window it sits in and the processor its
    // controls are bound to.
    std::unique_ptr<Panel> panel;
};

TEST_F (StandardPanelTest, TheEditorMakesEachModulesOwnPanelInItsColour)
{
    struct Case
    {
        Type type;
        const std::type_info& panelClass;
        juce::Colour ring;
    };
    const Case cases[] {
        { Type::Format, typeid (FormatComponent), Stylesheet::PURPLE_02 },
        { Type::Dirt, typeid (DirtComponent), Stylesheet::RED_01 },
        { Type::IR, typeid (IRComponent), Stylesheet::ORANGE_02 },
        { Type::Width, typeid (WidthComponent), Stylesheet::GREEN_02 },
        { Type::Space, typeid (SpaceComponent), Stylesheet::BLUE_01 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.type);
        auto& p = place (c.type);
        // typeid of a reference to a polymorphic object gives its dynamic class, so this checks
        // the exact class, not just a base.
        EXPECT_EQ (typeid (p), c.panelClass);
        EXPECT_EQ (p.getType(), c.type);

        // The output, the three large and three small knobs and every own knob are checked; Space
        // adds its cut slider.
        std::vector<DruboModuleSlider*> knobs { &p.getOutputKnob() };
        for (size_t i = 0; i < 3; ++i)
            knobs.insert (knobs.end(), { &p.getLargeKnob (i), &p.getSmallKnob (i) });
        for (size_t i = 0; i < p.getNumOwnKnobs(); ++i)
            knobs.push_back (&p.getOwnKnob (i));
        if (auto* space = dynamic_cast<SpaceComponent*> (&p))
            knobs.push_back (&space->getCutSlider());
        // Seven knobs are shared, so this requires at least two own knobs and stops the case if
        // the list came back short.
        ASSERT_GE (knobs.size(), 9u);
        for (auto* knob : knobs)
            EXPECT_EQ (knob->findColour (juce::Slider::backgroundColourId), c.ring) << knob->getName();

        // The spectrum in the ring's colour at alpha 0x80; the editors' lines in the colour itself.
        EXPECT_EQ (p.getSpectrum().lineColour, c.ring.withAlpha ((juce::uint8) 0x80));
        EXPECT_EQ (p.getSpectrum().fillColour, c.ring.withAlpha ((juce::uint8) 0x80));
        EXPECT_EQ (p.getBandEditor().getAccentColour(), c.ring);
        EXPECT_EQ (p.getGainEditor().getAccentColour(), c.ring);
        if (auto* width = dynamic_cast<WidthComponent*> (&p))
        {
            EXPECT_EQ (width->getCorrelationMeter().dotColour, c.ring); // the dot keeps it opaque
        }
    }
}

TEST_F (StandardPanelTest, EachPageShowsItsControlsInEveryMultibandState)
{
    for (const auto type : ownPanelTypes)
    {
        if (type == Type::IR)
            continue; // its own knobs go by its sub-page as well: IRComponentTest
        auto& p = place (type);
        auto& multiSwitch = baseSwitch (Stylesheet::MULTI_ON_OFF_STR);
        auto& modeSwitch = baseSwitch (Stylesheet::MULTI_MODE_STR);
        // Only the Width panel has a correlation meter; for the others it stays null and its
        // checks are skipped.
        auto* correlation = dynamic_cast<WidthComponent*> (&p) != nullptr
                                ? &dynamic_cast<WidthComponent&> (p).getCorrelationMeter()
                                : nullptr;

        // All eight combinations of page, multiband mode and multiband on or off are set in turn
        // without rebuilding the panel, so each state is reached from the one before it.
        for (const auto advanced : { false, true })
            for (const auto gain : { false, true })
                for (const auto multiband : { false, true })
                {
                    SCOPED_TRACE (juce::String ((int) type) + (advanced ? " advanced" : " main") + (gain ? " Gain" : " Effect")
                                  + (multiband ? " multiband on" : " multiband off"));
                    set (id (type, "_multi"), multiband ? 1.0f : 0.0f);
                    set (id (type, "_multiband_mode"), gain ? 1.0f : 0.0f);
                    set (id (type, "_advanced"), advanced ? 1.0f : 0.0f);

                    EXPECT_EQ (p.getIsAdvanced(), advanced);
                    EXPECT_TRUE (p.getModeSelector().isVisible());
                    EXPECT_TRUE (p.getOutputKnob().isVisible());
                    for (size_t i = 0; i < 3; ++i)
                    {
                        EXPECT_EQ (p.getLargeKnob (i).isVisible(), ! advanced) << i;
                        EXPECT_EQ (p.getSmallKnob (i).isVisible(), advanced) << i;
                    }
                    for (size_t i = 0; i < p.getNumOwnKnobs(); ++i)
                        EXPECT_EQ (p.getOwnKnob (i).isVisible(), advanced) << p.getOwnKnob (i).getName();
                    EXPECT_EQ (p.getSpectrum().isVisible(), advanced);
                    EXPECT_EQ (multiSwitch.isVisible(), advanced);
                    EXPECT_EQ (modeSwitch.isVisible(), advanced);
                    if (correlation != nullptr)
                    {
                        EXPECT_EQ (correlation->isVisible(), advanced);
                    }
                    if (auto* space = dynamic_cast<SpaceComponent*> (&p))
                    {
                        EXPECT_EQ (space->getCutSlider().isVisible(), advanced);
                    }

                    // Visibility depends only on the page and the multiband mode: on the advanced
                    // page the band editor shows in Effect mode (0) and the gain editor in Gain
                    // mode (1), whether multiband is on or off.
                    EXPECT_EQ (p.getBandEditor().isVisible(), advanced && ! gain);
                    EXPECT_EQ (p.getGainEditor().isVisible(), advanced && gain);
                    // The editors and the mode switch work only while multiband is on.
                    EXPECT_EQ (p.getBandEditor().isEnabled(), multiband);
                    EXPECT_EQ (p.getGainEditor().isEnabled(), multiband);
                    EXPECT_EQ (modeSwitch.isEnabled(), multiband);
                }

        // The multiband mode changed on the main page shows no editor until the advanced page opens.
        set (id (type, "_advanced"), 0.0f);
        // The loop ended with advanced, Gain mode and multiband on; here the mode goes back to
        // Effect while the main page hides both editors, and opening the advanced page must then
        // show the band editor.
        set (id (type, "_multiband_mode"), 0.0f);
        EXPECT_FALSE (p.getBandEditor().isVisible());
        EXPECT_FALSE (p.getGainEditor().isVisible());
        set (id (type, "_advanced"), 1.0f);
        EXPECT_TRUE (p.getBandEditor().isVisible());
        EXPECT_FALSE (p.getGainEditor().isVisible());
        set (id (type, "_advanced"), 0.0f);
    }
}

TEST_F (StandardPanelTest, ControlsStandWhereTheDesignPutsThemAtScaleOneAndTwo)
{
    using Get = std::function<juce::Component&(Panel&)>;
    // One control, a function that finds it in a panel, and its expected bounds relative to the
    // panel at each scale.
    struct Row
    {
        const char* what;
        Get control;
        Rectangle<int> atScale1, atScale2;
    };
    const auto large = [] (size_t i) { return Get ([i] (Panel& p) -> juce::Component& { return p.getLargeKnob (i); }); };
    const auto small = [] (size_t i) { return Get ([i] (Panel& p) -> juce::Component& { return p.getSmallKnob (i); }); };
    const auto own = [] (size_t i) { return Get ([i] (Panel& p) -> juce::Component& { return p.getOwnKnob (i); }); };

    // Rows present on every panel. Most scale-2 bounds are the scale-1 ones doubled; the spectrum
    // and both editors share one area, 160 x 92 from y 72.
    const std::vector<Row> shared {
        { "mode selector", [] (Panel& p) -> juce::Component& { return p.getModeSelector(); }, { 0, 32, 160, 42 }, { 0, 64, 320, 84 } },
        { "output", [] (Panel& p) -> juce::Component& { return p.getOutputKnob(); }, { 124, 9, 15, 15 }, { 248, 18, 30, 30 } },
        { "large main", large (0), { 48, 129, 64, 73 }, { 96, 258, 128, 146 } },
        { "large tone", large (1), { 48, 214, 64, 73 }, { 96, 428, 128, 146 } },
        { "large mix", large (2), { 48, 312, 64, 73 }, { 96, 624, 128, 146 } },
        { "spectrum", [] (Panel& p) -> juce::Component& { return p.getSpectrum(); }, { 0, 72, 160, 92 }, { 0, 144, 320, 184 } },
        { "band editor", [] (Panel& p) -> juce::Component& { return p.getBandEditor(); }, { 0, 72, 160, 92 }, { 0, 144, 320, 184 } },
        { "gain editor", [] (Panel& p) -> juce::Component& { return p.getGainEditor(); }, { 0, 72, 160, 92 }, { 0, 144, 320, 184 } },
    };
    // x 34.5 of the design: 34 at scale 1, 69 at scale 2.
    const std::vector<Row> wideColumn {
        { "upper own knob", own (0), { 34, 200, 91, 59 }, { 69, 400, 182, 118 } },
        { "lower own knob", own (1), { 34, 267, 91, 59 }, { 69, 534, 182, 118 } },
    };
    const std::vector<Row> smallRow {
        // The middle x 60.5: 60 at scale 1, 121 at scale 2.
        { "small main", small (0), { 11, 346, 39, 41 }, { 22, 692, 78, 82 } },
        { "small tone", small (1), { 60, 346, 39, 41 }, { 121, 692, 78, 82 } },
        { "small mix", small (2), { 110, 346, 39, 41 }, { 220, 692, 78, 82 } },
    };
    // IR's own knob indices are named by IRComponent's constants; the speaker box and the
    // mic/signal button are reached by casting the panel to IRComponent.
    const std::vector<Row> reAmpOwn {
        { "close", own (IRComponent::closeSlider), { 13, 209, 38, 124 }, { 26, 418, 76, 248 } },
        { "room", own (IRComponent::roomSlider), { 113, 209, 38, 124 }, { 226, 418, 76, 248 } },
        { "blend", own (IRComponent::blendKnob), { 61, 256, 39, 41 }, { 122, 512, 78, 82 } },
        { "speaker", [] (Panel& p) -> juce::Component& { return dynamic_cast<IRComponent&> (p).getSpeakerSelectBox(); },
          { 0, 198, 160, 46 }, { 0, 396, 320, 92 } },
        { "mic/signal", [] (Panel& p) -> juce::Component& { return dynamic_cast<IRComponent&> (p).getMicSignalButton(); },
          { 0, 163, 160, 24 }, { 0, 326, 320, 48 } },
    };
    // The Width panel's small knobs are 45 wide instead of 39, so it does not use smallRow.
    const std::vector<Row> widthOwn {
        // The middle x 57.5: 58 at scale 1, 115 at scale 2.
        { "small stereo", small (0), { 8, 346, 45, 41 }, { 16, 692, 90, 82 } },
        { "small tone", small (1), { 58, 346, 45, 41 }, { 115, 692, 90, 82 } },
        { "small mix", small (2), { 107, 346, 45, 41 }, { 214, 692, 90, 82 } },
        { "correlation", [] (Panel& p) -> juce::Component& { return dynamic_cast<WidthComponent&> (p).getCorrelationMeter(); },
          { 36, 175, 88, 9 }, { 72, 350, 176, 18 } },
    };
    // Two columns of two knobs over the small row, under the cut bar.
    const std::vector<Row> spaceOwn {
        { "predelay", own (SpaceComponent::predelayKnob), { 0, 200, 91, 59 }, { 0, 400, 182, 118 } },
        { "size", own (SpaceComponent::sizeKnob), { 69, 200, 91, 59 }, { 138, 400, 182, 118 } },
        { "stereo", own (SpaceComponent::stereoKnob), { 0, 267, 91, 59 }, { 0, 534, 182, 118 } },
        { "duck", own (SpaceComponent::duckKnob), { 69, 267, 91, 59 }, { 138, 534, 182, 118 } },
        { "cut", [] (Panel& p) -> juce::Component& { return dynamic_cast<SpaceComponent&> (p).getCutSlider(); },
          { 0, 173, 160, 15 }, { 0, 346, 320, 30 } },
    };
    // The parts of each panel beyond the shared ones, by module type.
    const std::vector<const std::vector<Row>*> ownPartsOf[] {
        { &wideColumn, &smallRow }, { &wideColumn, &smallRow }, { &wideColumn, &smallRow, &reAmpOwn },
        { &wideColumn, &widthOwn }, { &smallRow, &spaceOwn },
    };

    // Each type is placed at both scales and checked against the shared rows plus its own parts;
    // place rebuilds the panel each time, so no layout from the previous scale remains.
    for (const auto type : ownPanelTypes)
        for (const auto scale : { 1.0f, 2.0f })
        {
            auto& p = place (type, scale);
            auto rows = shared;
            // Format and Dirt take the wide column and the small row, IR adds its re-amp controls,
            // Width replaces the small row with its own, Space has the small row and its two knob
            // columns.
            for (const auto* part : ownPartsOf[(int) type])
                rows.insert (rows.end(), part->begin(), part->end());
            // getBounds is relative to each control's parent, so the panel's place in the window
            // does not enter the expected values.
            for (const auto& row : rows)
                EXPECT_EQ (row.control (p).getBounds(), scale == 1.0f ? row.atScale1 : row.atScale2)
                    << (int) type << " " << row.what << " at scale " << scale;
        }
}

TEST_F (StandardPanelTest, ControlsAreBoundLabelledAndExplained)
{
    // A control as the test expects it: where its parameter is found, its name, its SliderGeometry
    // mode and its help text.
    struct Knob
    {
        const char* suffixOrId; // a module suffix ("_tone") or a whole identifier
        const char* name;
        int mode;
        juce::String helpText;
    };
    struct Case
    {
        Type type;
        Knob main;
        std::vector<Knob> own;
        juce::String bandHelp;
    };
    // Own knobs are listed in the panel's own-knob order and named by whole identifiers, while the
    // main knob uses a module suffix.
    const Case cases[] {
        { Type::Format,
          { "_main_intensity", "Crush", SliderGeometry::mainKnob, Stylesheet::FORMAT_CRUSH_STR },
          { { "format_noise", "Noise", SliderGeometry::wideKnob, Stylesheet::FORMAT_NOISE_STR },
            { "format_smooth", "Smooth", SliderGeometry::wideKnob, Stylesheet::FORMAT_SMOOTH_STR } },
          "Adjusts the % of Crush for this frequency band" },
        { Type::Dirt,
          { "_main_intensity", "Drive", SliderGeometry::mainKnob, Stylesheet::DIRT_DRIVE_STR },
          { { "dirt_dynamics", "Dynamic", SliderGeometry::wideKnob, Stylesheet::DIRT_DYNAMIC_STR },
            { "dirt_smooth", "Smooth", SliderGeometry::wideKnob, Stylesheet::DIRT_SMOOTH_STR } },
          "Adjusts the % of Drive for this frequency band" },
        { Type::IR,
          { "_main_intensity", "Age", SliderGeometry::mainKnob, Stylesheet::REAMP_AGE_STR },
          { { "ir_drive", "Drive", SliderGeometry::wideKnob, Stylesheet::REAMP_DRIVE_STR },
            { "ir_bass_sep", "Bass Through", SliderGeometry::wideKnob, Stylesheet::REAMP_BASSTHRU_STR },
            { "ir_near_dist", "Close", SliderGeometry::micFader, Stylesheet::REAMP_CLOSE_STR },
            { "ir_far_dist", "Room", SliderGeometry::micFader, Stylesheet::REAMP_ROOM_STR },
            { "ir_near_far_mix", "Blend", SliderGeometry::smallKnob, Stylesheet::REAMP_BLEND_STR } },
          "Adjusts the % of Age for this frequency band" },
        { Type::Width,
          { "_main_intensity", "Stereo", SliderGeometry::mainKnob, "Increases the width of the stereo image." },
          { { "width_balance", "Balance", SliderGeometry::wideCentredKnob, Stylesheet::WIDTH_BALANCE_STR },
            { "bass_mono", "Bass Mono", SliderGeometry::wideKnob, Stylesheet::WIDTH_BASSMONO_STR } },
          "Adjusts the % of Stereo for this frequency band" },
        { Type::Space,
          { "_main_intensity", "Time", SliderGeometry::mainKnob, Stylesheet::SPACE_TIME_STR },
          { { "space_predelay", "Predelay", SliderGeometry::wideKnob, Stylesheet::SPACE_PREDLY_STR },
            { "space_size", "Size", SliderGeometry::wideKnob, Stylesheet::SPACE_SIZE_STR },
            { "space_stereo", "Stereo", SliderGeometry::wideKnob, Stylesheet::SPACE_STEREO_STR },
            { "space_duck", "Duck", SliderGeometry::wideKnob, Stylesheet::SPACE_DUCK_STR } },
          "Adjusts the % of Time for this frequency band" },
    };

    // A value a third of the way up the parameter's range, which no default sits at.
    const auto third = [this] (const juce::String& paramID)
    { return processor.getParameterManager().getAPVTS()->getParameterRange (paramID).convertFrom0to1 (0.3f); };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.type);
        auto& p = place (c.type);
        // A suffix, marked by its leading underscore, gets the module prefix through id; anything
        // else is used as the whole identifier.
        const auto idOf = [&c] (const char* s) { return s[0] == '_' ? id (c.type, s) : juce::String (s); };

        // The large knobs and their twins: one parameter each, so turning one turns the other.
        const Knob twins[] { c.main,
                             { "_tone", "Tone", SliderGeometry::mainCentredKnob, Stylesheet::TONE_STR },
                             { "_mix", "Mix", SliderGeometry::mixKnob, Stylesheet::MOD_MIX_STR } };
        const int smallModes[] { SliderGeometry::smallKnob, SliderGeometry::smallKnob, SliderGeometry::smallMixKnob };
        for (size_t i = 0; i < 3; ++i)
        {
            auto& large = p.getLargeKnob (i);
            auto& small = p.getSmallKnob (i);
            const auto paramID = idOf (twins[i].suffixOrId);
            for (auto* knob : { &large, &small })
            {
                EXPECT_EQ (knob->getName(), twins[i].name);
                EXPECT_EQ (knob->helpText, twins[i].helpText) << twins[i].name;
            }
            EXPECT_EQ (large.mode, twins[i].mode);
            EXPECT_EQ (small.mode, smallModes[i]);

            // Turning the large knob with a synchronous notification must reach the parameter,
            // which then shows on the small twin; moving the small one to the minimum must then
            // show on the large one, so the binding works both ways.
            large.setValue (third (paramID), juce::sendNotificationSync);
            EXPECT_NEAR (valueOf (paramID), third (paramID), 0.01f) << paramID;
            EXPECT_FLOAT_EQ ((float) small.getValue(), valueOf (paramID)) << paramID;
            small.setValue (large.getMinimum(), juce::sendNotificationSync);
            EXPECT_FLOAT_EQ ((float) large.getValue(), (float) large.getMinimum()) << paramID;
        }

        // Fatal on a count mismatch, so the loop below never asks for an own knob the panel lacks.
        ASSERT_EQ (p.getNumOwnKnobs(), c.own.size());
        for (size_t i = 0; i < c.own.size(); ++i)
        {
            const auto& k = c.own[i];
            auto& knob = p.getOwnKnob (i);
            EXPECT_EQ (knob.getName(), k.name);
            EXPECT_EQ (knob.mode, k.mode) << k.name;
            EXPECT_EQ (knob.helpText, k.helpText) << k.name;
            set (k.suffixOrId, third (k.suffixOrId));
            // Proving the value left its default gives the next check meaning: a knob still at its
            // default would otherwise match by chance.
            EXPECT_NE (valueOf (k.suffixOrId), processor.getParameterRecord (k.suffixOrId).defaultValue) << k.name;
            EXPECT_FLOAT_EQ ((float) knob.getValue(), valueOf (k.suffixOrId)) << k.name;
        }

        auto& output = p.getOutputKnob();
        EXPECT_EQ (output.mode, SliderGeometry::outputKnob);
        EXPECT_EQ (output.helpText, Stylesheet::MOD_OUTPUT_STR);
        set (id (c.type, "_output"), third (id (c.type, "_output")));
        EXPECT_FLOAT_EQ ((float) output.getValue(), valueOf (id (c.type, "_output")));

        // The band texts: the module's word over the band amounts, the editor's own over the gains.
        set (id (c.type, "_multi"), 1.0f);
        // Multiband on and the advanced page enable both editors and let each show in its mode, as
        // the previous test checks.
        set (id (c.type, "_advanced"), 1.0f);
        for (const auto gain : { false, true })
        {
            set (id (c.type, "_multiband_mode"), gain ? 1.0f : 0.0f);
            auto& editor = gain ? p.getGainEditor() : p.getBandEditor();
            window.move (window.centreOf (editor) + juce::Point<float> (0.0f, 25.0f)); // the mid band
            // With the pointer over the mid band, the band editor's text names the module's own
            // amount, while the gain editor's text is the same for every module.
            EXPECT_EQ (editor.getHelpText(), gain ? Stylesheet::MULTI_GAIN_STR : c.bandHelp);
            window.moveAway();
        }
        for (const auto* suffix : { "_multi", "_advanced", "_multiband_mode" })
            set (id (c.type, suffix), 0.0f);
    }
}

TEST_F (StandardPanelTest, ModePictureFollowsTheModeOnTheMainPageAtHalfOpacityWhenOff)
{
    // At scale 2: the mode picture drawn centred into the picture area over whatever the panel
    // shows there without a mode, fully or at half opacity. Rows under the mode selector only.
    const Rectangle<int> compared (88, 150, 144, 72);
    // The picture is placed centred into this area, which at scale 2 begins at y 138, inside the
    // mode selector's 64 to 148; comparing only from y 150 keeps the selector itself out of the
    // comparison.
    const Rectangle<float> pictureArea (88.0f, 138.0f, 144.0f, 84.0f);

    for (const auto type : ownPanelTypes)
    {
        // The face's mode pictures and the mode parameter's choice names are both indexed by the
        // mode number.
        const auto& face = ModulePanelFace::of (type);
        const auto& modes = processor.getParameterRecord (id (type, "_mode")).choices;
        for (int mode = 0; mode < 4; ++mode)
        {
            SCOPED_TRACE (juce::String ((int) type) + " mode " + juce::String (mode));
            // Set before the panel is made: it shows the mode from the start ("Flatten" for 2 on Format).
            set (id (type, "_mode"), (float) mode);
            auto& p = place (type, 2.0f);
            EXPECT_EQ (p.getModeSelector().getText(), modes[mode]);

            const auto picture = EmbeddedPictures::image (face.modePictures[(size_t) mode]);
            const auto looksLike = [&] (float opacity)
            {
                // The shown image is captured first; the expected image is the same panel drawn
                // with no mode selected, after which the selection is restored.
                const auto shown = p.createComponentSnapshot (p.getLocalBounds());
                const auto selected = p.getModeSelector().getSelectedId();
                p.getModeSelector().setSelectedId (0, juce::dontSendNotification);
                // repaint marks the panel's buffered image stale, so the next snapshot draws the
                // panel with the cleared selection instead of reusing the buffer.
                p.repaint();
                auto expected = p.createComponentSnapshot (p.getLocalBounds());
                p.getModeSelector().setSelectedId (selected, juce::dontSendNotification);
                p.repaint();
                // At opacity 0 the expected image is the bare no-mode drawing, used to check that
                // no picture shows.
                if (opacity > 0.0f)
                {
                    juce::Graphics g (expected);
                    g.setOpacity (opacity);
                    g.drawImage (picture, pictureArea, juce::RectanglePlacement::centred);
                }
                // Pixels are compared by exact ARGB and only in the compared rows, so any
                // difference from blending or placement fails.
                for (int y = compared.getY(); y < compared.getBottom(); ++y)
                    for (int x = compared.getX(); x < compared.getRight(); ++x)
                        if (shown.getPixelAt (x, y).getARGB() != expected.getPixelAt (x, y).getARGB())
                            return false;
                return true;
            };

            EXPECT_TRUE (looksLike (1.0f));
            // Without this, a picture that drew nothing in the compared rows would pass the
            // full-opacity check as well.
            ASSERT_FALSE (looksLike (0.0f)) << "the picture must show somewhere in the compared rows";
            set (id (type, "_power"), 0.0f);
            EXPECT_TRUE (looksLike (0.5f));
            set (id (type, "_power"), 1.0f);
            set (id (type, "_advanced"), 1.0f);
            EXPECT_TRUE (looksLike (0.0f)); // no picture on the advanced page
            set (id (type, "_advanced"), 0.0f);
        }
        set (id (type, "_mode"), 0.0f);
    }
}

// A mode changed after the panel is made (by a preset, the host or the selector's arrows) shows at
// once: the panel's buffered picture is drawn anew, as the window draws it.
TEST_F (StandardPanelTest, AModeChangedLaterRedrawsTheBufferedPicture)
{
    const auto sameImage = [] (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return false;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };

    for (const auto type : ownPanelTypes)
    {
        SCOPED_TRACE ((int) type);
        set (id (type, "_mode"), 0.0f);
        auto& p = place (type, 2.0f);
        // The panel must buffer its drawing, else this test would not exercise a stale buffer.
        ASSERT_NE (p.getCachedComponentImage(), nullptr);
        // The rows of the mode picture at scale 2, through the window: the panel's own cache.
        const auto picture = [&] { return window.content().createComponentSnapshot (Rectangle<int> (88, 150, 144, 72) + p.getPosition()); };
        // The snapshot is taken through the window's content at the panel's position, so it goes
        // through the panel's buffer as the window draws it.
        const auto first = picture();

        // Changing only the parameter must change the picture rows; going back to mode 0 must
        // restore the first image exactly.
        set (id (type, "_mode"), 2.0f);
        EXPECT_FALSE (sameImage (picture(), first));
        set (id (type, "_mode"), 0.0f);
        EXPECT_TRUE (sameImage (picture(), first));
    }
}

// On the advanced page the multiband lamp lies over the spectrum and the band editors, in front of
// them: a click on it reaches the lamp in either multiband mode, on or off.
TEST_F (StandardPanelTest, TheMultibandLampLiesInFrontOfTheSpectrumAndItsEditors)
{
    for (const auto type : ownPanelTypes)
    {
        SCOPED_TRACE ((int) type);
        auto& p = place (type);
        set (id (type, "_advanced"), 1.0f);
        // The lamp is the base's multiband on/off switch, found by its help text once the advanced
        // page shows it.
        auto& lamp = baseSwitch (Stylesheet::MULTI_ON_OFF_STR);
        // The lamp is a direct child of the panel, so its centre is in panel coordinates, the ones
        // getComponentAt takes.
        const auto centre = lamp.getBounds().getCentre();
        // These asserts confirm the lamp really overlaps all three, so the hit test below checks
        // front-to-back order and not just position.
        ASSERT_TRUE (p.getSpectrum().getBounds().contains (centre));
        ASSERT_TRUE (p.getBandEditor().getBounds().contains (centre));
        ASSERT_TRUE (p.getGainEditor().getBounds().contains (centre));

        for (const auto gain : { 0.0f, 1.0f })
            for (const auto multi : { 0.0f, 1.0f })
            {
                // Each state is set before the click, so the toggle does not build on the previous
                // click.
                set (id (type, "_multiband_mode"), gain);
                set (id (type, "_multi"), multi);
                // getComponentAt returns the frontmost child under the point, so the lamp must be
                // in front in all four states.
                EXPECT_EQ (p.getComponentAt (centre), &lamp);
                window.click (window.centreOf (lamp));
                EXPECT_EQ (valueOf (id (type, "_multi")), 1.0f - multi) << "Gain " << gain << ", multiband " << multi;
            }
        for (const auto* suffix : { "_advanced", "_multi", "_multiband_mode" })
            set (id (type, suffix), 0.0f);
    }
}

TEST_F (StandardPanelTest, EachSpectrumReadsItsOwnModulesQueue)
{
    std::vector<float> block ((size_t) SpectrumAnalyser::fftSize);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = 0.5f * std::sin (0.2f * (float) i);

    for (const auto type : ownPanelTypes)
    {
        SCOPED_TRACE ((int) type);
        auto& p = place (type);
        // With the thread stopped, waiting with no time limit for it to end, only the test's
        // runPass calls take blocks from the queues.
        p.getSpectrum().getAnalysisThread().stopThread (-1);
        auto& analyser = p.getSpectrum().getAnalyser();
        // Off screen the display's thread never ran: what an earlier round left waiting goes first.
        analyser.runPass (true);

        // Space's queue gets a block in the Format round that stays until the Space round, where
        // the draining pass above takes it.
        const auto other = type == Type::Format ? Type::Space : Type::Format;
        processor.getProcessorFFTFifo (other)->push (block.data(), (int) block.size());
        // runPass reports false while only another module's queue holds a block and true once this
        // module's does, so each analyser reads its own module's queue.
        EXPECT_FALSE (analyser.runPass (true));
        processor.getProcessorFFTFifo (type)->push (block.data(), (int) block.size());
        EXPECT_TRUE (analyser.runPass (true));

    }
}
} // namespace
