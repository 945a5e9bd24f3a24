/*
 * Provides factories that build sliders and buttons wired to the Stage's parameter tree, plus
 * state functions that bring them into a look after placement. boundSlider and rangeSlider attach
 * the control to its parameters, so its value texts come from the real parameter records.
 * Single-value states move the slider itself and let the attachment carry the value on.
 * Range-slider states and the advanced toggle instead set the parameters through the manager, so
 * the bound control follows. All shots share the one parameter tree, so each state sets the values
 * it shows rather than relying on earlier ones.
 */
#include "GUI/DruboModuleComponent/DruboModuleSlider.h"
#include "GUI/DruboModuleComponent/ModuleButtons.h"
#include "GUI/EmbeddedPictures.h"
#include "GUI/Gallery/Gallery.h"
#include "GUI/Stylesheet.h"
#include "GUI/TwoThumbSliderAttachment/TwoThumbSliderAttachment.h"

#include <array>

// The gallery's entries for the module slider in every mode (the range bars bound to their two
// parameters) and for the module buttons.
namespace gallery
{
namespace
{
// A module slider bound to its parameter as its panel binds it, so it shows the real value texts.
struct BoundSlider : DruboModuleSlider
{
    using DruboModuleSlider::DruboModuleSlider;
    // Members go before the base class part on destruction, so the attachment lets go of the
    // slider while the slider is still whole.
    std::unique_ptr<juce::SliderParameterAttachment> attachment;
};

// The settings of one single-value slider look: its draw mode, label, bound parameter ID and ring
// colour.
struct SliderLook
{
    int mode;
    const char* label;
    const char* paramID;
    juce::Colour ring;
};

std::function<std::unique_ptr<juce::Component> (Stage&)> boundSlider (SliderLook look)
{
    return [look] (Stage& stage) -> std::unique_ptr<juce::Component>
    {
        auto slider = std::make_unique<BoundSlider> (look.label);
        slider->setMode (look.mode);
        slider->setRingColor (look.ring);
        // With an unknown ID the slider stays unbound and shows its own default range.
        if (auto* parameter = stage.parameters().getParameter (look.paramID))
            slider->attachment = std::make_unique<juce::SliderParameterAttachment> (*parameter, *slider);
        return slider;
    };
}

// A range slider bound to its two cut parameters as its owner binds it.
struct BoundRangeSlider : DruboModuleSlider
{
    using DruboModuleSlider::DruboModuleSlider;
    juce::String lowParamID, highParamID;
    std::unique_ptr<TwoThumbSliderAttachment> attachment;
};

std::function<std::unique_ptr<juce::Component> (Stage&)> rangeSlider (int mode, const char* lowParamID, const char* highParamID,
                                                                      juce::Colour ring)
{
    return [=] (Stage& stage) -> std::unique_ptr<juce::Component>
    {
        auto slider = std::make_unique<BoundRangeSlider> ("");
        slider->lowParamID = lowParamID;
        slider->highParamID = highParamID;
        slider->setMode (mode);
        slider->setRingColor (ring);
        // Both thumbs' texts go through the low parameter's value-to-text conversion.
        slider->textFromValueFunction = [toText = stage.record (lowParamID).floatToText] (double v) { return toText ((float) v, 100); };
        slider->attachment = std::make_unique<TwoThumbSliderAttachment> (stage.parameters(), lowParamID, highParamID, *slider);
        slider->attachment->initialize();
        return slider;
    };
}

// Puts a single-value slider at a proportion of its travel.
std::function<void (juce::Component&, Stage&)> at (double proportion, bool pointerOver = false)
{
    return [=] (juce::Component& c, Stage& stage)
    {
        auto& slider = dynamic_cast<juce::Slider&> (c);
        // proportionOfLengthToValue follows the slider's skew, so 0.65 is a proportion of travel,
        // not of the value range. The value then reaches the parameter through the attachment.
        slider.setValue (slider.proportionOfLengthToValue (proportion));
        if (pointerOver)
            stage.hover (c);
    };
}

std::function<void (juce::Component&, Stage&)> offAt (double proportion)
{
    return [=] (juce::Component& c, Stage& stage)
    {
        // The value is set first and the control is disabled afterwards.
        at (proportion) (c, stage);
        Stage::disable (c);
    };
}

// Sets a range slider's two parameters, low first, as a preset would.
std::function<void (juce::Component&, Stage&)> between (double low, double high, bool pointerOver = false)
{
    return [=] (juce::Component& c, Stage& stage)
    {
        // Only the two IDs are read here; the thumbs move because the attachment follows the
        // parameter changes.
        const auto& slider = dynamic_cast<BoundRangeSlider&> (c);
        // The low parameter is set before the high one. "thumbs meeting at 1 kHz" sets both to
        // 1000.
        stage.manager().setValue (slider.lowParamID, (float) low, true);
        stage.manager().setValue (slider.highParamID, (float) high, true);
        if (pointerOver)
            stage.hover (c);
    };
}

std::vector<State> knobStates()
{
    return { { "at minimum", at (0.0) },
             { "at 65 %, pointer over it", at (0.65, true) },
             { "at maximum", at (1.0) },
             { "module switched off", offAt (0.4) } };
}

std::vector<State> centredKnobStates()
{
    return { { "in the middle", at (0.5) },
             { "at minimum", at (0.0) },
             { "at 80 %, pointer over it", at (0.8, true) },
             { "module switched off", offAt (0.3) } };
}

// --- Buttons --------------------------------------------------------------------------------

// The switch colours each panel gives its buttons (normal, under the pointer), by module type.
std::array<juce::Colour, 2> moduleSwitchColours (int moduleType)
{
    // Rows are Format, Dirt, ReAmp, Width and Space, as litIn's callers number them, so moduleType
    // must be 0 to 4. The index is not checked.
    const std::array<std::array<juce::Colour, 2>, 5> byType {
        { { Stylesheet::PURPLE_02, Stylesheet::PURPLE_01 },
          { Stylesheet::RED_01, Stylesheet::RED_02 },
          { Stylesheet::ORANGE_02, Stylesheet::ORANGE_01 },
          { Stylesheet::GREEN_02, Stylesheet::GREEN_01 },
          { Stylesheet::BLUE_01, Stylesheet::BLUE_02 } }
    };
    // The first colour is the normal one and the second is under the pointer. The shade order
    // differs between modules (02 then 01 for purple, 01 then 02 for red).
    return byType[(size_t) moduleType];
}

std::function<std::unique_ptr<juce::Component> (Stage&)> powerButton (PowerButton::Mode mode)
{
    return [=] (Stage&) -> std::unique_ptr<juce::Component>
    {
        auto button = std::make_unique<PowerButton> (mode);
        // Every power button starts in the Format colours, and litIn swaps them per module.
        button->onColours = moduleSwitchColours (0);
        return button;
    };
}

std::function<void (juce::Component&, Stage&)> litIn (int moduleType)
{
    return [=] (juce::Component& c, Stage&)
    {
        auto& button = dynamic_cast<PowerButton&> (c);
        button.onColours = moduleSwitchColours (moduleType);
        button.setToggleState (true, juce::dontSendNotification);
    };
}

std::function<void (juce::Component&, Stage&)> toggled (bool on, juce::Button::ButtonState look = juce::Button::buttonNormal,
                                                        bool pointerOver = false)
{
    return [=] (juce::Component& c, Stage& stage)
    {
        auto& button = dynamic_cast<juce::Button&> (c);
        // The order matters: toggle, then pointer, then look. With buttonDown, setState runs after
        // the hover so the pressed look wins; with buttonNormal no look is forced, so the hover
        // stays.
        button.setToggleState (on, juce::dontSendNotification);
        if (pointerOver)
            stage.hover (c);
        if (look != juce::Button::buttonNormal)
            button.setState (look);
    };
}

std::unique_ptr<juce::Component> makeResetButton (Stage&)
{
    // Dressed as its panel dresses it.
    auto reset = std::make_unique<ResetButton>();
    const auto icon = EmbeddedPictures::image ("Reset_Button_png");
    // The same icon at opacity 1 normally, 0.3 under the pointer and 0.5 when pressed, with no
    // overlay colours.
    reset->setImages (false, true, true, icon, 1.0f, juce::Colours::transparentWhite, icon, 0.3f, juce::Colours::transparentWhite,
                      icon, 0.5f, juce::Colours::transparentWhite, 0.0f);
    // Set as its panel sets it, firing on the press rather than the release.
    reset->setTriggeredOnMouseDown (true);
    return reset;
}

std::function<void (juce::Component&, Stage&)> advancedPage (bool on, bool pointerOver = false)
{
    return [=] (juce::Component& c, Stage& stage)
    {
        // The state drives the parameter instead of the button, so the picture shows the button
        // following its binding to "format_advanced".
        stage.manager().setValue ("format_advanced", on ? 1.0f : 0.0f, true);
        if (pointerOver)
            stage.hover (c);
    };
}
} // namespace

std::vector<Entry> sliderEntries()
{
    const auto purple = Stylesheet::PURPLE_02;
    // Most sliders use the Format colour and Format parameters; the "at 0 dB" fader state sets the
    // value 0.0 directly, in the units the attachment gives the slider.
    return {
        { "Slider, mode 0: main knob", "Main page: Crush, Drive, Age, Stereo, Time. Arc from the start in the module colour.",
          { 64, 73 }, boundSlider ({ 0, "Crush", "format_main_intensity", purple }), knobStates() },
        { "Slider, mode 1: tone knob", "Main page: Tone. Arc from 12 o'clock to either side.", { 64, 73 },
          boundSlider ({ 1, "Tone", "format_tone", purple }), centredKnobStates() },
        { "Slider, mode 7: mix knob", "Main page Mix of each panel, and the master Mix.", { 64, 73 },
          boundSlider ({ 7, "Mix", "format_mix", purple }), knobStates() },
        { "Slider, mode 2: advanced knob", "Advanced page: Noise, Smooth, Dynamic, Drive, Bass Through, Bass Mono, Predelay, Size, ...",
          { 91, 59 }, boundSlider ({ 2, "Noise", "format_noise", purple }), knobStates() },
        { "Slider, mode 3: balance knob", "Width advanced page: Balance, arc from 12 o'clock.", { 91, 59 },
          boundSlider ({ 3, "Balance", "width_balance", Stylesheet::GREEN_02 }), centredKnobStates() },
        { "Slider, mode 8: small knob", "Advanced page row: copies of the main knob and Tone; ReAmp Blend.", { 39, 41 },
          boundSlider ({ 8, "Crush", "format_main_intensity", purple }), knobStates() },
        { "Slider, mode 9: small mix knob", "Advanced page row: Mix.", { 39, 41 },
          boundSlider ({ 9, "Mix", "format_mix", purple }), knobStates() },
        { "Slider, mode 11: output knob", "Each panel's Output, top right. No label.", { 15, 15 },
          boundSlider ({ 11, "Output", "format_output", purple }),
          { { "at minimum", at (0.0) }, { "at 0 dB", at (0.5) }, { "at maximum, pointer over it", at (1.0, true) },
            { "module switched off", offAt (0.5) } } },
        { "Slider, mode 12: microphone fader", "ReAmp microphone page: Close and Room distance.", { 38, 124 },
          boundSlider ({ 12, "Close", "ir_near_dist", Stylesheet::ORANGE_02 }),
          { { "at minimum", at (0.0) }, { "in the middle, pointer over it", at (0.5, true) }, { "at maximum", at (1.0) },
            { "module switched off", offAt (0.3) } } },
        { "Slider, mode 10: gain fader", "Master In and Out, drawn over their level meters (the meters come with the editor).",
          { 59, 244.5f }, boundSlider ({ 10, "In", "master_input", purple }),
          { { "at 0 dB", [] (juce::Component& c, Stage&) { dynamic_cast<juce::Slider&> (c).setValue (0.0); } },
            { "at minimum, pointer over it", at (0.0, true) },
            { "at maximum", at (1.0) } },
          cardFace },
        { "Slider, mode 4: master cut", "Master low and high cut, values in the master column; bound to \"master_locut\" and \"master_hicut\".", { 90, 26 },
          rangeSlider (4, "master_locut", "master_hicut", Stylesheet::TWO_WAY_FILL),
          { { "open: 20 Hz to 20 kHz", between (20.0, 20000.0) },
            { "200 Hz to 5 kHz, pointer over it", between (200.0, 5000.0, true) },
            { "thumbs meeting at 1 kHz", between (1000.0, 1000.0) } },
          cardFace },
        { "Slider, mode 5: Space cut", "Space advanced page: the reverb's high-pass and low-pass, bound to both.", { 160, 15 },
          rangeSlider (5, "space_highpass", "space_lowpass", Stylesheet::BLUE_01),
          { { "open: 20 Hz to 20 kHz", between (20.0, 20000.0) },
            { "300 Hz to 8 kHz, pointer over it", between (300.0, 8000.0, true) },
            { "thumbs meeting at 1 kHz", between (1000.0, 1000.0) } } },
    };
}

std::vector<Entry> buttonEntries()
{
    // Each button entry pairs a factory with states built from toggled, litIn or advancedPage; the
    // ResetButton's "normal" state has no apply, so shoot leaves it as made.
    return {
        { "PowerButton, lamp", "Module power switch and multiband on/off, here in the Format colours.", { 24, 24 },
          powerButton (PowerButton::Lamp),
          { { "off", toggled (false) },
            { "off, pointer over it", toggled (false, juce::Button::buttonNormal, true) },
            { "off, pressed", toggled (false, juce::Button::buttonDown) },
            { "on", toggled (true) },
            { "on, pointer over it", toggled (true, juce::Button::buttonNormal, true) } } },
        { "PowerButton, lamp per module", "Lit, in the colours each module panel gives it.", { 24, 24 },
          powerButton (PowerButton::Lamp),
          { { "Format", litIn (0) }, { "Dirt", litIn (1) }, { "ReAmp", litIn (2) }, { "Width", litIn (3) }, { "Space", litIn (4) } } },
        { "PowerButton, Effect/Gain", "Multiband mode switch on the advanced page: band amounts or band gains.", { 57, 15 },
          powerButton (PowerButton::EffectGain),
          { { "off: Effect", toggled (false) },
            { "off, pointer over it", toggled (false, juce::Button::buttonNormal, true) },
            { "on: Gain", toggled (true) },
            { "on, pointer over it", toggled (true, juce::Button::buttonNormal, true) } } },
        { "ResetButton", "Bottom right of each panel; resets the module on a double click.", { 12, 12 }, makeResetButton,
          { { "normal", {} },
            { "pointer over it", [] (juce::Component& c, Stage& stage) { stage.hover (c); } },
            { "pressed", toggled (false, juce::Button::buttonDown) } } },
        { "AdvancedToggleButton", "Bottom of each panel: main or advanced page, bound to \"format_advanced\".", { 97, 14 },
          [] (Stage& stage) -> std::unique_ptr<juce::Component>
          { return std::make_unique<AdvancedToggleButton> (stage.parameters(), stage.record ("format_advanced")); },
          { { "main page", advancedPage (false) },
            { "advanced page", advancedPage (true) },
            { "advanced page, pointer over it", advancedPage (true, true) } } },
    };
}
} // namespace gallery
