#pragma once

#include "GUI/DruboModuleComponent/Scalable.h"
#include "GUI/HelpEmitter.h"
#include "GUI/MultiBandComponent/MultiBandGeometry.h"
#include "PRM/ParameterManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The three-band editor of a module panel: the width is split at the module's two crossover
// frequencies into a low, a mid and a high column, each as tall as its band's value (the band
// intensities or the makeup gains). The crossovers are dragged sideways, the bands up and down;
// a double click sets a handle back to its default. Each panel builds one on the intensities and
// one on the makeup gains over the same place as its spectrum, (0, 72, 160, 92) of the panel at
// scale 1, and shows the one its multiband mode selects.
class MultiBandComponent : public juce::Component,
                           public juce::AudioProcessorValueTreeState::Listener,
                           public Scalable,
                           public HelpEmitter,
                           private juce::AsyncUpdater
{
public:
    enum class BandValues
    {
        intensities,
        makeupGains
    };

    // The five parameters of one editor, in the order the constructor takes their records; empty
    // for a type outside 0..4.
    static std::array<juce::String, 5> parameterIds (int moduleType, BandValues values);

    // Reads and listens through the manager's parameter tree and writes through the manager; the
    // manager and the records outlive the editor.
    MultiBandComponent (ParameterManager& manager,
                        const ParameterManager::ParamData& lowCrossover,
                        const ParameterManager::ParamData& highCrossover,
                        const ParameterManager::ParamData& lowBand,
                        const ParameterManager::ParamData& midBand,
                        const ParameterManager::ParamData& highBand);
    ~MultiBandComponent() override;

    // The colour of the lines, handles and texts; shows at the next repaint.
    void setBgColor (juce::Colour colour) { accentColour = colour; }
    // Shown while the pointer is over a band.
    void setStrengthHelpText (const juce::String& text) { bandHelpText = text; }

    juce::String getHelpText() const override;

    // Any thread; off the message thread the editor catches up there later.
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // What the editor shows now: positions and values normalised, and where everything lies.
    const MultiBandGeometry::State& getState() const noexcept { return state; }
    MultiBandGeometry::Layout getLayout() const { return MultiBandGeometry::layout (state); }
    int getHoverRegion() const noexcept { return hoverRegion; }
    int getDraggedHandle() const noexcept { return draggedHandle; }
    juce::Colour getAccentColour() const noexcept { return accentColour; }
    const juce::Font& getTextFont() const noexcept { return textFont; }

private:
    enum Record
    {
        lowCrossoverRecord = 0,
        highCrossoverRecord,
        lowBandRecord,
        midBandRecord,
        highBandRecord,
        numRecords
    };

    void handleAsyncUpdate() override;
    void applyValue (const juce::String& parameterID, float plainValue);
    float* slotFor (Record record);
    const ParameterManager::ParamData& recordOfHandle (int handle) const;
    juce::String valueText (Record record) const;
    void setPlainValue (int handle, float plainValue);
    void beginGesture (int handle);
    void endGesture();

    juce::String bandHelpText;
    int hoverRegion = MultiBandGeometry::nothing;
    juce::Font textFont;
    ParameterManager& manager;
    juce::AudioProcessorValueTreeState& tree;
    std::array<const ParameterManager::ParamData*, numRecords> records;
    MultiBandGeometry::State state;
    juce::Point<float> dragOffset;
    int draggedHandle = -1;
    juce::Colour accentColour { juce::Colours::transparentBlack };
    // The parameter whose change gesture a press opened, until its release.
    juce::RangedAudioParameter* gestureParameter = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultiBandComponent)
};
