/*
 * Builds a module's panel from its face and from the design it is given, recording each control
 * once in the placement table with its design rectangle and page. After that, resized and
 * toggleAdvancedPanel only walk that table: the first turns each non-empty rectangle into pixels,
 * and the second shows or hides each control by its page. The two multiband editors share one
 * rectangle and are sorted out afterwards from two flags, the advanced page and the gain mode, so
 * that after either toggle at most one of them shows.
 */
#include "GUI/DruboModuleComponent/StandardModuleComponent.h"

#include "GUI/EmbeddedPictures.h"
#include "GUI/Stylesheet.h"
#include "PluginProcessor/ParameterTable.h"
#include "PluginProcessor/PluginProcessor.h"

namespace
{
using BandValues = MultiBandComponent::BandValues;
// FFTComponent turns this rate into a timer period by integer division: 1000 / 30 gives 33 ms.
constexpr int framesPerSecond = 30;

// The record of one of a multiband editor's five parameters.
const ParameterManager::ParamData& bandRecord (const QuarvoAudioProcessor& processor, PelboDspEffect::Type type,
                                               BandValues values, size_t index)
{
    // The index must be below five, one per band; each of the two editors is built from the five
    // records of one kind of value.
    return processor.getParameterRecord (MultiBandComponent::parameterIds ((int) type, values)[index]);
}
} // namespace

StandardModuleComponent::StandardModuleComponent (Type moduleType, juce::AudioProcessorValueTreeState& parameters,
                                                  const ParameterManager::ParamData& power,
                                                  const ParameterManager::ParamData& advanced,
                                                  const ParameterManager::ParamData& multibandMode,
                                                  const ParameterManager::ParamData& multi, QuarvoAudioProcessor& owner,
                                                  const Design& design)
    : DruboModuleComponent (moduleType, parameters, power, advanced, multibandMode, multi, owner),
      face (ModulePanelFace::of (moduleType)),
      largeKnobs { DruboModuleSlider (face.mainKnobName), DruboModuleSlider ("Tone"), DruboModuleSlider ("Mix") },
      smallKnobs { DruboModuleSlider (face.mainKnobName), DruboModuleSlider ("Tone"), DruboModuleSlider ("Mix") },
      spectrum (owner, *owner.getProcessorFFTFifo (moduleType), framesPerSecond),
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
    // Every parameter ID of the panel is built from the module type plus a suffix, so one panel
    // class serves any module.
    const auto id = [moduleType] (const char* suffix) { return ParameterTable::moduleParameterId ((int) moduleType, suffix); };

    setName (face.title);

    attachModeSelector (processor.getParameterRecord (id ("_mode")));
    // The selector is on both pages, so the page switch never hides it.
    placements.push_back ({ &modeCombo, PanelGeometry::modeSelectorArea, Page::both });
    // One picture is loaded per mode, in the face's order; an identifier without a picture leaves
    // an invalid image in that slot.
    for (size_t i = 0; i < modeImages.size(); ++i)
        modeImages[i] = EmbeddedPictures::image (face.modePictures[i]);

    // The large knobs and their twins: the main intensity, Tone and Mix.
    struct Twin
    {
        const char* suffix;
        int largeMode, smallMode;
        juce::String helpText;
    };
    // A large knob and its small twin get separate attachments to the same parameter, so turning
    // either one moves the other.
    const Twin twins[] {
        { "_main_intensity", SliderGeometry::mainKnob, SliderGeometry::smallKnob, face.mainKnobHelp },
        { "_tone", SliderGeometry::mainCentredKnob, SliderGeometry::smallKnob, Stylesheet::TONE_STR },
        { "_mix", SliderGeometry::mixKnob, SliderGeometry::smallMixKnob, Stylesheet::MOD_MIX_STR },
    };
    for (size_t i = 0; i < std::size (twins); ++i)
    {
        const auto& t = twins[i];
        // The same index picks the large and the small area, so the order of these twins must
        // match the order of both area arrays.
        addKnob (largeKnobs[i], id (t.suffix), t.largeMode, t.helpText, PanelGeometry::largeKnobAreas[i], Page::main);
        addKnob (smallKnobs[i], id (t.suffix), t.smallMode, t.helpText, design.smallKnobAreas[i], Page::advanced);
    }

    // Each knob is held by unique_ptr, so growing the vector never moves a slider whose address is
    // already kept in placements and in its attachment.
    for (const auto& k : design.ownKnobs)
        addKnob (*ownKnobs.emplace_back (std::make_unique<DruboModuleSlider> (k.name)), k.paramID, k.mode, k.helpText, k.area,
                 Page::advanced);

    // The editors over the spectrum, the band amounts on top.
    addControl (spectrum, PanelGeometry::spectrumArea, Page::advanced);
    // Each later child is added above the earlier ones, so the gain editor goes first and the band
    // editor ends up over it, and both sit above the spectrum.
    for (auto* editor : { &gainEditor, &bandEditor })
    {
        addControl (*editor, PanelGeometry::spectrumArea, Page::advanced); // and only in its multiband mode
        registerMultibandEditor (*editor);
    }
    bandEditor.setStrengthHelpText (face.bandHelp());

    // An empty area makes resized skip this control, which leaves the base's bounds in place.
    addControl (multibandModeButton, {}, Page::advanced); // placed by the base

    addKnob (outputSlider, id ("_output"), SliderGeometry::outputKnob, Stylesheet::MOD_OUTPUT_STR,
             PanelGeometry::outputKnobArea, Page::both);

    // Brought forward again, since every control added above now lies over it; false keeps
    // keyboard focus where it is.
    multiButton.toFront (false);

    setHelpTexts (face.moduleHelp, face.modeHelp);
}

