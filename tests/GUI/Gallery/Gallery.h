#pragma once

#include "GUI/ControlWindow.h"
#include "DSP/Common/PelboDspEffect.h"
#include "PRM/ParameterTestProcessor.h"

#include <functional>
#include <memory>
#include <vector>

class QuarvoAudioProcessor;

// The controls gallery: every control of the editor in each of its states, rendered at scale 1
// and 2 into one labelled picture for people to look at. To show a new control, add an entry
// (or a group of them, listed in ControlsGalleryTest.cpp).
namespace gallery
{
class Stage;

// One state of a control: a caption and what brings the control into it once it is placed
// and scaled (values, toggle states, a pointer over it, a disabled panel).
struct State
{
    juce::String caption;
    std::function<void (juce::Component&, Stage&)> apply;
};

struct Entry
{
    juce::String title; // the class and mode
    juce::String note;  // where the editor uses it
    juce::Point<float> designSize; // at scale 1, as its owner places it
    std::function<std::unique_ptr<juce::Component> (Stage&)> make;
    std::vector<State> states;
    juce::Colour backdrop { 0xfff6f6f6 }; // the panel face the control sits on
};

// The backdrop of the controls that sit on the master column's card.
inline const juce::Colour cardFace { 0xfffdfdfd };

// Where the controls are rendered: a window with a pointer, and the effect's parameter tree for
// controls that are bound to a parameter.
class Stage
{
public:
    Stage();

    guitest::ControlWindow& window() noexcept { return controlWindow; }
    juce::AudioProcessorValueTreeState& parameters() noexcept { return *processor.manager.getAPVTS(); }
    ParameterManager& manager() noexcept { return processor.manager; }
    const ParameterManager::ParamData& record (const juce::String& paramID) const;

    // Moves the pointer onto the middle of a placed control.
    void hover (juce::Component& control);

    // Switched off as a module panel switches off its controls: disabled, at 40 % alpha.
    static void disable (juce::Component& control);

    // A small preset library with favourites for the preset bar and the stars, made on first use.
    struct PresetLibrary;
    PresetLibrary& presetLibrary();

private:
    testsupport::ParameterTestProcessor processor;
    juce::Array<ParameterManager::ParamData> records;
    guitest::ControlWindow controlWindow { { 10, 10, 400, 620 } };
    std::shared_ptr<PresetLibrary> library; // before the window goes
};

// One rendering of a control: its pixels and the alpha its owner draws it with.
struct Shot
{
    juce::Image image;
    float alpha = 1.0f;
};

// Renders the entry in the state at the scale, on the stage.
Shot shoot (const Entry& entry, const State& state, float scale, Stage& stage);

// What a sheet says at its top.
struct Heading
{
    juce::String title;
    juce::String note;
};

// The whole gallery: a heading, then one row per entry with its states side by side, each at
// scale 1 and 2.
juce::Image renderSheet (const std::vector<Entry>& entries, Stage& stage, std::vector<Shot>* shots = nullptr);
juce::Image renderSheet (const std::vector<Entry>& entries, Stage& stage, std::vector<Shot>* shots, const Heading& heading);

// Checks that every entry drew something at its size, in every state and at both scales (the
// shots in the order renderSheet makes them), and writes the sheet as a PNG file into the build
// folder, read back to be sure.
void expectEveryShotDrawn (const std::vector<Entry>& entries, const std::vector<Shot>& shots);
void expectWritten (const juce::Image& sheet, const juce::String& fileName);

// --- The groups of entries ------------------------------------------------------------------
std::vector<Entry> sliderEntries();
std::vector<Entry> buttonEntries();
std::vector<Entry> selectorEntries();
std::vector<Entry> meterEntries();
std::vector<Entry> spectrumEntries();
std::vector<Entry> presetEntries();

// The panel gallery: a module's panel on each of its pages and faces, bound to a real processor's
// parameters, and the file its sheet is written to.
std::vector<Entry> panelFaceEntries (QuarvoAudioProcessor& processor, PelboDspEffect::Type type);
juce::String panelGalleryName (int moduleType);
} // namespace gallery
