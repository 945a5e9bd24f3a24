#pragma once

#include "GUI/DruboModuleComponent/DruboModuleComponent.h"
#include "GUI/DruboModuleComponent/DruboModuleSlider.h"
#include "GUI/DruboModuleComponent/ModulePanelFace.h"
#include "GUI/FFTComponent/FFTComponent.h"
#include "GUI/MultiBandComponent/MultiBandComponent.h"

#include <array>
#include <memory>
#include <vector>

// A module's own panel as the modules have it: on the main page the mode picture and three
// large knobs (the main intensity, Tone and Mix); on the advanced page the module's spectrum with
// its two multiband editors over it (band amounts or band gains, as the multiband mode says), the
// multiband switches, the module's own knobs and a row of small twins of the three large knobs;
// the mode selector and the Output knob on both pages. Every control stands in one table of
// placements, from which the panel lays itself out and shows its pages.
//
// A module's panel derives from it with the design of its own knobs, adds what else it has with
// addControl, and ends its constructor with initialUpdate().
class StandardModuleComponent : public DruboModuleComponent
{
public:
    enum class Page
    {
        main,
        advanced,
        both
    };

    // A knob of the advanced page on a parameter of its own.
    struct OwnKnob
    {
        const char* name;
        const char* paramID;
        int mode; // SliderGeometry::Mode
        juce::String helpText;
        juce::Rectangle<float> area; // in design units
    };

    struct Design
    {
        std::vector<OwnKnob> ownKnobs;
        // The small twins of the main intensity, Tone and Mix knobs, left to right.
        std::array<juce::Rectangle<float>, 3> smallKnobAreas;
    };

    StandardModuleComponent (Type type, juce::AudioProcessorValueTreeState& parameters,
                             const ParameterManager::ParamData& powerParam, const ParameterManager::ParamData& advancedParam,
                             const ParameterManager::ParamData& multibandModeParam,
                             const ParameterManager::ParamData& multiParam, QuarvoAudioProcessor& processor,
                             const Design& design);
    ~StandardModuleComponent() override;

    // The base's, the knobs' rings, the multiband editors' lines, and the spectrum in the colour
    // at alpha 0x80.
    void setRingColor (juce::Colour colour) override;
    void toggleAdvancedPanel (bool showAdvanced) override;
    void toggleMultibandMode (bool gainMode) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // The three large knobs of the main page and their small twins of the advanced page, in the
    // order main intensity, Tone, Mix.
    DruboModuleSlider& getLargeKnob (size_t index) noexcept { return largeKnobs[index]; }
    DruboModuleSlider& getSmallKnob (size_t index) noexcept { return smallKnobs[index]; }
    DruboModuleSlider& getOutputKnob() noexcept { return outputSlider; }
    // The advanced page's own knobs, in the order of the design.
    DruboModuleSlider& getOwnKnob (size_t index) noexcept { return *ownKnobs[index]; }
    size_t getNumOwnKnobs() const noexcept { return ownKnobs.size(); }
    FFTComponent& getSpectrum() noexcept { return spectrum; }
    MultiBandComponent& getBandEditor() noexcept { return bandEditor; }
    MultiBandComponent& getGainEditor() noexcept { return gainEditor; }
    ModeComboBox& getModeSelector() noexcept { return modeCombo; }

protected:
    // Adds a control, shown on the page given, and places it at the design rectangle.
    void addControl (juce::Component& control, juce::Rectangle<float> area, Page page);
    // A design rectangle in the panel's pixels now.
    juce::Rectangle<int> toPanel (juce::Rectangle<float> area) const;

    const ModulePanelFace& face;

private:
    struct Placement
    {
        juce::Component* control;
        juce::Rectangle<float> area;
        Page page;
    };

    void addKnob (DruboModuleSlider& knob, const juce::String& paramID, int mode, const juce::String& knobHelp,
                  juce::Rectangle<float> area, Page page);
    void showMultibandEditors();

    std::array<DruboModuleSlider, 3> largeKnobs;
    std::array<DruboModuleSlider, 3> smallKnobs;
    std::vector<std::unique_ptr<DruboModuleSlider>> ownKnobs;
    DruboModuleSlider outputSlider { "Output" };
    // After the knobs, so that they go first.
    std::vector<std::unique_ptr<juce::SliderParameterAttachment>> knobAttachments;

    FFTComponent spectrum;
    MultiBandComponent bandEditor;
    MultiBandComponent gainEditor;
    bool multibandGainMode = false;

    std::vector<Placement> placements;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandardModuleComponent)
};
