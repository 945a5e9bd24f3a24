#pragma once

#include "GUI/DruboModuleComponent/DruboModuleComponent.h"
#include "GUI/DruboModuleComponent/DruboModuleSlider.h"
#include "GUI/DruboModuleComponent/Scalable.h"
#include "GUI/Meters/Meters.h"
#include "GUI/PresetBrowserCover.h"
#include "GUI/PresetComponent/FourStateButton.h"
#include "GUI/PresetComponent/PresetCombo.h"
#include "GUI/PresetComponent/PresetWindow.h"
#include "GUI/TwoThumbSliderAttachment/TwoThumbSliderAttachment.h"
#include "PluginEditor/ContentLayout.h"
#include "PluginEditor/HelpText.h"
#include "PluginEditor/ModuleShadow.h"
#include "PluginEditor/PresetSaving.h"
#include "PluginEditor/SlotReorder.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

class QuarvoAudioProcessor;

// Everything inside the editor window: the background and the wordmarks, the five module panels
// in the slots of the user's module order with a drop shadow each, the preset bar, the browser
// and the save button, the master controls with the main meters, and the help line. Dragging a
// panel by its surface across the middle of another slot reorders the modules; the panels follow
// "processor_order" wherever it changes (a drag, a preset, a restored state), and the bar's "*"
// follows "has_changed". Designed at 982 x 520; laid out by fractions of its size.
class QuarvoEditorComponent : public juce::Component,
                              private juce::ValueTree::Listener,
                              public Scalable,
                              public PresetBrowserHost
{
public:
    explicit QuarvoEditorComponent (QuarvoAudioProcessor& processor);
    ~QuarvoEditorComponent() override;

    // Moves every panel, gliding, to the slot of its module in the current order; one held by
    // the mouse glides there when released.
    void updateGUI();

    bool presetWindowIsVisible() const override;

    // A press that reaches the content (its own background, a panel's surface, a master control)
    // closes the preset browser; a drag of a panel's surface may reorder the modules.
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // The panel of a module type; the panels never move in this list, only on screen.
    DruboModuleComponent& getPanel (PelboDspEffect::Type type) { return *modulePanels[(int) type]; }
    const ModuleShadow& getShadow (PelboDspEffect::Type type) const { return *moduleShadows[(int) type]; }
    const SlotReorder::Slots& getSlots() const noexcept { return moduleSlots; }

    // The parts, for the editor's tests and pictures.
    FourStateButton& getBypassButton() noexcept { return bypassButton; }
    FourStateButton& getSafetyButton() noexcept { return safetyButton; }
    FourStateButton& getSmoothButton() noexcept { return smoothButton; }
    FourStateButton& getLinkButton() noexcept { return linkButton; }
    SaveButton& getSaveButton() noexcept { return saveButton; }
    PresetSaveDialog& getSaveDialog() noexcept { return saveDialog; }
    DruboModuleSlider& getInputSlider() noexcept { return inputSlider; }
    DruboModuleSlider& getCutSlider() noexcept { return cutSlider; }
    DruboModuleSlider& getMixSlider() noexcept { return mixSlider; }
    DruboModuleSlider& getOutputSlider() noexcept { return outputSlider; }
    MainMeter& getInputMeter() noexcept { return inputMeter; }
    MainMeter& getOutputMeter() noexcept { return outputMeter; }
    PresetWindow& getPresetWindow() noexcept { return presetWindow; }
    PresetCombo& getPresetCombo() noexcept { return presetCombo; }
    HelpText& getHelpLine() noexcept { return helpText; }

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;

    // The slot of a position in the order; an empty rectangle beyond the five.
    juce::Rectangle<int> slotAt (int position) const;
    // The panel of the module type an order entry names, or none.
    DruboModuleComponent* panelForEntry (const juce::var& entry) const;
    DruboModuleComponent* panelOf (const juce::Component* component) const;
    void reorderForDrag (DruboModuleComponent& panel);
    void showChangedMark (bool changed);

    QuarvoAudioProcessor& processor;
    // The parameter manager's own state tree: a copy would stay behind when a preset replaces it.
    juce::ValueTree& state;
    juce::Rectangle<float> brandLogoArea;

    FourStateButton bypassButton;
    FourStateButton safetyButton;
    FourStateButton smoothButton;
    FourStateButton linkButton;
    SaveButton saveButton;
    PresetSaveDialog saveDialog;

    DruboModuleSlider inputSlider { "In" };
    juce::AudioProcessorValueTreeState::SliderAttachment inputAttachment;
    DruboModuleSlider cutSlider { "Low,Hi" };
    TwoThumbSliderAttachment cutAttachment;
    DruboModuleSlider mixSlider { "Mix" };
    juce::AudioProcessorValueTreeState::SliderAttachment mixAttachment;
    DruboModuleSlider outputSlider { "Out" };
    juce::AudioProcessorValueTreeState::SliderAttachment outputAttachment;

    SlotReorder::Slots moduleSlots;
    juce::OwnedArray<DruboModuleComponent> modulePanels; // index = module type
    ShadowImageCache shadowImages;
    juce::OwnedArray<ModuleShadow> moduleShadows; // index = module type

    PresetWindow presetWindow;
    PresetCombo presetCombo;
    MainMeter inputMeter;
    MainMeter outputMeter;
    HelpText helpText;

    juce::Image background, productLogo, brandLogo, scaledBackground;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuarvoEditorComponent)
};
