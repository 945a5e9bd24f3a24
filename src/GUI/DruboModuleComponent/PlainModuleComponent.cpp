#include "GUI/DruboModuleComponent/PlainModuleComponent.h"

#include "GUI/EmbeddedPictures.h"
#include "GUI/Stylesheet.h"
#include "PluginProcessor/ParameterTable.h"
#include "PluginProcessor/PluginProcessor.h"

namespace
{
// What tells the modules' panels apart, by module type.
struct PanelFace
{
    const char* title;
    std::array<const char*, 4> modePictures;
    const juce::String* moduleHelp;
    const Stylesheet::ModeHelpTexts* modeHelp;
    const char* mainKnobName;
    juce::String mainKnobHelp;
};

const PanelFace& faceOf (PelboDspEffect::Type type)
{
    static const PanelFace faces[] {
        { "FORMAT", { "Degrade_png", "Resample_png", "Flatten_png", "Washed_png" }, &Stylesheet::FORMAT_TXT_STR,
          &Stylesheet::FORMAT_MODE_STRS, "Crush", Stylesheet::FORMAT_CRUSH_STR },
        { "DIRT", { "Tube_png", "Tape_png", "Rectify_png", "Fuzz_png" }, &Stylesheet::DIRT_TXT_STR, &Stylesheet::DIRT_MODE_STRS,
          "Drive", Stylesheet::DIRT_DRIVE_STR },
        { "RE-AMP", { "Device_png", "Cabinet_png", "Hifi_png", "Vintage_png" }, &Stylesheet::REAMP_TXT_STR,
          &Stylesheet::REAMP_MODE_STRS, "Age", Stylesheet::REAMP_AGE_STR },
        { "WIDTH", { "Haas_png", "Mid_Side_png", "Detune_png", "Mono_png" }, &Stylesheet::WIDTH_TXT_STR,
          &Stylesheet::WIDTH_MODE_STRS, "Stereo", "Increases the width of the stereo image." },
        { "SPACE", { "Hall_png", "Plate_png", "Spring_png", "Slap_png" }, &Stylesheet::SPACE_TXT_STR,
          &Stylesheet::SPACE_MODE_STRS, "Time", Stylesheet::SPACE_TIME_STR },
    };
    return faces[juce::jlimit (0, (int) std::size (faces) - 1, (int) type)];
}

// In design units of the panel, as the modules' own panels place them.
const juce::Rectangle<float> modeSelectorArea { 0.0f, 32.0f, 160.0f, 42.0f };
const juce::Rectangle<float> mainKnobArea { 48.0f, 129.0f, 64.0f, 73.0f };
const juce::Rectangle<float> outputKnobArea { 124.0f, 9.0f, 15.0f, 15.0f };
} // namespace

PlainModuleComponent::PlainModuleComponent (Type moduleType, juce::AudioProcessorValueTreeState& parameters,
                                            const ParameterManager::ParamData& power,
                                            const ParameterManager::ParamData& advanced,
                                            const ParameterManager::ParamData& multibandMode,
                                            const ParameterManager::ParamData& multi, QuarvoAudioProcessor& owner)
    : DruboModuleComponent (moduleType, parameters, power, advanced, multibandMode, multi, owner),
      mainKnob (faceOf (moduleType).mainKnobName)
{
    const auto& face = faceOf (moduleType);
    const auto id = [moduleType] (const char* suffix) { return ParameterTable::moduleParameterId ((int) moduleType, suffix); };

    setName (face.title);

    mainKnob.setMode (SliderGeometry::mainKnob);
    mainKnob.helpText = face.mainKnobHelp;
    mainAttachment = attachToParameter<juce::SliderParameterAttachment> (id ("_main_intensity"), mainKnob);
    addAndMakeVisible (mainKnob);

    attachModeSelector (processor.getParameterRecord (id ("_mode")));
    for (size_t i = 0; i < modeImages.size(); ++i)
        modeImages[i] = EmbeddedPictures::image (face.modePictures[i]);

    addAndMakeVisible (multibandModeButton);

    outputKnob.setMode (SliderGeometry::outputKnob);
    outputAttachment = attachToParameter<juce::SliderParameterAttachment> (id ("_output"), outputKnob);
    addAndMakeVisible (outputKnob);

    multiButton.toFront (false);

    setHelpTexts (*face.moduleHelp, *face.modeHelp);
    initialUpdate();
}

PlainModuleComponent::~PlainModuleComponent() = default;

void PlainModuleComponent::setRingColor (juce::Colour colour)
{
    DruboModuleComponent::setRingColor (colour);
    mainKnob.setRingColor (colour);
    outputKnob.setRingColor (colour);
}

void PlainModuleComponent::toggleAdvancedPanel (bool showAdvanced)
{
    isAdvanced = showAdvanced;
    mainKnob.setVisible (! showAdvanced);
    multibandModeButton.setVisible (showAdvanced);
}

void PlainModuleComponent::paint (juce::Graphics& g)
{
    DruboModuleComponent::paint (g);
    paintModeImage (g);
}

void PlainModuleComponent::resized()
{
    DruboModuleComponent::resized();

    const auto place = [this] (juce::Component& c, juce::Rectangle<float> design)
    { c.setBounds (PanelGeometry::relative (getWidth(), getHeight(), design)); };
    place (modeCombo, modeSelectorArea);
    place (mainKnob, mainKnobArea);
    place (outputKnob, outputKnobArea);
}
