/*
 * Builds a reduced module panel with a main knob, the mode selector and its pictures, the
 * multiband-mode switch and the output knob, set up entirely in its constructor. The constructor
 * binds both knobs, loads the mode pictures and then does what finishConstruction does for
 * ModulePanel. The advanced page only hides the main knob and shows the multiband button; the
 * selector and output knob are never hidden here. resized places the three controls itself because
 * there is no placements list.
 */
#include "GUI/DruboModuleComponent/PlainModuleComponent.h"

#include "GUI/DruboModuleComponent/ModulePanelFace.h"
#include "GUI/EmbeddedPictures.h"
#include "GUI/Stylesheet.h"
#include "PluginProcessor/ParameterTable.h"
#include "PluginProcessor/PluginProcessor.h"

PlainModuleComponent::PlainModuleComponent (Type moduleType, juce::AudioProcessorValueTreeState& parameters,
                                            const ParameterManager::ParamData& power,
                                            const ParameterManager::ParamData& advanced,
                                            const ParameterManager::ParamData& multibandMode,
                                            const ParameterManager::ParamData& multi, QuarvoAudioProcessor& owner)
    : DruboModuleComponent (moduleType, parameters, power, advanced, multibandMode, multi, owner),
      mainKnob (ModulePanelFace::of (moduleType).mainKnobName)
{
    const auto& face = ModulePanelFace::of (moduleType);
    // The lambda captures the type by value and builds identifiers the same way ModulePanel does.
    const auto id = [moduleType] (const char* suffix) { return ParameterTable::moduleParameterId ((int) moduleType, suffix); };

    setName (face.title);

    mainKnob.setMode (SliderGeometry::mainKnob);
    mainKnob.helpText = face.mainKnobHelp;
    // The returned attachment is kept as a member, so the binding lasts as long as the panel.
    mainAttachment = attachToParameter<juce::SliderParameterAttachment> (id ("_main_intensity"), mainKnob);
    addAndMakeVisible (mainKnob);

    attachModeSelector (processor.getParameterRecord (id ("_mode")));
    // Picture i fills image slot i, in mode order.
    for (size_t i = 0; i < modeImages.size(); ++i)
        modeImages[i] = EmbeddedPictures::image (face.modePictures[i]);

    addAndMakeVisible (multibandModeButton);

    outputKnob.setMode (SliderGeometry::outputKnob);
    outputAttachment = attachToParameter<juce::SliderParameterAttachment> (id ("_output"), outputKnob);
    addAndMakeVisible (outputKnob);

    // The multiband button is raised only after the knobs are added, so no knob covers it; it does
    // not take keyboard focus.
    multiButton.toFront (false);

    setHelpTexts (face.moduleHelp, face.modeHelp);
    // Comes last so the power, page and multiband states reach controls that already exist.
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
    // Each control is scaled from its design rectangle to the current size; the main knob uses the
    // first large-knob area.
    place (modeCombo, PanelGeometry::modeSelectorArea);
    place (mainKnob, PanelGeometry::largeKnobAreas[0]);
    place (outputKnob, PanelGeometry::outputKnobArea);
}
