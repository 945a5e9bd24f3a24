/*
 * Builds the parts that every module's panel shares and keeps two lists of them: placements
 * (control, design bounds, page) and the sliders. The constructor binds each knob to its module
 * parameter through BoundSlider and registers it with addSlider or addControl. From then on
 * resized scales each placement from design units to the panel's size, toggleAdvancedPanel shows
 * or hides it by page, and setRingColor colours each listed slider. A derived panel adds its own
 * controls and then calls finishConstruction, which applies help texts and the initial states once
 * every control exists.
 */
#include "GUI/DruboModuleComponent/ModulePanel.h"

#include "GUI/DruboModuleComponent/ModuleFace.h"
#include "GUI/Stylesheet.h"
#include "PluginProcessor/ParameterTable.h"
#include "PluginProcessor/PluginProcessor.h"

namespace
{
using BandValues = MultiBandComponent::BandValues;

// Record i of a multiband editor of the module, in the order the editor takes them.
const ParameterManager::ParamData& bandRecord (QuarvoAudioProcessor& processor, PelboDspEffect::Type type,
                                               BandValues values, size_t i)
{
    // The editor's identifier list for the module type is indexed by i, which the constructor
    // passes as 0 to 4, and the processor returns that identifier's record.
    return processor.getParameterRecord (MultiBandComponent::parameterIds ((int) type, values)[i]);
}

juce::String idOf (PelboDspEffect::Type type, const char* suffix)
{
    // The module type number and a suffix such as "_tone" make a parameter identifier, so both
    // panels and both knob rows name a parameter the same way.
    return ParameterTable::moduleParameterId ((int) type, suffix);
}

// Handed to the spectrum component when it is constructed.
constexpr int spectrumFramesPerSecond = 30;
} // namespace

//==============================================================================
ModulePanel::BoundSlider::BoundSlider (const juce::String& label, juce::AudioProcessorValueTreeState& tree,
                                       const juce::String& paramID)
    : DruboModuleSlider (label)
{
    // With no such parameter the attachment stays null and the slider is drawn but moves nothing;
    // jassertfalse stops only debug builds.
    if (auto* parameter = tree.getParameter (paramID))
        attachment = std::make_unique<juce::SliderParameterAttachment> (*parameter, *this);
    else
        jassertfalse; // the panel names a parameter the tree does not hold
}

ModulePanel::BoundSlider::~BoundSlider() = default;

//==============================================================================
ModulePanel::ModulePanel (Type moduleType, juce::AudioProcessorValueTreeState& parameters,
                          const ParameterManager::ParamData& power, const ParameterManager::ParamData& advanced,
                          const ParameterManager::ParamData& multibandMode, const ParameterManager::ParamData& multi,
                          QuarvoAudioProcessor& owner)
    : DruboModuleComponent (moduleType, parameters, power, advanced, multibandMode, multi, owner),
      mainSlider (ModuleFace::of (moduleType).mainKnobName, parameters, idOf (moduleType, "_main_intensity")),
      toneSlider ("Tone", parameters, idOf (moduleType, "_tone")),
      mixSlider ("Mix", parameters, idOf (moduleType, "_mix")),
      advancedMainSlider (ModuleFace::of (moduleType).mainKnobName, parameters, idOf (moduleType, "_main_intensity")),
      advancedToneSlider ("Tone", parameters, idOf (moduleType, "_tone")),
      advancedMixSlider ("Mix", parameters, idOf (moduleType, "_mix")),
      outputSlider ("Output", parameters, idOf (moduleType, "_output")),
      spectrum (owner, *owner.getProcessorFFTFifo (moduleType), spectrumFramesPerSecond),
      bandEditor (owner.getParameterManager(), bandRecord (owner, moduleType, BandValues::intensities, 0),
                  bandRecord (owner, moduleType, BandValues::intensities, 1),
                  bandRecord (owner, moduleType, BandValues::intensities, 2),
                  bandRecord (owner, moduleType, BandValues::intensities, 3),
                  bandRecord (owner, moduleType, BandValues::intensities, 4)),
      gainEditor (owner.getParameterManager(), bandRecord (owner, moduleType, BandValues::makeupGains, 0),
                  bandRecord (owner, moduleType, BandValues::makeupGains, 1),
                  bandRecord (owner, moduleType, BandValues::makeupGains, 2),
                  bandRecord (owner, moduleType, BandValues::makeupGains, 3),
                  bandRecord (owner, moduleType, BandValues::makeupGains, 4))
{
    // ModuleFace::of clamps the type, so an out-of-range type still yields a face to read from.
    const auto& face = ModuleFace::of (moduleType);
    setName (face.title);

    namespace S = SliderGeometry;
    const auto& large = PanelGeometry::mainPageKnobAreas;
    const auto& small = PanelGeometry::smallKnobAreas;
    // The main-page knobs and their small advanced twins bind the same three parameter
    // identifiers, so turning one moves the other. Adding order also sets stacking: later controls
    // lie above earlier ones.
    addSlider (mainSlider, S::mainKnob, face.mainKnobHelp, large[0], Page::main);
    addSlider (toneSlider, S::mainCentredKnob, Stylesheet::TONE_STR, large[1], Page::main);
    addSlider (mixSlider, S::mixKnob, Stylesheet::MOD_MIX_STR, large[2], Page::main);
    addSlider (advancedMainSlider, S::smallKnob, face.mainKnobHelp, small[0], Page::advanced);
    addSlider (advancedToneSlider, S::smallKnob, Stylesheet::TONE_STR, small[1], Page::advanced);
    addSlider (advancedMixSlider, S::smallMixKnob, Stylesheet::MOD_MIX_STR, small[2], Page::advanced);

    // Uses the base's processor member to look up the "_mode" record for the mode selector.
    attachModeSelector (processor.getParameterRecord (parameterId ("_mode")));
    setModePictures (face.modePictures);

    // The spectrum joins the placements list, so resized positions it and it shows only on the
    // advanced page.
    addControl (spectrum, PanelGeometry::bandArea, Page::advanced);
    // Only the band-amount editor gets this text; the gain editor gets none here.
    bandEditor.setStrengthHelpText (face.bandHelpText());
    // The gain editor is added first, so the band editor lies above it. Neither joins placements:
    // resized places them explicitly and toggleMultibandMode decides which one shows.
    for (auto* editor : { &gainEditor, &bandEditor })
    {
        addAndMakeVisible (*editor);
        registerMultibandEditor (*editor);
    }
    // Its visibility comes from toggleAdvancedPanel rather than from a placement.
    addAndMakeVisible (multibandModeButton);

    // Page::both keeps the output knob visible on both pages.
    addSlider (outputSlider, S::outputKnob, Stylesheet::MOD_OUTPUT_STR, PanelGeometry::outputKnobArea, Page::both);
}