StandardModuleComponent::~StandardModuleComponent() = default;

void StandardModuleComponent::addKnob (DruboModuleSlider& knob, const juce::String& paramID, int mode,
                                       const juce::String& knobHelp, juce::Rectangle<float> area, Page page)
{
    knob.setMode (mode);
    knob.helpText = knobHelp;
    // The attachment lives as long as the panel; knobAttachments is declared after the knobs and
    // so is destroyed before them.
    knobAttachments.push_back (attachToParameter<juce::SliderParameterAttachment> (paramID, knob));
    addControl (knob, area, page);
}

void StandardModuleComponent::addControl (juce::Component& control, juce::Rectangle<float> area, Page page)
{
    addAndMakeVisible (control);
    placements.push_back ({ &control, area, page });
}

juce::Rectangle<int> StandardModuleComponent::toPanel (juce::Rectangle<float> area) const
{
    return PanelGeometry::relative (getWidth(), getHeight(), area);
}

//==============================================================================
void StandardModuleComponent::setRingColor (juce::Colour colour)
{
    // The base comes first, then the same colour goes to every knob, the spectrum and both
    // editors.
    DruboModuleComponent::setRingColor (colour);

    for (auto* knobs : { &largeKnobs, &smallKnobs })
        for (auto& knob : *knobs)
            knob.setRingColor (colour);
    for (auto& knob : ownKnobs)
        knob->setRingColor (colour);
    outputSlider.setRingColor (colour);

    spectrum.lineColour = spectrum.fillColour = colour.withAlpha ((juce::uint8) 0x80);
    bandEditor.setBgColor (colour);
    gainEditor.setBgColor (colour);
}

void StandardModuleComponent::toggleAdvancedPanel (bool showAdvanced)
{
    JUCE_ASSERT_MESSAGE_THREAD
    isAdvanced = showAdvanced;

    // Controls on both pages are left alone. Main-page controls show only when the page is not
    // advanced, and advanced-page controls only when it is.
    for (const auto& p : placements)
        if (p.page != Page::both)
            p.control->setVisible ((p.page == Page::advanced) == showAdvanced);
    // This must come after the loop, which has just shown both editors on the advanced page; it
    // hides the one the gain mode does not pick.
    showMultibandEditors();
}

void StandardModuleComponent::toggleMultibandMode (bool gainMode)
{
    // The mode may change while the main page shows; the editors then stay hidden until the
    // advanced page opens.
    multibandGainMode = gainMode;
    showMultibandEditors();
}

void StandardModuleComponent::showMultibandEditors()
{
    // Advanced with gain mode off shows the band editor, advanced with gain mode on shows the gain
    // editor, and the main page shows neither.
    bandEditor.setVisible (isAdvanced && ! multibandGainMode);
    gainEditor.setVisible (isAdvanced && multibandGainMode);
}

void StandardModuleComponent::paint (juce::Graphics& g)
{
    DruboModuleComponent::paint (g);
    // The mode picture is painted after the base, so it lies on top of the base's drawing.
    paintModeImage (g);
}

void StandardModuleComponent::resized()
{
    // The base lays out its own controls first; entries with an empty area are skipped below, so
    // they keep those bounds.
    DruboModuleComponent::resized();

    for (const auto& p : placements)
        if (! p.area.isEmpty())
            p.control->setBounds (toPanel (p.area));
}
