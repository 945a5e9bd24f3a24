#pragma once

#include "DSP/Common/PelboDspEffect.h"
#include "GUI/DruboModuleComponent/ModuleButtons.h"
#include "GUI/DruboModuleComponent/PanelGeometry.h"
#include "GUI/DruboModuleComponent/Scalable.h"
#include "GUI/HelpEmitter.h"
#include "GUI/Meters/Meters.h"
#include "GUI/ModeComboBox/ModeComboBox.h"
#include "GUI/Stylesheet.h"
#include "PRM/ParameterManager.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

class QuarvoAudioProcessor;

// What every module panel has: the power lamp, the main/advanced page switch, the multiband
// switches, the mode selector, the reset button, the small meter, the title and the shaded
// background. The panel follows its module's power, page, multiband and multiband-mode
// parameters, explains its title and mode picture, and can be dragged by its surface: it slides
// back into its slot when released. Designed at 160 x 426.
//
// A panel built on it adds its own knobs, places and binds the mode selector (attachModeSelector
// does the usual binding), adds the multiband-mode switch, registers its multiband editors, draws
// the mode picture (paintModeImage), and at the end of its constructor calls setHelpTexts and
// then initialUpdate.
class DruboModuleComponent : public juce::Component,
                             public juce::AudioProcessorValueTreeState::Listener,
                             public Scalable,
                             public HelpEmitter,
                             private juce::ValueTree::Listener
{
public:
    using Type = PelboDspEffect::Type;

    DruboModuleComponent (Type type, juce::AudioProcessorValueTreeState& parameters,
                          const ParameterManager::ParamData& powerParam, const ParameterManager::ParamData& advancedParam,
                          const ParameterManager::ParamData& multibandModeParam, const ParameterManager::ParamData& multiParam,
                          QuarvoAudioProcessor& processor);
    ~DruboModuleComponent() override;

    // The switches' records of one module, as every panel's constructor takes them, and the tree.
    struct SwitchRecords
    {
        juce::AudioProcessorValueTreeState& tree;
        const ParameterManager::ParamData& power;
        const ParameterManager::ParamData& advanced;
        const ParameterManager::ParamData& multibandMode;
        const ParameterManager::ParamData& multi;
    };
    static SwitchRecords switchRecordsOf (QuarvoAudioProcessor& processor, Type type);

    // A panel of class Panel for a module type, on the processor's records, in the module's colour.
    template <typename Panel>
    static std::unique_ptr<Panel> create (QuarvoAudioProcessor& processor, Type type)
    {
        const auto r = switchRecordsOf (processor, type);
        auto panel = std::make_unique<Panel> (type, r.tree, r.power, r.advanced, r.multibandMode, r.multi, processor);
        panel->setRingColor (Stylesheet::getModuleAccent ((int) type).first);
        return panel;
    }

    // The module's accent colour: the meter's bars. Panels extend it to their own controls.
    virtual void setRingColor (juce::Colour colour);
    // Shows the main (false) or the advanced (true) page and records it in isAdvanced.
    virtual void toggleAdvancedPanel (bool showAdvanced) = 0;
    // Shows the band-gain (true, "Gain") or the band-amount (false, "Effect") multiband editor.
    virtual void toggleMultibandMode (bool gainMode) = 0;

    // The module's text over the title, the selected mode's over the mode picture, else nothing;
    // for the pointer where it is now.
    juce::String getHelpText() const override;
    // The same for a point in the panel's own coordinates.
    juce::String helpTextAt (juce::Point<int> point) const;

    // Any thread. Off the message thread the call is posted there, and dropped if the panel is
    // gone by then.
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // The module's text and the four modes' texts (also handed to the mode selector).
    void setHelpTexts (const juce::String& moduleText, const std::array<juce::String, 4>& modeTexts);
    // Applies the current power, page, multiband-mode and multiband states, in that order.
    void initialUpdate();
    // Switches every child but the power lamp on or off (off: disabled, at 40 % alpha). The
    // multiband editors and the multiband-mode switch are on only while multiband is on as well.
    void setIsPowered (bool powered);

    // A child that edits the bands: it is on only while the module and multiband are both on.
    void registerMultibandEditor (juce::Component& editor);

    // The slot the panel returns to after a drag.
    void setOriginalBounds (juce::Rectangle<int> slot);
    // Stands in the slot at once and makes it the one to return to: a glide on its way to where
    // the slot was before ends here (the window's size changed under it).
    void placeInSlot (juce::Rectangle<int> slot);
    juce::Rectangle<int> getOriginalBounds() const noexcept { return originalBounds; }
    // Records the slot and glides there, unless a mouse button is held on the panel: then it
    // glides there when released.
    void setBoundsAnimated (juce::Rectangle<int> slot);
    bool isGliding() { return animator.isAnimating (this); }

    Type getType() const noexcept { return type; }
    bool getIsPowered() const noexcept { return isPowered; }
    bool getIsAdvanced() const noexcept { return isAdvanced; }
    // The rack position whose shading the background shows now.
    int getBackgroundFrame() const;

    void mouseMove (const juce::MouseEvent&) override {}
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int returnGlideMs = 200;

protected:
    // Binds a control to a parameter of the tree with the framework attachment given; none, after
    // a logged assertion, for an identifier the tree does not hold.
    template <typename Attachment, typename Control>
    std::unique_ptr<Attachment> attachToParameter (const juce::String& paramID, Control& control)
    {
        if (auto* parameter = apvts.getParameter (paramID))
            return std::make_unique<Attachment> (*parameter, control);

        jassertfalse; // the panel names a parameter the tree does not hold
        return nullptr;
    }

    // Fills the mode selector with the mode record's choices, binds it to the record's parameter,
    // shows it and repaints the panel whenever the mode changes.
    void attachModeSelector (const ParameterManager::ParamData& modeParam);
    // Draws the selected mode's picture into the mode-picture area on the main page, at half
    // opacity while the selector is disabled. Nothing for a selection without a picture.
    void paintModeImage (juce::Graphics&);

    const Type type;
    QuarvoAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& apvts;

    std::array<juce::Image, 4> modeImages;
    PanelGeometry::Layout layout;

    const ParameterManager::ParamData& powerParam;
    PowerButton powerButton { PowerButton::Lamp };
    std::unique_ptr<juce::ButtonParameterAttachment> powerAttachment;
    const ParameterManager::ParamData& advancedParam;
    AdvancedToggleButton advancedToggle;
    const ParameterManager::ParamData& multibandModeParam;
    PowerButton multibandModeButton { PowerButton::EffectGain };
    std::unique_ptr<juce::ButtonParameterAttachment> multibandModeAttachment;
    ModeComboBox modeCombo { "Mode" };
    std::unique_ptr<juce::ComboBoxParameterAttachment> modeAttachment;
    const ParameterManager::ParamData& multiParam;
    PowerButton multiButton { PowerButton::Lamp };
    std::unique_ptr<juce::ButtonParameterAttachment> multiAttachment;
    ResetButton resetButton;
    SmallMeter smallMeter;

    bool isAdvanced = false;

private:
    // Repaints when the user's module order changes: the shading follows the rack position.
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeRedirected (juce::ValueTree&) override;
    void repaintOnMessageThread();

    bool isMultibandOn() const;
    void glideTo (juce::Rectangle<int> slot);

    // The background's faces, each rescaled to the panel's size once per size (and, for the
    // shaded ones, per rack position) and then drawn pixel for pixel.
    enum class Face
    {
        mainShaded,
        mainFlat,
        advancedShaded,
        advancedFlat,
        microphones,
        numFaces
    };
    struct ScaledFace
    {
        juce::Rectangle<int> sourceArea;
        juce::Image image;
    };
    const juce::Image& scaledBackground (Face face, const juce::Image& source, juce::Rectangle<int> sourceArea);
    const juce::Image& currentBackground();

    juce::Image bgPanel;
    juce::Image mainBgShadows;
    juce::Image bgPanelAdvanced;
    juce::Image advancedShadow;
    juce::Image powerShadow, outKnobShadow, reampMicShadow;
    std::array<ScaledFace, (size_t) Face::numFaces> scaledFaces;

    juce::Font titleFont;
    juce::String moduleHelpText;
    std::array<juce::String, 4> modeHelpTexts;
    std::vector<juce::Component::SafePointer<juce::Component>> multibandEditors;

    juce::Rectangle<int> originalBounds;
    float animationStartSpeed = 1.0f;
    float animationEndSpeed = 0.25f;
    float animationDuration = (float) returnGlideMs;
    bool isPowered = true;
    juce::ComponentDragger dragger;
    juce::ComponentAnimator animator;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DruboModuleComponent)
};