ModulePanel::~ModulePanel() = default;

juce::String ModulePanel::parameterId (const char* suffix) const
{
    return idOf (type, suffix);
}

void ModulePanel::addSlider (DruboModuleSlider& slider, int mode, const juce::String& help,
                             juce::Rectangle<float> designBounds, Page page)
{
    // Only a pointer is stored, so the slider must live as long as the panel; setRingColor walks
    // this list.
    slider.setMode (mode);
    slider.helpText = help;
    sliders.push_back (&slider);
    addControl (slider, designBounds, page);
}

void ModulePanel::addControl (juce::Component& control, juce::Rectangle<float> designBounds, Page page)
{
    // The stored pointer and page are read later by resized and toggleAdvancedPanel, in the order
    // controls were added.
    placements.push_back ({ &control, designBounds, page });
    addAndMakeVisible (control);
}

void ModulePanel::finishConstruction()
{
    // Runs after every control has been added, so none of them covers the multiband button; false
    // keeps keyboard focus where it was.
    multiButton.toFront (false);

    const auto& face = ModuleFace::of (type);
    setHelpTexts (*face.moduleHelp, *face.modeHelp);
    // Comes last so the power, page and multiband states reach every control the derived panel
    // added.
    initialUpdate();
}

//==============================================================================
void ModulePanel::setRingColor (juce::Colour colour)
{
    DruboModuleComponent::setRingColor (colour);

    for (auto* slider : sliders)
        slider->setRingColor (colour);

    // An alpha of 0x80 is 128 of 255, about half opacity, for both the spectrum's line and its
    // fill.
    spectrum.lineColour = spectrum.fillColour = colour.withAlpha ((juce::uint8) 0x80);
    bandEditor.setBgColor (colour);
    gainEditor.setBgColor (colour);
}

void ModulePanel::toggleAdvancedPanel (bool showAdvanced)
{
    jassert (juce::MessageManager::existsAndIsCurrentThread()); // pages switch on the message thread only

    isAdvanced = showAdvanced;
    for (const auto& p : placements)
        p.control->setVisible (p.page == Page::both || (p.page == Page::advanced) == showAdvanced);

    multibandModeButton.setVisible (showAdvanced);
    // Re-applies the stored multiband mode so the editors follow the new page: on the main page
    // both are hidden.
    toggleMultibandMode (multibandGainMode);
}

void ModulePanel::toggleMultibandMode (bool gainMode)
{
    multibandGainMode = gainMode;
    // Both editors stay hidden on the main page whatever the mode; on the advanced page exactly
    // one of them shows.
    bandEditor.setVisible (isAdvanced && ! gainMode);
    gainEditor.setVisible (isAdvanced && gainMode);
}

void ModulePanel::paint (juce::Graphics& g)
{
    DruboModuleComponent::paint (g);
    paintModeImage (g);
}

void ModulePanel::resized()
{
    // The base lays out its own parts first; the controls below are then set from the current
    // size.
    DruboModuleComponent::resized();

    const auto place = [this] (juce::Component& c, juce::Rectangle<float> design)
    { c.setBounds (PanelGeometry::relative (getWidth(), getHeight(), design)); };

    // The mode combo and both editors are not in placements, so they are placed here; the two
    // editors share one area.
    place (modeCombo, PanelGeometry::modeSelectorArea);
    place (bandEditor, PanelGeometry::bandArea);
    place (gainEditor, PanelGeometry::bandArea);
    for (const auto& p : placements)
        place (*p.control, p.designBounds);
}
